// The audio step of a paste: the audio regions of the clipboard track's pasted range placed
// at the paste point of the current (destination) track, and the sample form of the position
// a paste leaves the time selection at. Main thread, inside the paste's track edit.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The clipboard track's regions (of its track audio record clipAudio) from sourceStart to
// sourceEnd (ticks of the clipboard range, which starts at the clipboard's start) placed at
// the time selection's start in the current track's audio, the clipboard's sample positions
// taken to the destination's rate. With replace the destination's audio of the range gives
// way; without it the pasted regions are mixed with it (see ReplaceRegions). A destination
// without a track audio record gets one at the clipboard track's rate. Inside the live
// audio-edit bracket, so a playing channel takes the new regions. 0 or the error.
OSErr PasteTrackAudio(Handle clipAudio, uint32_t sourceStart, uint32_t sourceEnd, bool replace);
// Whether a track audio record holds regions that play something.
bool TrackAudioHasRegions(Handle trackAudio);
// The position after an unrepeated paste at startTick into the current audio track (output
// kind 1 with a track audio record): the paste point's sample position plus the clipboard's
// sample length at the track's rate. False for other tracks (the caller uses ticks).
bool PastedAudioEnd(uint32_t startTick, uint64_t* sample, float* rate);
