// Clicks on a drum view's list: a plain click on a row's mark boxes mutes or solos its note (see
// editors/panes/drum_list_names.h); the caption above the rows opens the drum sets (another set
// for the track; with Option the track's notes move to the new set's sounds), the row below the
// last adds rows from the drum names, a Control-click (the right button) on a row gives the row
// another sound, and a plain press elsewhere on a row selects it (keyboard_audition.cpp sounds
// it; dragged up or down, it moves to the row it is dropped on). In the wide drum view a click
// on a row's height mark makes it four rows tall or plain again. Main thread.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// where in the main editor window's coordinates; true when a menu was opened for it.
bool ClickDrumListMenus(Point where, uint32_t modifiers);
// A press on drum row `row`: unless it is already selected, it becomes the selected row (with
// Shift one more), the edit filters follow, the row's notes become the selected events (not
// when Shift extends a selection) and the editor is redrawn. Answers the row's note.
uint8_t PressDrumRow(int16_t row, uint32_t modifiers);
// Drags a grey outline of the current row within the list while the mouse is down; dropped on
// another row, the row moves there (one undoable step) and the editor is redrawn. True when
// the row moved.
bool DragDrumRow(int16_t startY);
