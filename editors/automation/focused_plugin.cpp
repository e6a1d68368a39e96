/*
 * Keeps track of which plug-in each editor pane has chosen and resolves it against the chain of
 * the rack in focus. The choice is stored in the pane's editor bytes as a big-endian i16 position
 * and a u32 instance id. For the current pane, the id is searched for again in the focused chain,
 * and the stored position is rewritten when the plug-in has moved. SetPanePluginIndex writes both
 * values. GetFocusedPluginObject and MapLaneValueToParameter build on the resolved position.
 */
#include "editors/automation/focused_plugin.h"

#include <algorithm>

#include "editors/automation/rack_focus.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "toolkit/windows/editor_panes.h"
#include "song/instruments/rack_sharing.h"

namespace {

EditorPane* PaneAt(int16_t n) { return n >= 0 && n < gEditorPaneCount ? &gEditorPanes[n] : nullptr; }

// The position of instance `id` in the chain from `head`; -1 when the chain does not hold it.
int32_t ChainPositionOf(uint32_t head, uint32_t id) {
  // The walk follows the next links for at most kMaxChainLength steps. For example, an id held by
  // the third plug-in gives 2.
  PluginInstance* p = GetPluginInstance(head);
  for (int32_t n = 0; p && n < kMaxChainLength; ++n, p = GetPluginInstance(p->next))
    if (p->id == id) return n;
  return -1;
}

}  // namespace

uint32_t GetFocusedChainHead() {
  Handle rack = GetFocusedPluginHandle();
  return rack && IsInsertRack(rack) ? GetRackChainHead(rack) : 0;
}

int32_t GetPanePluginIndexOf(int16_t n) {
  EditorPane* pane = PaneAt(n);
  if (!pane) return 0;
  // A stored negative position is read as 0.
  int32_t kept = std::max<int16_t>(ReadI16BE(pane->editorData + kPanePluginSlot), 0);
  uint32_t id = ReadU32BE(pane->editorData + kPanePluginIdSlot);
  // The chain is searched only for the current pane, and only when an id was chosen; every other
  // case returns the stored position.
  uint32_t head = id && n == gCurrentPaneIndex ? GetFocusedChainHead() : 0;
  if (!head) return kept;
  int32_t at = ChainPositionOf(head, id);
  if (at < 0) return 0;  // its plug-in left the chain: the first one stands in
  // The position is written back so that later reads, and other panes that read it, see where the
  // plug-in is now.
  if (at != kept) WriteI16BE(pane->editorData + kPanePluginSlot, int16_t(at));
  return at;
}

int32_t GetPanePluginIndex() { return GetPanePluginIndexOf(gCurrentPaneIndex); }

uint32_t GetPanePluginId() {
  const EditorPane* pane = PaneAt(gCurrentPaneIndex);
  return pane ? ReadU32BE(pane->editorData + kPanePluginIdSlot) : 0;
}

void SetPanePluginIndex(int32_t index) {
  EditorPane* pane = PaneAt(gCurrentPaneIndex);
  if (!pane) return;
  // Clamped to what the i16 slot can hold.
  index = std::clamp(index, 0, 0x7FFF);
  uint32_t head = GetFocusedChainHead();
  PluginInstance* plugin = head ? GetChainPlugin(head, index) : nullptr;
  WriteI16BE(pane->editorData + kPanePluginSlot, int16_t(index));
  // When there is no plug-in at the index, the id is written as 0, so only the position is kept.
  WriteU32BE(pane->editorData + kPanePluginIdSlot, plugin ? plugin->id : 0);
}

PluginInstance* GetFocusedPluginObject() {
  uint32_t head = GetFocusedChainHead();
  return head ? GetChainPlugin(head, GetPanePluginIndex()) : nullptr;
}

float MapLaneValueToParameter(int32_t index, float value) {
  PluginInstance* plugin = GetFocusedPluginObject();
  // When there is no plug-in or the index is outside its parameters, the lane value is returned
  // unchanged.
  if (!plugin || index < 0 || uint32_t(index) >= plugin->parameterCount) return value;
  return MapLinearToParameter(plugin, index, value);
}
