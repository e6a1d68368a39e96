#include "plugins/render/plugin_prepare_hooks.h"

#include <cstring>

#include "audio/engine/engine_plugin_hooks.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "plugins/host/vst_host_callback.h"
#include "song/instruments/rack_automation_fields.h"

namespace {

uint32_t DeviceChainHead(uint32_t deviceId) {
  PluginInstance* instance = GetDeviceInstance(deviceId);
  return instance ? instance->id : 0;
}

// The points of the rack whose chain the device's instrument heads (searched in the racks).
Handle DeviceAutomationList(uint32_t deviceId, float* rate) {
  PluginInstance* instance = GetDeviceInstance(deviceId);
  Handle rack = instance ? FindRackForInstance(instance, nullptr) : Handle();
  *rate = rack ? GetRackSampleRate(rack) : 0.0f;
  return rack ? GetRackAutomationList(rack) : Handle();
}

void* ChainPlugin(uint32_t head, int32_t n) { return GetChainPlugin(head, n); }

bool ChainPluginName(uint32_t head, int32_t n, uint8_t name[256]) {
  PluginInstance* plugin = GetChainPlugin(head, n);
  if (!plugin) return false;
  const PluginInfo* info = PluginInfoAt(int32_t(plugin->tableIndex));
  const uint8_t* from = info ? info->name : plugin->name;
  std::memcpy(name, from, size_t(from[0]) + 1);
  return true;
}

// By its table entry, or by what the plug-in itself reports.
bool ChainHasInstrument(uint32_t head) {
  if (FindInstrumentInChain(head)) return true;
  for (int32_t n = 0; PluginInstance* p = GetChainPlugin(head, n); ++n)
    if (IsInstrumentPlugin(p)) return true;
  return false;
}

bool ChainPluginTakesMidi(uint32_t head, int32_t n) {
  PluginInstance* plugin = GetChainPlugin(head, n);
  return plugin && plugin->receivesMidi;
}

void FirstPluginIOConfig(uint32_t head, uint32_t* stereoOutputs, uint8_t* outputCount) {
  *stereoOutputs = 0;
  *outputCount = 0;
  if (PluginInstance* first = GetChainPlugin(head, 0)) GetPluginIOConfig(first, stereoOutputs, outputCount);
}

// Every event of the pools starts as a MIDI event of its byte size.
void* NewChannelMidiState(EngineChannel* channel, uint32_t deviceId) {
  PluginMidiState* state = NewPluginMidiState(channel, deviceId);
  if (!state) return nullptr;
  for (auto& pool : state->pool) {
    for (PluginMidiEvent& e : pool) {
      e.type = kVstMidiType;
      e.byteSize = int32_t(sizeof(PluginMidiEvent) - 8);
    }
  }
  return state;
}

void StartChannelMidiState(void* state, Handle song, double tick) {
  StartPluginMidiState(static_cast<PluginMidiState*>(state), song, tick);
}

uint8_t SetChannelSongEvents(void* state, uint8_t on) {
  auto* s = static_cast<PluginMidiState*>(state);
  uint8_t was = s->playing;
  s->playing = on;
  return was;
}

void AttachChannelMidiState(EngineChannel* channel, void* state) {
  AttachChannelToDevice(channel, static_cast<PluginMidiState*>(state));
}

// The channel's device let go of the state just before, but the MIDI input thread may still
// walk a view that holds it: the state goes only once no reader can. A reader that outlasts
// the bound (never in practice: a walk takes microseconds) costs the state's memory, never a
// write into freed memory.
void DisposeChannelMidiState(void* state) {
  if (WaitForDeviceViewReaders()) DisposePluginMidiState(static_cast<PluginMidiState*>(state));
}

}  // namespace

void InstallPluginPrepareHooks() {
  EnginePluginHooks& hooks = gEnginePluginHooks;
  hooks.deviceChainHead = DeviceChainHead;
  hooks.deviceAutomationList = DeviceAutomationList;
  hooks.rackChainHead = GetRackChainHead;
  hooks.assignChainIndices = AssignChainIndices;
  hooks.getChainChannelCounts = GetChainChannelCounts;
  hooks.sumChainLatency = SumChainLatency;
  hooks.prepareChainPlugins = PrepareChainPlugins;
  hooks.suspendChainPlugins = SuspendRackPlugins;
  hooks.chainHasInstrument = ChainHasInstrument;
  hooks.countChainPlugins = CountChainPlugins;
  hooks.chainPlugin = ChainPlugin;
  hooks.chainPluginName = ChainPluginName;
  hooks.chainPluginTakesMidi = ChainPluginTakesMidi;
  hooks.getFirstPluginIOConfig = FirstPluginIOConfig;
  hooks.newChannelMidiState = NewChannelMidiState;
  hooks.startChannelMidiState = StartChannelMidiState;
  hooks.setChannelSongEvents = SetChannelSongEvents;
  hooks.attachChannelMidiState = AttachChannelMidiState;
  hooks.disposeChannelMidiState = DisposeChannelMidiState;
  hooks.clearDeviceMidiStates = ClearDeviceMidiStates;
}
