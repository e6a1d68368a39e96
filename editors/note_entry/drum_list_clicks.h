// Clicks on a drum view's list that mark its rows or open its menus rather than sound them: a
// plain click on a row's mark boxes mutes or solos its note (see editors/panes/drum_list_names.h); the caption
// above the rows opens the drum sets (another set for the track; with Option the track's notes
// move to the new set's sounds), the row below the last adds rows from the drum names, and a
// Control-click (the right button) on a row gives the row another sound. Main thread.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// where in the main editor window's coordinates; true when a menu was opened for it.
bool ClickDrumListMenus(Point where, uint32_t modifiers);
