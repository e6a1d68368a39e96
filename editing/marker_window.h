// What the Edit menu and the marker code share with the marker list window and its dialog
// (editing/marker_list): the index of the marker the dialog shows, kept in step with
// deletions, and the marker list's selection as Copy and Cut take it.
#pragma once

#include <cstdint>

// Index of the marker the marker window shows (-1: none, a new marker).
extern int32_t gMarkerWindowIndex;

// A marker was deleted: the window steps back when it showed that marker.
void FollowMarkerDeletion(int32_t index);

// The time selection becomes the range of the selected markers: from the smallest tick to
// the largest end (tick + length, + 1 for a marker without length). False, and the time
// selection left alone, when no marker is selected.
bool SpanSelectedMarkers();
// The clipboard song keeps only the markers that were selected, so that a paste of the
// marker list's copy brings those and not the others lying between them. Nothing when
// none of them is selected (the copy then holds the markers of the time selection).
void KeepSelectedClipboardMarkers();
