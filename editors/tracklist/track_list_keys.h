// Moving through the track list from the keyboard, its scroll keys, its activation and the
// help tags of its elements.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// n + count when n < 0; n - count when n reaches count; otherwise n.
int32_t WrapTrackNumber(int32_t n, int32_t count);
// The first track number owned by a track of the current song going from n by step (+1 or
// -1) with wrap-around over the 48 numbers, n itself last; -1 when the song has no track.
int32_t FindNextTrackNumber(int32_t n, int32_t step);
// delta -1 or +1. With extend the selection range grows at its start (not below 0) or at its
// end (not above 47); otherwise the next track in that direction (wrapping over the track
// numbers) becomes current and the only selected track, the editors follow it and the list
// scrolls to show it.
void MoveTrackSelection(int32_t delta, bool extend);
// The vertical bar set to show row value first (held to its range and to the last track
// row), nothing drawn; the first row shown afterwards.
int32_t SetTrackListFirstRow(int32_t value);
// Scrolls the list so that the row of entry `index` is shown.
void ShowTrackListRow(int32_t index);
// Scroll codes: 20 up a row, 21 down a row (never past row 47), 22 up a page, 23 down a page
// (a page is the visible rows); 129 only refreshes.
void ScrollTrackListByPart(int16_t part);
// The track window's help tags.
constexpr int16_t kHelpTagStrings = 189;
// The help-tag pair of the element under a point of the track window (STR# kHelpTagStrings:
// items 2n + 1 the title, 2n + 2 the text), with gScratchRect the window's content; -1
// outside the elements and below the last track.
int16_t GetTrackListHelpItem(Point local);
// The track window's activate step (the scroll bars themselves are the window's): the window
// is redrawn, and the view follows a time selection whose start moved since the last time.
void InstallTrackListActivation();
