// The track window's update: the header with the song field, the column box and the column
// headings, then one row per track of the current song from the window's vertical scroll
// position down, each with its cells (editors/tracklist/track_header_cells.h) and its meter.
#pragma once

#include <cstdint>

// Rows start this far below the top of the track window's content.
constexpr int16_t kTrackListTop = 31;

// Redraws the track window's track list (nothing without the window).
void DrawTrackWindow();
