/*
 * Gives the metronome's click plug-in an engine channel for Play. AddClickChannel checks the click
 * settings, takes the plug-in at the head of the click track rack's chain and a device, then sets
 * the plug-in to the device's rate and block size. It then reuses the channel the engine still
 * holds for the click, or makes a new one. A held channel is found by its pointer to the single
 * gClickRenderState. The MIDI state is made once, and on each call it is bound to that channel and
 * restarted at the play tick.
 */
#include "plugins/render/click_channel.h"

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/render/channel_render.h"
#include "audio/streams/engine_channel_creation.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "plugins/library/click_plugin.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/click_track.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_record.h"

namespace {

constexpr int32_t kStereoFloatFromInstrument = 7;

// The click channel's render state and MIDI state live as long as the program: one click.
ChannelRenderState gClickRenderState;
// Made on the first AddClickChannel and kept for later plays.
PluginMidiState* gClickMidi = nullptr;

bool ClickPlaysThroughPlugin() {
  return gClickSettings.deviceKind == kDeviceKindPlugin && (gClickSettings.flags & kClickActive);
}

// Lets a repeated Play restart the existing click channel instead of claiming a second one for the
// same render state.
EngineChannel* HeldClickChannel() {
  for (int32_t i = 0; i < gEngineChannelCount && i < kEngineChannelSlots; ++i) {
    EngineChannel* c = gEngineChannelLists[i];
    if (c && c->renderState == &gClickRenderState) return c;
  }
  return nullptr;
}

// The device the click plays on: the first active one with channels, else the first active.
AudioDriverOps* ClickDevice() {
  AudioDriverOps* any = nullptr;
  // Walks devices in list order. Null only when no device is active, and AddClickChannel then adds
  // nothing.
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (!(d->flags & kDriverFlagActive)) continue;
    if (d->channelList) return d;
    if (!any) any = d;
  }
  return any;
}

// The plug-in runs at the device's rate and block size, switched on.
void PrepareClickPlugin(PluginInstance* click, const AudioDriverOps* device) {
  // The plug-in is suspended while its rate and maximum frames change and resumed afterwards. A
  // rate of zero or below falls back to 44100.
  SuspendPlugin(click);
  SetPluginSampleRate(click, device->sampleRate > 0.0f ? device->sampleRate : 44100.0);
  SetPluginMaxFrames(click, uint32_t(gAudioBufferFrames.load()));
  ResumePlugin(click, 0);
}

int16_t MakeClickChannel(AudioDriverOps* device, PluginInstance* click, EngineChannel** out) {
  EngineChannel* c = nullptr;
  if (int16_t err = ClaimEngineChannel(&c)) return err;
  int32_t frames = gAudioBufferFrames.load();
  c->frameChannels = c->sourceChannels = 2;
  c->sampleBits = 32;
  c->sampleRate = device->sampleRate;
  c->framesPerBlock = int16_t(frames);
  c->device = device;
  c->song = TransportSong();
  c->instrumentSource = 1;
  SetChannelGains(32768, 64, &c->gainLeft, &c->gainRight);
  if (int16_t err = AllocateChannelBlocks(c, frames)) return err;
  // The shared state is reset before it is filled: the click plug-in heads the chain, with no
  // input channels, two outputs and MIDI from gClickMidi.
  gClickRenderState = ChannelRenderState();
  gClickRenderState.chainHead = click;
  gClickRenderState.mixKind = kStereoFloatFromInstrument;
  gClickRenderState.inputChannels = 0;
  gClickRenderState.outputChannels = 2;
  gClickRenderState.audioInput = 0;
  gClickRenderState.midi = 1;
  gClickRenderState.midiState = gClickMidi;
  c->renderState = &gClickRenderState;
  // The new channel goes to the front of the device's channel list.
  c->next = device->channelList;
  device->channelList = c;
  *out = c;
  return 0;
}

}  // namespace

int16_t AddClickChannel(uint32_t tick) {
  if (!ClickPlaysThroughPlugin() || FindClickPlugin(false) == 0) return 0;
  PluginInstance* click = GetPluginInstance(GetRackChainHead(GetClickTrackRack()));
  AudioDriverOps* device = ClickDevice();
  if (!click || !device) return 0;
  if (!gClickMidi) gClickMidi = NewPluginMidiState(nullptr, kClickPluginDeviceId);
  if (!gClickMidi) return kEngineErrNoMemory;
  click->receivesMidi = 1;
  PrepareDeviceForFirstChannel(device);  // the click is often the device's first channel
  PrepareClickPlugin(click, device);
  EngineChannel* c = HeldClickChannel();
  if (!c) {
    if (int16_t err = MakeClickChannel(device, click, &c)) return err;
  }
  gClickMidi->channel = c;
  // A tick below 1 starts the click at tick 1.
  StartPluginMidiState(gClickMidi, TransportSong(), tick < 1 ? 1.0 : double(tick));
  gClickMidi->clickChannel = 1;
  gClickMidi->noEvents = 1;  // the click's own channel plays no track
  return 0;
}
