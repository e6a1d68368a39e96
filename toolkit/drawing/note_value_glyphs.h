// The symbols of the 18 note values (whole, dotted half, whole triplet, half ... 32nd triplet,
// 64th: the order of gNoteValueTicks) as the dialogs and menus that choose a note value draw
// them: a note head, a stem and flags, with a dot beside a dotted value and a small 3 above a
// triplet, in a 13 x 20 box, with the current pen and foreground colour.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

constexpr int16_t kNoteGlyphWidth = 13;
constexpr int16_t kNoteGlyphHeight = 20;
constexpr int16_t kNoteGlyphCount = 18;
// After the note values, the rests of the values 0, 3, 6, 9, 12 and 15 (whole .. 32nd).
constexpr int16_t kRestGlyphCount = 6;

// What a note value's symbol shows.
struct NoteGlyphShape {
  uint8_t flags;   // 0 for whole, half and quarter notes, 1 for an eighth .. 4 for a 64th
  bool hollow;     // whole and half notes
  bool stem;       // all but the whole note
  bool dotted;
  bool triplet;
};
// The shape of note value index (0..17); an index out of range is drawn as its nearest.
NoteGlyphShape GetNoteGlyphShape(int16_t index);

// Erases the box whose bottom-left corner is bottomLeft and draws the symbol of note value
// index in it: 0..17 the note values, 18..23 the rests, any higher index a question mark.
void DrawNoteValueGlyph(int16_t index, Point bottomLeft);
