/*
 * Holds the Edit menu reference, null until it is set.
 */
#include "base/undo_edit_menu.h"

MenuRef gEditMenu = nullptr;
