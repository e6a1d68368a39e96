// Menu items that the program has no command for. The items listed would be chosen in silence,
// so they stay disabled; the rows that only keep the places of display options the program
// does not have (separators one after another) show as one separator. Items that only keep a
// place (no command is theirs) are hidden.
#pragma once

#include "platform/menus/menus.h"

// Disables every item of the table whose menu is in the menu bar.
void DisableCommandlessMenuItems();
// Hides the items that only keep a place in their menu (no command of the program runs them).
void HideReservedMenuItems();
// Hides a separator that follows another visible separator or starts or ends the menu, and
// shows the other separators again (other items keep their state).
void TidyMenuSeparators(MenuRef menu);
