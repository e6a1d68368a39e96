// Moving or copying a block of tracks by dragging it in the track overview or the editor: the
// range goes through a temporary clipboard (the user's is set aside meanwhile), and the cut
// and the paste make one undo step over the source and destination tracks.
//
// TrackRangeClipboardOp copies the source block through a temporary clipboard, clears it from the
// source tracks unless it copies, and pastes it onto the destination block kept within tracks
// 0..47, all as one undo step of kind 25 over both blocks (RunUndoableEditKeepingTracks). The
// markers stay when the block holds every track. MoveDroppedTrackRange is the editor drop's entry.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Tracks first..last over fromStart..fromEnd (ticks) moved, or with copyOnly copied, onto as
// many tracks from toFirst on at tick to, in the edit context that is set. The block stays
// within tracks 0..47: a first track above 47 becomes 0, a last one above 47 becomes 47, and
// the destination moves up until the block fits. Afterwards the destination tracks are
// selected with to.. as the time selection, and the song keeps that selection (Undo gives the
// song back the one from before). noErr when it ran (the paste reports its own
// errors), paramErr when there was nothing to move, memFullErr when the undo step could not
// be kept (it has been reported).
OSErr TrackRangeClipboardOp(int32_t first, int32_t last, uint32_t fromStart, uint32_t fromEnd,
                            int32_t toFirst, uint32_t to, bool copyOnly);

// The keys held at a drop: Option alone copies the range; without it, or with other keys as
// well (Option and Control among them), the range moves.
bool IsRangeCopyDrop(uint32_t modifiers);

// A selection dropped in the editor: range start..start + length of track source moved (or
// copied) to track target at newStart, in the context of the front window.
int16_t MoveDroppedTrackRange(int16_t source, int16_t target, uint32_t start, uint32_t length,
                              uint32_t newStart, bool copy);
