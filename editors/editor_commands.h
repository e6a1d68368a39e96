// The editor commands: the track and note editors' commands of the tools menu,
// and the choice of the window that gets the periodic refresh (editors/follow).
#pragma once

#include <cstdint>

#include "editors/follow/window_refresh.h"

// The commands of tools menu items 3 and 4. The program has no editor command or layout
// command of its own for these places: the menus hide the two items, and a call does nothing
// and returns 0.
int32_t RunEditorCommand3(int32_t a, int32_t b);
int32_t RunEditorCommand4(int32_t a, int32_t b);
