// Mixing placed audio into a track: when regions are placed over a stretch of a track that
// already holds audio and the caller asks for a merge (Edit > Merge, a mixed paste), the two
// are mixed sample by sample into a new file, and one region of that file takes the stretch's
// place. Two runs of the block loop nest: the outer over the track's audio of the stretch,
// the inner over the placed regions for the same frames. Optionally the two crossfade across
// the stretch. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Crossfade settings: the exponents of the two power curves (the placed audio falling, the
// track's rising); with these values both are linear.
extern double gCrossfadeExponents[2];

// Mixes the track's regions of [stretchStart, stretchEnd) with the placed records [first,
// last) from placedStart on, into a new file; *out gets one region of it (or nothing after an
// error). The placed regions must have the track's frame size (-50 otherwise, nothing made).
OSErr MixRegionsIntoTrack(Handle trackAudio, Handle* out, Handle placed, Handle trackList, int64_t placedStart,
                          int64_t stretchStart, int64_t stretchEnd, int32_t first, int32_t last, bool crossfade);
// The region edits' combineRegionLists entry: the track part (the stretch's own records) mixed
// with the placed records over the part's length.
OSErr CombineRegionListsByMixing(Handle trackAudio, Handle trackPart, Handle placed, int32_t first, int32_t end,
                                 Handle* combined);
// Installs CombineRegionListsByMixing into gRegionMediaHooks.
void InstallMixHooks();
