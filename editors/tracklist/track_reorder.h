// Moving a track to another row of the track list by dragging its number cell: the entry
// moves in the song, the track numbers between the two rows move by one toward the old row
// and the dragged track takes the target's number, and every stored reference to a track
// number follows: the editor panes, the song's record and movie tracks, the plug-in devices
// the song's tracks play, the mixer selection and the track selection. One undoable step;
// the moved track becomes current.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The number n takes when the track at from moves to to.
int32_t RenumberForMove(int32_t n, int32_t from, int32_t to);
// The track selection (16 bytes) after such a move: every slot's bit goes with its track, and
// the bounds are recomputed.
void RenumberSelectionForMove(uint8_t* selection, int32_t from, int32_t to);
// Moves the entry at index from to index to (both rows of the current song). noErr also when
// from equals to (nothing done); paramErr for a row outside the song, kTrackMoveWhilePlaying
// while the song plays (the clock reads its entries), memFullErr when the step could not be
// kept.
constexpr OSErr kTrackMoveWhilePlaying = -47;
OSErr MoveTrackRow(int32_t from, int32_t to);
// The drag of the number cell of row `row` from the local point start; rows are rowHeight
// high from kTrackListTop, firstShown the first row shown. True when a track moved; while the
// song plays there is no drag, only a beep.
bool DragTrackRow(int32_t row, Point start, int32_t firstShown, int16_t rowHeight, int16_t windowRight);
