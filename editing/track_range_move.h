// Moving or copying a block of tracks by dragging it in the track overview or the editor: the
// range goes through a temporary clipboard, the user's clipboard is set aside meanwhile.
#pragma once

#include <cstdint>

// The drag of a block of tracks: tracks first..last, range from (ticks) moved (or copied with
// copyOnly) to the range starting at to.
void TrackRangeClipboardOp(int32_t first, int32_t last, uint32_t fromStart, uint32_t fromEnd,
                           uint32_t to, bool copyOnly);
