// The drum list of a drum view's left column: a caption band of 12 pixels at its top names the
// track's drum set; then one row per row of the track's drum map, each labelled with its note's drum name (the
// standard names of 'DRUM' 128 or the map's custom names; a note without a name shows its note
// name) after its two mark boxes (the first mutes, or solos while a row is soloed; the second
// solos; the first is filled while the note is silenced, the second while it is soloed); just
// below the last row lies the row that adds rows.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// A row's height: the editor's line height less one.
int16_t GetDrumRowHeight();
// Draws the caption and the labels of the current track's rows into column, from its top.
void DrawDrumListNames(const Rect& column);
// Where y (window coordinates) falls in the current pane's drum list.
enum DrumListPart : int16_t { kDrumListNone = 0, kDrumListCaption = 1, kDrumListAddRow = 2, kDrumListRow = 3 };
// The part at y of the current pane (the caption from the pane's content top, the rows below
// it); *row is the 1-based row for kDrumListRow.
DrumListPart FindDrumListPart(int16_t y, int16_t* row);
// The mark box (1 the first, 2 the second) of the current pane's row under where (window
// coordinates), with *row its 1-based row; 0 when where is on no box.
int16_t FindDrumRowBox(Point where, int16_t* row);
