#include "plugins/plugin_engine_hooks.h"

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/render/plugin_render_hooks.h"
#include "plugins/plugin_output_buses.h"
#include "plugins/plugin_parameters.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"

namespace {

// The plug-in at the position of the channel's chain; for a render state whose head is no open
// instance (a chain made by hand) the render state itself, found at position 0.
void* ChainPluginAt(EngineChannel* channel, int32_t position) {
  if (channel == nullptr || channel->renderState == nullptr) return nullptr;
  void* head = channel->renderState->chainHead;
  if (IsLivePluginInstance(head)) return GetChainPlugin(static_cast<PluginInstance*>(head)->id, position);
  return position == 0 ? channel->renderState : nullptr;
}

// An open instance's parameter is set in the plug-in; the fixed table keeps anything else's.
int32_t SetChainPluginParameter(void* plugin, int32_t parameter, float value) {
  if (IsLivePluginInstance(plugin)) return SetEngineParameter(plugin, parameter, value);
  return KeepPluginParameter(plugin, parameter, value);
}

// The gains an open instance keeps in its record (the rack's faders); false for anything else.
bool GetFirstPluginGains(const void* plugin, float* inputGain, float* wetGain, uint16_t* dryLevel) {
  if (!IsLivePluginInstance(plugin)) return false;
  GetPluginGains(static_cast<const PluginInstance*>(plugin), inputGain, wetGain, dryLevel);
  return true;
}

bool SetFirstPluginGain(void* plugin, int32_t which, float value) {
  if (!IsLivePluginInstance(plugin)) return false;
  SetPluginGain(static_cast<PluginInstance*>(plugin), which, value);
  return true;
}

// The channel whose id the rack keeps (none for 0 or a channel not playing now).
EngineChannel* RackEngineChannel(Handle rack) {
  uint32_t id = GetRackEngineChannelId(rack);
  return id ? FindEngineChannelById(id) : nullptr;
}

// A track that plays the channel's instrument: its rack (made when missing) names the channel.
int32_t BindTrackRack(void* arg, uint8_t* entry) {
  auto* channel = static_cast<EngineChannel*>(arg);
  if (!(entry[kTrackFlags] & kTrackFlagPlaysInstrument) || GetTrackInstrument(entry, 0) != channel->instrumentIndex)
    return 0;
  OSErr err = noErr;
  if (Handle rack = EnsureInsertRack(entry + kTrackInsertRack, channel->sampleRate, false, &err))
    SetRackEngineChannelId(rack, channel->id);
  return 0;
}

}  // namespace

void BindSongTrackRacks(Handle song, EngineChannel* channel) {
  if (channel == nullptr || channel->instrumentIndex < 0 || PushSongContext() != noErr) return;
  if (song) SetCurrentSong(song);
  if (gCurrentSong) SearchSongTracks(BindTrackRack, channel);
  PopSongContext();
}

void InstallPluginEngineHooks() {
  InstallPluginRenderHooks();
  gEnginePluginHooks.setParameter = SetChainPluginParameter;
  gEnginePluginHooks.findChainPlugin = ChainPluginAt;
  gEnginePluginHooks.getFirstPluginGains = GetFirstPluginGains;
  gEnginePluginHooks.setFirstPluginGain = SetFirstPluginGain;
  gEnginePluginHooks.getRackEngineChannel = RackEngineChannel;
  gEnginePluginHooks.bindTrackRacks = BindSongTrackRacks;
  gEnginePluginHooks.rackHasPluginChain = RackHasPluginChain;
  gEnginePluginHooks.countOutputBuses = CountDeclaredOutputBuses;
  gEnginePluginHooks.getOutputBusInfo = GetDeclaredOutputBus;
}
