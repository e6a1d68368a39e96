// Monitoring the armed audio tracks: while the engine plays, each armed record input feeds the
// engine channel of its track, so that the track's inserts and output carry what comes in
// (through the input's ring, audio/engine/input_monitor_feed.h). Installed as the engine
// preparation's attachRecordInputChannels; the link ends when the engine stops. Main thread.
#pragma once

#include <cstdint>

// For each armed input on a driver with input available whose track is an armed audio track
// of the transport's song, while fewer than 24 channels exist: the track's channel (made when
// the track has none yet; an empty track gets its audio record first) takes the input as its
// external source (a track whose channel cannot be made is left unmonitored). 0, 116 (no
// channel slot left) or -108.
int16_t AttachRecordInputsToChannels();
// Every input lets go of its channel (the engine's channels are about to go).
void DetachRecordInputsFromChannels();
// Punch in (off) and out (on) of an armed audio track of the current song, in step or record
// mode: the monitor bit of its channel (while it is set and no input feeds the channel, the
// channel's own stream reaches its inserts as silence).
void SetTrackChannelMonitor(uint8_t* track, bool on);
