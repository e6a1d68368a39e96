// What the row menus of a drum list change in the current track's drum map: the notes a menu
// offers, rows for every named note, and a row given to another note (the row's events follow).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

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
// Row `from` (1-based) of the current track's map moved to row `to` as one undoable step: its
// note leaves the note-of-row list and is put in at `to` (the rows between shift by one), the
// row of each note rebuilt, the current row follows the moved row and the map is marked as
// changed by the user. 1 when it moved; 0 for a row that does not exist or to == from.
int32_t MoveDrumRow(int32_t from, int32_t to);
// The current row (map byte 44) taken out of the current track's map while rows are selected
// (flag kDrumMapSelectsMarkedRows) and rows exist: later rows move up one place, its note loses
// its row mark, the map stops selecting rows and is marked as changed. False when not.
bool DeleteCurrentDrumRow();
// The tall-row flag of row's note toggled; with allRows every row takes the row's new height.
// False when the row does not exist.
bool ToggleDrumRowTall(int32_t row, bool allRows);
// Names note in the current track's map, with the preferences file current: by standard name
// number `standard` (1..127), or, when customName is not empty, by that name added as a custom
// name to the track's set (FindTrackDrumSet, written back) and to the map; the note's name
// number is stored in both. False without a map or when the name could not be added.
bool NameDrumNote(uint8_t note, uint8_t standard, ConstStr255Param customName);
