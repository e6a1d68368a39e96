/*
 * Sets up the metronome's plug-in. It finds the click plug-in's entry in the plug-in table, adding
 * the bundle from the application folder once when the entry is missing. It loads the plug-in into
 * the click track's insert rack and makes the click device play that chain. The click's routing is
 * kept in gClickProgram, and SetClickPluginBank pushes it to the chain's first outputs.
 * GetClickPluginState and RestoreClickPluginState bracket an edit of the click settings, and the
 * restore acts only while the same instance is still first in the chain.
 */
#include "plugins/library/click_plugin.h"

#include <cstring>
#include <string>

#include "audio/devices/audio_driver.h"
#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/host/plugin_state.h"
#include "plugins/library/plugin_bundles.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "plugins/library/plugin_table_entries.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/click_track.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"

// Static storage, so all six bytes are zero until SetClickPluginBank or ResetClickPluginProgram
// writes them.
uint8_t gClickProgram[kClickProgramSize];

namespace {

// Byte offsets in gClickProgram: the port id takes bytes 0 and 1 (big-endian), the bank byte is at
// 2 and the program byte at 3.
constexpr int32_t kClickProgramPort = 0;
constexpr int32_t kClickProgramBank = 2;
constexpr int32_t kClickProgramProgram = 3;

// The file FindClickPlugin looks for in the application folder when the table has no click entry.
const char kClickBundleName[] = "Clickvox.so";

// Linear scan; the first entry whose name passes IsClickPluginName wins, and -1 means none does.
int32_t FindClickEntry() {
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (IsClickPluginName(PluginInfoAt(i)->name)) return i;
  return -1;
}

// The metronome's track record with a rack: made from the track template the first time.
Handle ClickTrackRack(double rate) {
  // An existing rack is returned as is; the template is copied only when the click track has none
  // yet.
  Handle rack = GetClickTrackRack();
  if (rack) return rack;
  InitClickTrack();
  OSErr err = noErr;
  // The error code is not passed on, so callers test the returned handle.
  return EnsureInsertRack(gClickTrack + kTrackInsertRack, float(rate), false, &err);
}

// Clickvox loaded into the click track's rack as the current track.
OSErr LoadIntoClickTrack(int32_t index, Handle rack, double rate) {
  // LoadPlugin works on the current track, so the click track stands in for the user's track
  // during the load and the user's track is put back afterwards, whatever the load returned.
  uint8_t* savedTrack = gCurrentTrack;
  gCurrentTrack = gClickTrack;
  // The chain head is read, changed by LoadPlugin through the pointer and written back, so the
  // rack sees the newly loaded plug-in.
  uint32_t head = GetRackChainHead(rack);
  OSErr err = LoadPlugin(index, rate, 0, &head, kLoadNoInsert | kLoadSilent);
  SetRackChainHead(rack, head);
  gCurrentTrack = savedTrack;
  return err;
}

// The click device (254) plays the click track's chain.
void RefreshClickDevice(Handle rack) {
  SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
  gClickTrack[kTrackMidiOutput] = uint8_t(kClickPluginDeviceId);
  SetRackDeviceIdByte(rack, uint8_t(kClickPluginDeviceId));
  // A device already registered under the click id only has its rack refreshed; otherwise the
  // device is registered now.
  if (FindPluginDeviceById(kClickPluginDeviceId, 0)) {
    UpdateRackDevice(rack, 2);
  } else {
    RegisterClickDevice();
  }
}

}  // namespace

bool IsClickPluginName(ConstStr255Param name) {
  // Name is a length-prefixed string (byte 0 holds the count). The match is a case-sensitive
  // substring search, so any name containing the marker counts.
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]).find("Clickvox") !=
         std::string::npos;
}

uint8_t OpenClickPlugin(int32_t index) {
  PluginInfo* entry = PluginInfoAt(index);
  if (entry == nullptr) return 0;
  Handle rack = GetClickTrackRack();
  // A chain that is already loaded is not loaded again; its device byte is returned.
  if (rack && GetRackChainHead(rack) != 0) return GetClickTrackDevice();
  double rate = gAudioSampleRate > 0.0f ? double(gAudioSampleRate) : 0.0;
  rack = ClickTrackRack(rate);
  if (!rack) return 0;
  OSErr err = LoadIntoClickTrack(index, rack, rate);
  // kPluginBehindInserts counts as success. An empty chain after the load is still a failure.
  if ((err != noErr && err != kPluginBehindInserts) || GetRackChainHead(rack) == 0) return 0;
  PluginInfoAt(index)->deviceByte = uint8_t(kClickPluginDeviceId);
  RefreshClickDevice(rack);
  return GetClickTrackDevice();
}

