// The audio step of a paste: the audio regions of the clipboard track's pasted range placed
// at the paste point of the current (destination) track, and the sample form of the position
// a paste leaves the time selection at. Main thread, inside the paste's track edit.
//
// PasteTrackAudio cuts the clipboard range's regions from a copy of its list, takes the
// clipboard's sample positions to the destination's rate, and replaces the span from the paste
// point in the destination's track audio with them, or mixes them in for Merge through ReplaceRegions, inside the live audio-edit bracket.
// Each placed region, and each region of a track replaced whole, names its own file in the
// destination's table (ReferencePastedRegionFiles: an index whose entry holds another alias than
// the kept one is replaced by the file's entry found or registered through
// gRegionMediaHooks.registerMediaFile, the track keeping its rate; a file that cannot be had, or a
// copy that named none where the destination names one, leaves the region missing, 0x10). An empty
// destination of an audio clipboard track becomes an audio track, and a track with audible regions
// counts as not empty. A destination without audible regions takes the clipboard track's rate,
// sample size, channels and encoding (its silence and overview are dropped, its own automation
// points re-timed to the new rate so that they keep their places in the song); one whose audio is in
// another rate, sample size or channel count refuses the paste with kPasteFormatDiffers and is
// left as it was (the paste's other tracks and the events go on). The clipboard track's automation points of the range go in at the paste
// point beside the regions (PasteAutomationPoints), each keeping its own target. After an
// unrepeated paste into the current audio track the selection ends at the paste point's sample
// position plus the clipboard's sample length at the track's rate.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The clipboard track's regions (of its track audio record clipAudio) from sourceStart to
// sourceEnd (ticks of the clipboard range, which starts at the clipboard's start) placed at
// the time selection's start in the current track's audio, the clipboard's sample positions
// taken to the destination's rate. With replace the destination's audio of the range gives
// way; without it the pasted regions are mixed with it (see ReplaceRegions). A destination
// without a track audio record gets one in the clipboard track's format. Inside the live
// audio-edit bracket, so a playing channel takes the new regions. The automation points of
// the range follow. 0, kPasteFormatDiffers or the error.
// The clipboard's audio is in another format than the audio of the track it is pasted into.
constexpr OSErr kPasteFormatDiffers = 49;

OSErr PasteTrackAudio(Handle clipAudio, uint32_t sourceStart, uint32_t sourceEnd, bool replace);
// Whether a track audio record holds regions that play something.
bool TrackAudioHasRegions(Handle trackAudio);
// The position after an unrepeated paste at startTick into the current audio track (output
// kind 1 with a track audio record): the paste point's sample position plus the clipboard's
// sample length at the track's rate. False for other tracks (the caller uses ticks).
bool PastedAudioEnd(uint32_t startTick, uint64_t* sample, float* rate);
