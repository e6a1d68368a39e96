// Interim: the marker list window's state that the marker code keeps in step, until the
// list editors exist: the window's current marker index; and the marker list's own
// selection as Copy and Cut take it.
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
