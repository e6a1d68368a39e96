/*
 * Drives the engine for scrubbing from a base position and a direction held in this file.
 * StartScrubPlayback prepares the engine at the clamped position and resets the outputs.
 * RestartScrubPlayback moves the base and sets each song channel's direction.
 * ScrubPlaybackPosition combines that base with the engine's sample clock.
 */
#include "audio/engine/scrub_playback.h"

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_state.h"
#include "audio/render/play_rate_output.h"

namespace {

// The preparation kind that leaves the clock to the sequencer.
constexpr int32_t kPrepareWithoutClock = 5;

// Used only when neither an output device nor the engine reports a positive rate.
constexpr float kFallbackRate = 48000.0f;

int64_t gScrubBase = 0;
bool gScrubReverse = false;

}  // namespace

int16_t StartScrubPlayback(int64_t position) {
  gScrubBase = position < 0 ? 0 : position;
  gScrubReverse = false;
  int16_t err = PrepareEnginePlayback(gScrubBase, nullptr, nullptr, nullptr, kPrepareWithoutClock);
  // A successful prepare that built no engine channels still fails, with -50.
  if (err == 0 && !gEngineChannels) err = -50;
  if (err != 0) {
    StopAudioEngine(0);
    return err;
  }
  PrepareOutputDevices(0);
  ResetOutputDevices();
  return 0;
}

// The sample clock counts down when the list's head plays backwards; the frames played count
// from the (re)start position whichever channel heads the list.
int64_t ScrubPlaybackPosition() {
  int64_t played = gEngineSampleClock.load();
  if (gEngineChannels && gEngineChannels->reverse) played = -played;
  int64_t position = gScrubReverse ? gScrubBase - played : gScrubBase + played;
  return position < 0 ? 0 : position;
}

void SetScrubPlayRate(int32_t rate) { PrepareOutputDevices(rate); }

int16_t RestartScrubPlayback(int64_t position, bool reverse) {
  gScrubBase = position < 0 ? 0 : position;
  gScrubReverse = reverse;
  int16_t first = 0;
  for (EngineChannel* c = gEngineChannels; c; c = c->next) {
    // Only channels with a song or an alternate song restart; the first nonzero error is kept, so
    // errors 0, -1, -2 return -1.
    if (!c->song && !c->alternateSong) continue;
    c->reverse = reverse ? 1 : 0;
    int16_t err = StartEngineAtPosition(c, gScrubBase, 0);
    if (first == 0) first = err;
  }
  return first;
}

void StopScrubPlayback() {
  StopAudioEngine(0);
  PrepareOutputDevices(kUnityPlayRate);
}

float ScrubSampleRate() {
  // A device with a channel list wins, then the first device, then the engine's rate.
  for (const AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->channelList && d->sampleRate > 0) return float(d->sampleRate);
  if (gOutputDevices && gOutputDevices->sampleRate > 0) return float(gOutputDevices->sampleRate);
  return gEngineSampleRate > 0 ? gEngineSampleRate : kFallbackRate;
}

int64_t ScrubLatencyFrames() { return gAudioBufferFrames.load(); }
