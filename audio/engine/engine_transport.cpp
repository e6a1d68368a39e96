/*
 * Connects the transport to the audio engine through its hook table. At Play the engine ends the
 * stopped audition and adds the plug-in play channels. When an output device exists and the engine
 * is needed, it then prepares playback from the start tick's sample position and tears a failed
 * preparation down. The other hooks report output activity, the engine rate and whether
 * preparation is still needed, and forward play-rate changes and the stopped render.
 */
#include "audio/engine/engine_transport.h"

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/stopped_audition.h"
#include "audio/streams/plugin_device_channels.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/sample_position.h"

namespace {

constexpr int32_t kPreparePlayback = 0;

// The device whose rate places the start: the first with channels, else the first.
const AudioDriverOps* RateDevice() {
  for (const AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->channelList) return d;
  return gOutputDevices;
}

OSErr PrepareHook(uint32_t tick) { return OSErr(PrepareEngineForTransport(tick)); }
OSErr StartOutputsHook() { return OSErr(ResetOutputDevices()); }

}  // namespace

int16_t PrepareEngineForTransport(uint32_t tick) {
  // The render while stopped mixes the channels and plug-ins that Play's channels join and
  // prepare: it ends before them.
  EndStoppedAudition();
  if (int16_t err = AddPluginPlayChannels(tick)) return err;
  const AudioDriverOps* device = RateDevice();
  if (!device || !IsAudioEngineNeeded()) return 0;
  // Tick 0 is placed as tick 1, so starts at 0 and at 1 prepare from the same position.
  int64_t position = TickToSamplePosition(int32_t(tick == 0 ? 1 : tick), device->sampleRate);
  int16_t err = PrepareEnginePlayback(position, nullptr, nullptr, nullptr, kPreparePlayback);
  // A half-made preparation leaves nothing open behind it.
  if (err != 0) StopAudioEngine(0);
  return err;
}

// Devices without a channel list never count, whatever their flags.
bool IsAnyOutputDeviceActive() {
  for (const AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->channelList && (d->flags & kDriverFlagActive)) return true;
  return false;
}

static double EngineSampleRateHook() { return double(gEngineSampleRate); }

// A prepared engine still needs preparation when the transport's song lacks a plug-in device
// channel.
static bool EngineNeedsPreparationHook() {
  return gEnginePrepared == 0 || SongLacksPluginDeviceChannel(TransportSong());
}

static OSErr RenderWhileStoppedHook() { return OSErr(BeginStoppedAudition()); }

static void SetEnginePlayRateHook(int32_t rate) { PrepareOutputDevices(rate); }

void InstallTransportAudioHooks() {
  TransportAudioHooks& hooks = gTransportAudioHooks;
  hooks.prepareAudioForPlay = PrepareHook;
  hooks.isAnyOutputActive = IsAnyOutputDeviceActive;
  hooks.startAudioOutputs = StartOutputsHook;
  hooks.releasePluginNotes = ReleasePluginChannelNotes;
  hooks.engineSampleRate = EngineSampleRateHook;
  hooks.setEnginePlayRate = SetEnginePlayRateHook;
  hooks.needsPreparation = EngineNeedsPreparationHook;
  hooks.renderWhileStopped = RenderWhileStoppedHook;
}
