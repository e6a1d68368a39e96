#include "audio/engine/stopped_audition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_thread.h"
#include "audio/render/channel_render.h"
#include "audio/render/output_render.h"
#include "platform/coreaudio/core_audio.h"

namespace {

constexpr int32_t kMaxAuditionFrames = 8192;
// Cycles a wake keeps the device playing: the hand-off is a block behind the mix that takes
// the event, and an instrument's attack may start quietly.
constexpr int32_t kWakeCycles = 16;
// Below this (about -90 dB) an instrument counts as silent and the device may rest.
constexpr float kSilentPeak = 3.0e-5f;

// What Begin took from a channel, given back by End.
struct TakenChannel {
  EngineChannel* channel = nullptr;
  uint8_t rested = 0;        // the channel was stopped for the render
  uint8_t songEvents = 0;    // its MIDI state's song events before (instrument channels)
  uint8_t tookEvents = 0;
};

struct StoppedAudition {
  std::atomic<bool> runs{false};
  AudioDeviceID device = kAudioDeviceUnknown;
  // Cleared only once no cycle of the render can still be running.
  std::atomic<EngineChannel*> list{nullptr};
  TakenChannel taken[kEngineChannelSlots * 4];
  int32_t takenCount = 0;
  std::atomic<AudioDeviceID> wakeDevice{kAudioDeviceUnknown};
  std::atomic<uint32_t> wakes{0};
  // Device thread only. Resting, the render neither mixes nor hands off until the next wake:
  // a device that runs on for other reasons (its ports connected to another program) then
  // costs the instruments nothing.
  uint32_t wakesSeen = 0;
  int32_t wakeCyclesLeft = 0;
  bool resting = false;
};

StoppedAudition gAudition;

bool PlaysInstrument(const EngineChannel* c) { return c->instrumentSource != 0 && c->busSource == 0; }

// A further output of an instrument channel of the list (its plug-in's second bus and on): it
// sounds with the instrument, on the pair its own strip names.
bool InstrumentOutput(EngineChannel* list, const EngineChannel* c) {
  for (EngineChannel* owner = list; owner; owner = owner->next) {
    if (owner == c || !PlaysInstrument(owner)) continue;
    for (int32_t i = 0; i < kMaxLinkedChannels && owner->linkedChannels[i]; ++i)
      if (owner->linkedChannels[i] == c) return true;
  }
  return false;
}

// A channel's block of the selector into its pair of the device's channels; a block not
// mixed yet (the first cycles) leaves it silent and counts as no late hand-off.
void HandOffAuditionChannel(EngineChannel* channel, uint32_t selector, void* output) {
  HandOffChannelBlock(channel, selector, output, false);
}

// The device's real-time thread: the block the engine mixed last, and the next mix posted.
// The block comes out of every output channel of the device, so that a channel playing to a
// pair other than the first is heard on the ports it plays to while the song plays.
Boolean RenderStoppedAudition(AudioBufferList* output, UInt32 frames, Float64, UInt64, void*) {
  StoppedAudition& a = gAudition;
  if (!a.runs.load(std::memory_order_acquire)) return false;
  EngineChannel* const list = a.list.load(std::memory_order_acquire);
  if (!list) return false;
  if (int32_t(frames) != gAudioBufferFrames.load() || frames > UInt32(kMaxAuditionFrames)) return false;
  const uint32_t wakes = a.wakes.load(std::memory_order_acquire);
  if (wakes != a.wakesSeen) {
    a.wakesSeen = wakes;
    a.wakeCyclesLeft = kWakeCycles;
    a.resting = false;
  }
  if (a.resting) return false;
  EngineDeviceThreadScope deviceThread;
  HandOffToMixer(list, output, HandOffAuditionChannel);
  float peak = 0.0f;
  for (UInt32 b = 0; b < output->mNumberBuffers; ++b) {
    const AudioBuffer& buffer = output->mBuffers[b];
    const float* data = static_cast<const float*>(buffer.mData);
    if (!data) continue;
    const size_t samples = size_t(frames) * buffer.mNumberChannels;
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::fabs(data[i]));
  }
  bool woken = a.wakeCyclesLeft > 0;
  if (woken) --a.wakeCyclesLeft;
  a.resting = peak <= kSilentPeak && !woken;
  return !a.resting;
}

bool RoomToTake() {
  const StoppedAudition& a = gAudition;
  return a.takenCount < int32_t(sizeof a.taken / sizeof a.taken[0]);
}

