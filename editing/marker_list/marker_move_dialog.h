// Move Markers (dialog 525): the time code of the first selected marker, typed or stepped with
// the arrows within the marker dialog's time-code limits; OK shifts every selected marker by
// the difference between the new time and the old one. Reached from the marker list's pop-up
// and from Transform item 7 with the marker list in front. Main thread.
#pragma once

#include <cstdint>

// Every selected marker's time grows by newTime - oldTime (held at 0) as one undoable step
// ("Marker Change"); a marker not locked to time takes its tick from its new time (at least 1),
// a locked one keeps its tick until the markers are refreshed; the list is sorted again. 1 when
// a marker moved.
int32_t ShiftSelectedMarkers(uint32_t newTime, uint32_t oldTime);
// Runs the dialog; nothing when no marker is selected. True when OK moved the markers.
bool RunMoveMarkersDialog();
