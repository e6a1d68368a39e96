// The device table as the instrument table and the song model reach it.
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "song/documents/document_hooks.h"
#include "song/instruments/plugin_hooks.h"

namespace {

// Records whose flags share a bit with flagMask are passed over, which is how callers leave
// pending devices out.
const void* FindDeviceRecordById(uint32_t id, uint32_t flagMask) { return FindPluginDeviceById(id, flagMask); }
const void* FindDeviceRecordBySecondId(uint32_t secondId) { return FindPluginDeviceBySecondId(secondId); }

// A null record answers id 0, and the id is cut to its low byte.
uint8_t DeviceRecordId(const void* device) {
  if (!device) return 0;
  return uint8_t(PluginDeviceView{static_cast<uint8_t*>(const_cast<void*>(device))}.Id());
}

// False, with both outputs left untouched, when no instance plays the device; a table index
// without plug-in info gives a unique id of 0.
bool DeviceBinding(uint32_t id, uint32_t* instance, uint32_t* pluginUniqueId) {
  const PluginInstance* played = GetDeviceInstance(id);
  if (!played) return false;
  *instance = played->id;
  const PluginInfo* info = PluginInfoAt(int32_t(played->tableIndex));
  *pluginUniqueId = info ? info->uniqueId : 0;
  return true;
}

// A document's table: its records taken, and the song ids of old files fixed (the songs are
// read by now).
void LoadDocumentDeviceTable(uint16_t version) {
  // The order matters: FixTrackDeviceSongIds reads each old song slot from the reference-count
  // word and then zeroes it, so the records must already be taken.
  LoadDeviceTable(version);
  FixTrackDeviceSongIds(version);
}

}  // namespace

void InstallPluginDeviceHooks() {
  gTransportPluginHooks.applyTempoToDevices = ApplyTempoToPluginChannels;
  gTransportPluginHooks.resetInstrumentRacks = ResetActiveInstrumentRacks;
  gDocumentHooks.loadPluginDeviceTable = LoadDocumentDeviceTable;
  gDocumentHooks.resetPluginDeviceTable = ResetDeviceTable;
  InstrumentPluginHooks& h = gInstrumentPluginHooks;
  h.forEachInstrumentPlugin = WalkInstrumentPluginChannels;
  h.findDeviceById = FindDeviceRecordById;
  h.findDeviceBySecondId = FindDeviceRecordBySecondId;
  h.getDeviceId = DeviceRecordId;
  h.rebuildDeviceTable = RebuildPluginDeviceTable;
  h.countSongTrackDevices = [] { return CountSongTrackDevices(0); };
  h.deviceBinding = DeviceBinding;
  // The id is cut to a byte, as DeviceRecordId does.
  h.songTrackDeviceId = [](int32_t n) { return uint8_t(GetNthVisibleDeviceId(n)); };
}