void Take(EngineChannel* c, uint8_t rested, uint8_t songEvents, uint8_t tookEvents) {
  StoppedAudition& a = gAudition;
  a.taken[a.takenCount++] = {c, rested, songEvents, tookEvents};
}

void GiveBack() {
  StoppedAudition& a = gAudition;
  auto setEvents = gEnginePluginHooks.setChannelSongEvents;
  for (int32_t i = a.takenCount - 1; i >= 0; --i) {
    TakenChannel& t = a.taken[i];
    if (t.rested) t.channel->stopped = 0;
    if (t.tookEvents && setEvents && t.channel->renderState && t.channel->renderState->midiState)
      setEvents(t.channel->renderState->midiState, t.songEvents);
  }
  a.takenCount = 0;
}

}  // namespace

int16_t BeginStoppedAudition() {
  StoppedAudition& a = gAudition;
  if (a.runs.load() || !gEnginePrepared || !gCoreAudioIO.driver) return 0;
  EngineChannel* list = gCoreAudioIO.driver->channelList;
  AudioDeviceID device = gCoreAudioIO.outputDevice.load();
  if (!list || device == kAudioDeviceUnknown) return 0;
  // Only a device that the output procedure is not rendering: the transport plays otherwise.
  const int32_t state = gAudioDriverState.load();
  if (state != kDriverIdle && state != kDriverPrime) return 0;
  // Primed with its procedure started (or starting), the device primes the engine for Play.
  if (state == kDriverPrime && (DeviceRunning(device, false) || gCoreAudioIO.sides[kSideOut].startPending.load()))
    return 0;
  bool anyInstrument = false;
  for (EngineChannel* c = list; c; c = c->next) anyInstrument = anyInstrument || (PlaysInstrument(c) && !c->stopped);
  if (!anyInstrument) return 0;
  a.takenCount = 0;
  auto setEvents = gEnginePluginHooks.setChannelSongEvents;
  // A channel is changed only once there is room to note what to give back.
  for (EngineChannel* c = list; c; c = c->next) {
    if (c->stopped) continue;
    void* midi = c->renderState ? c->renderState->midiState : nullptr;
    if (PlaysInstrument(c)) {
      if (!midi || !setEvents) continue;
      if (!RoomToTake()) break;
      Take(c, 0, setEvents(midi, 0), 1);
    } else if (InstrumentOutput(list, c)) {
      continue;  // fed by its instrument's render
    } else {
      if (!RoomToTake()) break;
      Take(c, 1, 0, 0);
      c->stopped = 1;  // audio tracks and the like keep their place until Play
    }
  }
  a.list.store(list, std::memory_order_release);
  a.device = device;
  a.wakesSeen = a.wakes.load();
  a.wakeCyclesLeft = kWakeCycles;  // an instrument that sounds by itself is heard
  a.resting = false;
  a.runs.store(true, std::memory_order_release);
  OSStatus err = AddDeviceOutputChannelsContributor(device, RenderStoppedAudition, nullptr);
  if (err != 0) {
    a.runs.store(false);
    GiveBack();
    return MapCoreAudioError(err);
  }
  a.wakeDevice.store(device, std::memory_order_release);
  return 0;
}

void EndStoppedAudition() {
  StoppedAudition& a = gAudition;
  if (!a.runs.load()) return;
  a.wakeDevice.store(kAudioDeviceUnknown);
  a.runs.store(false, std::memory_order_release);
  // After the removal no cycle of the render runs; the mix it posted last is waited for. A
  // cycle held past the removal's bound reads the list it loaded (the driver's channel list
  // outlives the render); the removal reports such a stall itself, a mix that outlasts its
  // wait is reported here.
  RemoveDeviceOutputChannelsContributor(a.device, RenderStoppedAudition, nullptr, nullptr);
  if (!WaitForEngineWorkerIdle(&gEngineQueue, kHoldWorkersMillis))
    std::fprintf(stderr, "engine: the last mix of the render while stopped did not end within %u ms\n",
                 unsigned(kHoldWorkersMillis));
  GiveBack();
  a.list.store(nullptr, std::memory_order_release);
  a.device = kAudioDeviceUnknown;
}

void WakeStoppedAudition() {
  AudioDeviceID device = gAudition.wakeDevice.load(std::memory_order_acquire);
  if (device == kAudioDeviceUnknown) return;
  gAudition.wakes.fetch_add(1, std::memory_order_release);
  WakeDeviceOutput(device);
}
