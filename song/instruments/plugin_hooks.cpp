/*
 * Forwards each request to the matching function pointer of the global hook table, so callers need
 * not check whether the plug-in host has installed it. An entry still null gives a neutral answer:
 * nothing is done, or the result is a null handle, 0 or false. Every wrapper reads the table again
 * through H() on each call, so a hook installed or replaced later takes effect on the next call.
 */
#include "song/instruments/plugin_hooks.h"

#include <cstdio>

InstrumentPluginHooks gInstrumentPluginHooks;

namespace {

const InstrumentPluginHooks& H() { return gInstrumentPluginHooks; }

}  // namespace

void ForEachInstrumentPlugin(EngineChannelProc callback, void* block) {
  if (H().forEachInstrumentPlugin) H().forEachInstrumentPlugin(callback, block);
}

void DisposeInsertRack(Handle rack) {
  if (H().disposeInsertRack) H().disposeInsertRack(rack);
}

Handle DuplicateInsertRack(Handle rack) {
  if (H().duplicateInsertRack) return H().duplicateInsertRack(rack);
  // Only a rack that existed is reported; a null rack copies to a null handle without a message.
  if (rack) std::fprintf(stderr, "instruments: no plug-in host installed, insert rack not copied\n");
  return Handle();
}

bool RackHasPluginChain(Handle rack) {
  // The && gives false both when no hook is installed and when the installed hook answers false.
  return H().rackHasPluginChain && H().rackHasPluginChain(rack);
}

const void* FindDeviceById(uint32_t id, uint32_t excludedFlags) {
  return H().findDeviceById ? H().findDeviceById(id, excludedFlags) : nullptr;
}

const void* FindDeviceBySecondId(uint32_t secondId) {
  return H().findDeviceBySecondId ? H().findDeviceBySecondId(secondId) : nullptr;
}

uint8_t GetDeviceId(const void* device) { return H().getDeviceId ? H().getDeviceId(device) : 0; }

void RebuildDeviceTable() {
  if (H().rebuildDeviceTable) H().rebuildDeviceTable();
}

Handle SnapshotInsertChain(uint32_t head) {
  return H().snapshotInsertChain ? H().snapshotInsertChain(head) : Handle();
}

void AdjustListedPluginReferences(Handle list, int32_t delta) {
  if (H().adjustListedPluginReferences) H().adjustListedPluginReferences(list, delta);
}

uint32_t RelinkInsertChain(Handle list) {
  return H().relinkInsertChain ? H().relinkInsertChain(list) : 0;
}

// The wrapper's name and the hook's name differ (ListNamesInsertChain, listNamesChain); both mean
// the same entry.
bool ListNamesInsertChain(Handle list, uint32_t head) {
  return H().listNamesChain ? H().listNamesChain(list, head) : false;
}

void DisposeInsertChainList(Handle list, int32_t flag) {
  if (H().disposeInsertChainList) H().disposeInsertChainList(list, flag);
}

void RefreshRackPlugins(Handle rack, uint32_t head) {
  if (H().refreshRackPlugins) H().refreshRackPlugins(rack, head);
}

void RegisterPluginPatchNames(Handle rack, uint32_t head, int32_t flag) {
  if (H().registerPluginPatchNames) H().registerPluginPatchNames(rack, head, flag);
}

void ReleaseInsertChain(uint32_t head) {
  if (H().releaseInsertChain) H().releaseInsertChain(head);
}

int32_t CountSongPluginDevices() {
  return H().countSongTrackDevices ? H().countSongTrackDevices() : 0;
}

// n is passed to the hook as it stands; the hook answers 0 beyond the count.
uint8_t GetSongPluginDeviceId(int32_t n) {
  return H().songTrackDeviceId ? H().songTrackDeviceId(n) : 0;
}

bool GetReWirePortChannelName(int32_t port, Str255 name) {
  return H().reWirePortName && H().reWirePortName(port, name);
}

bool GetPluginDeviceBinding(uint32_t id, uint32_t* instance, uint32_t* pluginUniqueId) {
  *instance = 0;
  *pluginUniqueId = 0;
  // Both outputs are zeroed first, so a missing hook leaves them 0 along with the false answer.
  return H().deviceBinding && H().deviceBinding(id, instance, pluginUniqueId);
}
