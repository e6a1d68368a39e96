#include "editors/automation/focused_plugin.h"

#include <algorithm>

#include "editors/automation/rack_focus.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "shell/windows/editor_panes.h"
#include "song/instruments/rack_sharing.h"

namespace {

EditorPane* PaneAt(int16_t n) { return n >= 0 && n < gEditorPaneCount ? &gEditorPanes[n] : nullptr; }

}  // namespace

int32_t GetPanePluginIndexOf(int16_t n) {
  const EditorPane* pane = PaneAt(n);
  return pane ? std::max<int16_t>(ReadI16BE(pane->editorData + kPanePluginSlot), 0) : 0;
}

int32_t GetPanePluginIndex() { return GetPanePluginIndexOf(gCurrentPaneIndex); }

void SetPanePluginIndex(int32_t index) {
  if (EditorPane* pane = PaneAt(gCurrentPaneIndex))
    WriteI16BE(pane->editorData + kPanePluginSlot, int16_t(std::clamp(index, 0, 0x7FFF)));
}

PluginInstance* GetFocusedPluginObject() {
  Handle rack = GetFocusedPluginHandle();
  if (!rack || !IsInsertRack(rack)) return nullptr;
  uint32_t head = GetRackChainHead(rack);
  return head ? GetChainPlugin(head, GetPanePluginIndex()) : nullptr;
}

float MapLaneValueToParameter(int32_t index, float value) {
  PluginInstance* plugin = GetFocusedPluginObject();
  if (!plugin || index < 0 || uint32_t(index) >= plugin->parameterCount) return value;
  return MapLinearToParameter(plugin, index, value);
}
