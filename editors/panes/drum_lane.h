// The notes of a drum view's lane: each note on the row of its note in the track's drum map
// (editors/panes/drum_list_names.h). In the narrow drum view (1) a note is a velocity mark at
// its row (a diamond that shrinks by velocity level; hollow for the repeats of a looping
// track); in the wide drum view (16) a filled bar from its start to its end, which in a tall
// row rises from the row's bottom by velocity. Colours by velocity level, with colour drawing.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// The row rectangle of the note at tick for length ticks, right minus 1; in a tall row the
// bar is velocity / 127 of the row's height, from its bottom. True when the row is tall; false
// with an empty rect when the note has no row.
bool GetDrumNoteRect(const uint8_t* track, int32_t tick, uint8_t velocity, uint8_t note, int32_t length, Rect* out);
// Where the current pane's drum lane draws the note event e (not a loop's repeat): the narrow
// view's diamond or the wide view's bar. False, with an empty rect, when its note has no row.
bool GetDrumNoteMarkRect(const uint8_t* e, Rect* out);
// The fore colour of a drum note by its velocity level (base 0), or with the one-colour
// preference the plain or selected note colour; only with colour drawing.
void SetDrumNoteColour(const uint8_t* event, uint8_t velocity, int16_t base);
// A line under every row of the current pane's drum list in the wide view; in the narrow one,
// a line every row height.
void DrawDrumGridLines();
// The current pane's track drawn as a drum lane: grid lines, then its notes (repeated across
// the view for a looping track). A note without a row makes the drum set of the track's output
// load (which gives it one), and the lane is drawn again once.
void DrawDrumLane();
