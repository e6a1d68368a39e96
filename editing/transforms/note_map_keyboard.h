// The keyboard view of the "transp" dialog: a note map drawn as two rows of keys, the notes as
// they are above and the notes they become below, with a line from every note the map moves
// to its new note. The view scrolls along the 128 notes; keys have one fixed width.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

constexpr int16_t kMapKeyWidth = 8;

// How many keys the view shows (at least 1, at most 128).
int32_t CountVisibleMapKeys(const Rect& view);
// Draws the keys firstKey .. firstKey + CountVisibleMapKeys - 1 of map in view; a note moved
// out of sight gets a line toward the view's edge on its side.
void DrawNoteMapKeyboard(const Rect& view, const uint8_t* map, int32_t firstKey);
