/*
 * Wires the plug-in code into other modules by storing its functions in their hook tables: the
 * instrument table's, the plug-in host's and the undo window-state hooks. It also installs the
 * device and instrument-output hooks.
 */
#include "plugins/plugin_hooks.h"

#include "platform/memory/memory.h"
#include "plugins/host/editor_window_snapshots.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_patch_names.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "song/instruments/plugin_hooks.h"
#include "song/undo/undo_window_states.h"

namespace {

// A listed chain lets go of each plug-in; the state re-reading is the settings code's.
void ReleaseListedChain(Handle, uint32_t head) { ReleaseChainPlugins(head); }

}  // namespace

void InstallPluginHooks() {
  InstrumentPluginHooks& h = gInstrumentPluginHooks;
  h.disposeInsertRack = DisposeRack;
  h.duplicateInsertRack = DuplicateRack;
  h.rackHasPluginChain = RackRunsPluginChain;
  h.snapshotInsertChain = TakeChainSnapshot;
  h.adjustListedPluginReferences = AddSnapshotUse;
  h.relinkInsertChain = RelinkChainSnapshot;
  // The hook's second argument is ignored; DisposeChainSnapshot gets an empty handle.
  h.disposeInsertChainList = [](Handle list, int32_t) { DisposeChainSnapshot(list, Handle()); };
  // Refreshing a rack's plug-ins here only releases the chain's plug-ins.
  h.refreshRackPlugins = ReleaseListedChain;
  h.registerPluginPatchNames = RegisterChainPatchNames;
  h.releaseInsertChain = ReleaseChainPlugins;
  h.listNamesChain = ListNamesChain;
  // The instance id is passed through unchanged.
  gPluginHostHooks.registerPatchNames = [](uint32_t instance) { RegisterInstancePatchNames(instance); };
  InstallPluginDeviceHooks();
  InstallPluginInstrumentOutput();
  gUndoWindowStateHooks.keepPluginWindowStates = KeepPluginWindowStates;
}