uint8_t FindClickPlugin(bool retried) {
  int32_t index = FindClickEntry();
  if (index >= 0) {
    // The replacing flag is set before the open is tried, even if the open then fails.
    PluginInfoAt(index)->pluginFlags |= kPluginFlagReplacing;
    uint8_t device = OpenClickPlugin(index);
    if (device != 0) return device;
  }
  // Recursing with retried set bounds this to one attempt to add the bundle and one more search.
  if (retried) return 0;
  FSSpec location;
  if (PathToSpec(HostJoinPath(GetApplicationFolder(), kClickBundleName), &location) != noErr) return 0;
  bool added = false;
  if (AddBundleToPluginTable(&location, &added) != noErr) return 0;
  return FindClickPlugin(true);
}

OSErr AddBundleToPluginTable(const FSSpec* location, bool* added) {
  *added = false;
  // A bundle already in the table returns noErr with *added false, which lets FindClickPlugin
  // still take its second search.
  if (FindPluginBySpec(location) >= 0) return noErr;
  uint32_t bundle = CreatePluginBundle(SpecToPath(location).c_str());
  if (bundle == 0) return fnfErr;
  int32_t before = CountPlugins();
  FoundPlugin found;
  OSErr err = RegisterPluginBundle(bundle, false, &found, nullptr);
  // The bundle is released whether or not registration succeeded.
  ReleasePluginBundle(bundle);
  if (err != noErr) return err;
  *added = CountPlugins() > before;
  // Registration that made no new entry is reported as fnfErr.
  return *added ? OSErr(noErr) : OSErr(fnfErr);
}

PluginInstance* GetClickPluginInstance() {
  Handle rack = GetClickTrackRack();
  return rack ? GetChainPlugin(GetRackChainHead(rack), 0) : nullptr;
}

void GetClickPluginState(ClickPluginState* saved) {
  *saved = ClickPluginState();
  saved->instance = GetClickPluginInstance();
  if (!saved->instance) return;
  saved->bank = saved->instance->outputBusBytes[2][0];     // the first output's pair
  saved->program = saved->instance->outputBusBytes[0][0];  // and device, connected or not
  SavePluginSettings(saved->instance, &saved->settings);
  SaveBypassState(saved->instance, &saved->settings);
  char name[64] = {};  // room for any plug-in's program name
  GetProgramName(saved->instance, name, int32_t(sizeof name));
  saved->programName = name;
  const void* data = nullptr;
  const int32_t length = SavePluginClassInfo(saved->instance, &data, false);
  // The blob is copied into the vector. A zero or negative length, or a null pointer, leaves state
  // empty, and the restore then skips it.
  if (length > 0 && data) saved->state.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}

void RestoreClickPluginState(const ClickPluginState& saved) {
  // An instance closed or replaced since the save is left untouched.
  if (!saved.instance || saved.instance != GetClickPluginInstance()) return;
  LoadPluginSettings(saved.instance, &saved.settings);
  SetPluginBypass(saved.instance, GetSettingsBypass(&saved.settings), 0);
  RestoreBypassState(saved.instance, &saved.settings, 1);
  SetProgramName(saved.instance, saved.programName.c_str());
  if (!saved.state.empty()) RestorePluginState(saved.instance, saved.state.data(), int32_t(saved.state.size()), false);
  // Routing goes last, after the settings and the state blob have been loaded.
  SetClickPluginBank(saved.bank, saved.program);
}

uint16_t GetClickProgramPort() { return ReadU16BE(gClickProgram + kClickProgramPort); }
uint8_t GetClickProgramBank() { return gClickProgram[kClickProgramBank]; }
uint8_t GetClickProgramProgram() { return gClickProgram[kClickProgramProgram]; }

void SetClickPluginBank(uint8_t bank, uint8_t program) {
  gClickProgram[kClickProgramBank] = bank;
  gClickProgram[kClickProgramProgram] = program;
  // Without a rack only the record changes; the bus bytes reach the chain the next time this is
  // called with a rack present.
  if (Handle rack = GetClickTrackRack()) SetChainBusBytes(0, GetRackChainHead(rack), bank, program, 0);
}

void ResetClickPluginProgram() {
  // The id is cleared first, so when the click plays through its plug-in the port stays 0.
  WriteU16BE(gClickProgram + kClickProgramPort, 0);
  if (gClickSettings.deviceKind == kDeviceKindPlugin) return;
  uint16_t id = 0, state = 0;
  GetPortEntry(gClickSettings.deviceId, &id, &state);
  WriteU16BE(gClickProgram + kClickProgramPort, id);
}
