// What the marker list shows of the current song's markers: each marker's time as the song
// displays times (bar:beat:tick from 1, or hours:minutes:seconds:frames from the song start),
// the text Copy Markers as Text makes of the selected ones, which marker is in force at a
// position, and the marker selections the window's clicks and pop-up make. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory/mac_types.h"

// The time of marker n: bar, beat and tick separated by colons (bar and beat from 1), or in
// time code hours, minutes, seconds and frames (a locked marker's own time).
void FormatMarkerTime(int32_t n, bool timeCode, Str255 text);
// For every selected marker "[" time "]", a carriage return, its name and a carriage return;
// the time as in the list, but in time code with two-digit hours and a point before the frames
// ("[01:02:03.04]").
std::string MakeMarkersText(bool timeCode);
// The last marker at or before tick (-1 when the first lies after it).
int32_t FindMarkerAtPosition(uint32_t tick);
// Exactly the markers locked to time become selected.
void SelectLockedMarkers();
// Selects (on) or deselects marker n; false for a plain marker, which has no flags.
bool SetMarkerSelected(int32_t n, bool on);
bool IsMarkerSelectedAt(int32_t n);
// Toggles marker n's lock to time (its time kept as it is); false for a plain marker.
bool ToggleMarkerLock(int32_t n);
