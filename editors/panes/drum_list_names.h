// The drum list of a drum view's left column: one row per row of the track's drum map, each
// labelled with its note's drum name (the standard names of 'DRUM' 128 or the map's custom
// names; a note without a name shows its note name).
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// A row's height: the editor's line height less one.
int16_t GetDrumRowHeight();
// Draws the labels of the current track's rows into column, the first row at its top.
void DrawDrumListNames(const Rect& column);
