/*
 * Forwards each song-model request to the function the audio engine installed in
 * gSongAudioEngineHooks, testing the pointer on every call so an entry installed or cleared later
 * takes effect at once. A null entry gets a fixed answer that treats the engine as absent: waiting
 * succeeds, commands are accepted, the play state is stopped, channels count as stopped and
 * playing no instrument, and region copies fail.
 */
#include "song/model/audio_engine_hooks.h"

// A global with static storage starts zero-initialised, so every entry is null until the engine
// installs it.
SongAudioEngineHooks gSongAudioEngineHooks;

namespace {
const SongAudioEngineHooks& Hooks() { return gSongAudioEngineHooks; }
}  // namespace

bool WaitForEngineToLeaveTrack(uint64_t timeoutNanos) {
  // True tells the caller it may go on as though the engine had already left the track.
  return Hooks().waitForTrack ? Hooks().waitForTrack(timeoutNanos) : true;
}

int32_t SendEngineTrackCommand(int32_t command, int32_t argument) {
  return Hooks().sendTrackCommand ? Hooks().sendTrackCommand(command, argument) : 0;
}

void StopAudioEngineChannels(int32_t mode) {
  if (Hooks().stopEngine) Hooks().stopEngine(mode);
}

uint16_t GetAudioEnginePlayState() { return Hooks().playState ? Hooks().playState() : 0; }

void CallAudioIdleHook() {
  if (Hooks().callIdleHook) Hooks().callIdleHook();
}

uint16_t GetEngineChannelInstrument(const EngineChannel* channel) {
  return Hooks().channelInstrument ? Hooks().channelInstrument(channel) : kNoEngineInstrument;
}

void SetEngineChannelInstrument(EngineChannel* channel, uint16_t instrument) {
  if (Hooks().setChannelInstrument) Hooks().setChannelInstrument(channel, instrument);
}

bool IsEngineChannelStopped(const EngineChannel* channel) {
  return Hooks().isChannelStopped ? Hooks().isChannelStopped(channel) : true;
}

OSErr CopyRegionsInWindow(Handle sourceAudio, int64_t sourceStart, int64_t sourceEnd, uint32_t destTick,
                          uint32_t destEndTick) {
  // Returns before any work, so with no engine the destination audio is left untouched.
  if (!Hooks().copyRegionsInWindow) return unimpErr;
  return Hooks().copyRegionsInWindow(sourceAudio, sourceStart, sourceEnd, destTick, destEndTick);
}
