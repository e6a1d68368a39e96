/*
 * Each wrapper calls its hook when one is installed, and otherwise gives the answer of a program
 * without audio.
 */
#include "sequencer/transport/transport_audio_hooks.h"

TransportAudioHooks gTransportAudioHooks = {};

OSErr PrepareAudioForPlay(uint32_t tick) {
  return gTransportAudioHooks.prepareAudioForPlay ? gTransportAudioHooks.prepareAudioForPlay(tick) : OSErr(noErr);
}

// With no hook this answers true, so StartTransport leaves gPassKeepsEngine false and the idle
// step never prepares the engine again.
bool AudioEngineNeedsPreparation() { return !gTransportAudioHooks.needsPreparation || gTransportAudioHooks.needsPreparation(); }

OSErr RenderEngineWhileStopped() {
  return gTransportAudioHooks.renderWhileStopped ? gTransportAudioHooks.renderWhileStopped() : OSErr(noErr);
}

bool IsAnyOutputActive() { return gTransportAudioHooks.isAnyOutputActive && gTransportAudioHooks.isAnyOutputActive(); }

void ReleasePluginNotes() {
  if (gTransportAudioHooks.releasePluginNotes) gTransportAudioHooks.releasePluginNotes();
}

OSErr StartAudioOutputs() {
  return gTransportAudioHooks.startAudioOutputs ? gTransportAudioHooks.startAudioOutputs() : OSErr(noErr);
}

double EngineSampleRate() {
  double rate = gTransportAudioHooks.engineSampleRate ? gTransportAudioHooks.engineSampleRate() : 0.0;
  // A hook that answers 0 or a negative rate falls back to 44100 as well.
  return rate > 0.0 ? rate : 44100.0;
}

void SetEnginePlayRate(int32_t rate) {
  if (gTransportAudioHooks.setEnginePlayRate) gTransportAudioHooks.setEnginePlayRate(rate);
}

OSErr StartRecordingWhilePlaying() {
  return gTransportAudioHooks.startRecordingWhilePlaying ? gTransportAudioHooks.startRecordingWhilePlaying()
                                                          : OSErr(noErr);
}
