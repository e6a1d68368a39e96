// The track pop-up's steps (the menu of a track's row and of the child-sequence buttons).
#pragma once

#include <cstdint>

// The source of a step chosen from a child-sequence button's menu.
constexpr int16_t kTrackPopUpFromChildButton = 1;

// A child sequence chosen from a child-sequence button (item from 0) is opened for editing
// through gTrackListHooks.openChildSequence; -1 (the current track has none) does nothing.
// The track rows' own pop-up menus run their choices in editors/tracklist (track_menus), so no
// other source comes here.
void RunTrackPopUpItem(int16_t item, int16_t source, int16_t modifiers);
