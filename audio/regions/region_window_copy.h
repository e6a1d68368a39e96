// Copying a span of one track's audio into the current track: the regions that play a window
// of a source track audio record, placed at a tick of the current song. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// A copy of list with region borders at a and b, its marks cleared (no loop step back from b,
// nothing selected); [*first, *end) are its records that play a .. b. 0 with *err set when
// memory is short; *err also gets a failure of the borders.
Handle CutRegionWindow(Handle list, int64_t a, int64_t b, int32_t* first, int32_t* end, OSErr* err);
// The regions of sourceAudio's list that play [sourceStart, sourceEnd) (samples at the
// source's rate) placed at destTick of the current track's audio, their length taken to the
// destination's rate and mixed with what plays there; a track without an audio record gets
// one at the source's rate. The copy never runs past destEndTick. A window that holds only
// silence changes nothing. The overview of destTick .. destEndTick is refreshed. Inside the live audio-edit bracket. 0, or the
// memory error (-108).
OSErr CopyRegionWindowIntoTrack(Handle sourceAudio, int64_t sourceStart, int64_t sourceEnd, uint32_t destTick,
                               uint32_t destEndTick);
