// What the MIDI recorder hands to subsystems above the sequencer: remote-control actions that
// arrive as ring messages of status 0xFD, the input monitor of an audio track at punch in
// and out (installed by audio recording), and a take about to be merged into the current
// track, whose volume and pan may become the track's automation (installed by the editors).
#pragma once

#include <cstdint>
#include <vector>

struct RingMessage;

struct RecorderHooks {
  void (*dispatchRemoteAction)(const RingMessage& message);
  void (*setTrackMonitor)(uint8_t* track, bool on);
  // Takes what it keeps elsewhere out of the take's records (whole SeqEvents, no end record).
  void (*takeMixControllers)(std::vector<uint8_t>* records);
};
extern RecorderHooks gRecorderHooks;

void DispatchRemoteAction(const RingMessage& message);
// The current song's track entry: its audio channel's monitor on or off.
void SetTrackMonitor(uint8_t* track, bool on);
// Not installed: the take stays as it is.
void TakeMixControllers(std::vector<uint8_t>* records);
