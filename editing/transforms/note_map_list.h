// The note map list of the "transp" dialog: one row per MIDI note, the highest at the top, each
// showing the note, an arrow and, in bold, the note it maps to; the row being edited is
// highlighted. Its scroll bar's value v puts note 127 - v at the top (toolkit/dialogs/dialog_list).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

constexpr int16_t kNoteMapRowHeight = 14;
// Pixels of vertical mouse movement per note while a target is dragged.
constexpr int16_t kNoteMapDragPixels = 4;

// How many rows the view shows (at least 1, at most 128).
int32_t CountVisibleMapRows(const Rect& view);
// The note of the row under y with topNote in the first row; -1 outside the rows.
int32_t NoteMapRowNote(const Rect& view, int32_t topNote, int16_t y);
// The target a drag from startY to y gives (up raises), held within 0..127.
int32_t DraggedMapTarget(int32_t startTarget, int16_t startY, int16_t y);
// Draws the rows of map from topNote downwards in view; currentNote's row highlighted (-1:
// none). A non-empty typed text shows in place of the current row's target; focused rings the
// list as the keyboard's focus.
void DrawNoteMapRows(const Rect& view, const uint8_t* map, int32_t topNote, int32_t currentNote,
                     const unsigned char* typed = nullptr, bool focused = false);

// A target typed for the current row: a number, or a note name with its octave.
constexpr int32_t kTypedTargetLength = 4;
// One typed character into the length-prefixed text: digits, note letters, '#' and '-' while
// there is room; backspace (8) removes the last. True when the text changed.
bool AddTypedTargetChar(unsigned char* text, uint8_t ch);
// The note the typed text names; -1 for a text that names none and for a number of 128 or more.
int32_t TypedTargetNote(const unsigned char* text);
