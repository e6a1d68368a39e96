// Clicks in the track window's list: resizing columns from the header, the song pop-up of the
// header's song field, the column menu of its small box; in a row, the track becomes current
// and the cell under the mouse acts: the switches, the name (instrument pop-up), the length
// button, the value columns, the channel column, the inserts, and the number (reordering).
// A contextual-menu click opens the track contextual menu, which may start renaming in place.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"
#include "toolkit/windows/app_windows.h"

// The row kind the track contextual menu is given for a track row of the list.
constexpr int16_t kTrackListRowKind = 0;

// The click at a window-local point (the window's port current); non-zero when the list took
// it.
int32_t HandleTrackWindowClick(AppWindow* w, Point local, EventRecord* event);
