// What the row menus of a drum list change in the current track's drum map: the notes a menu
// offers, rows for every named note, and a row given to another note (the row's events follow).
#pragma once

#include <cstdint>

// The notes of the current track's map that have a name number (with onlyFree, only those
// without a row), in the order of their names (the standard list's order, custom names after
// it; notes of one name by note); answers how many were written to notes (at most 128).
int32_t ListNamedDrumNotes(bool onlyFree, uint8_t notes[128]);
// A row for every note of the current track's map that has a name number and none yet, in
// note order after the existing rows. Answers the number of rows added.
int32_t AddRowsForNamedDrumNotes();
// Row (1-based) of the current track's map plays note from now on, as one undoable step: the
// note takes the row, the row's old note loses it, the map is marked as changed by the user and
// the track's events of the old note move to note. Nothing (0) when the row does not exist or
// note has a row already; 1 when the step ran.
int32_t ChangeDrumRowNote(int32_t row, uint8_t note);
// The mute or solo mark (kDrumNoteMute, kDrumNoteSolo) of row's note (1-based) in the current
// track's map toggled, or with clearSolo every note's solo mark cleared; then which notes sound
// is derived again (UpdateAudibleNotes) and the song marked modified. False when the row does
// not exist.
bool ToggleDrumRowMark(int32_t row, uint8_t mark, bool clearSolo);
