/*
 * Forwards each recorder call to the matching function in gRecorderHooks; while a pointer is left
 * null, as the zero-initialised table starts, that call does nothing.
 */
#include "sequencer/midi/recording/recorder_hooks.h"

RecorderHooks gRecorderHooks{};

void DispatchRemoteAction(const RingMessage& message) {
  if (gRecorderHooks.dispatchRemoteAction) gRecorderHooks.dispatchRemoteAction(message);
}

void SetTrackMonitor(uint8_t* track, bool on) {
  if (gRecorderHooks.setTrackMonitor) gRecorderHooks.setTrackMonitor(track, on);
}

void TakeMixControllers(std::vector<uint8_t>* records) {
  if (gRecorderHooks.takeMixControllers) gRecorderHooks.takeMixControllers(records);
}
