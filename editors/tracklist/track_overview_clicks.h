// Clicks in the track window's overview: a click on a strip makes its track current (selected
// alone unless it already is); a second click on the same strip within the double-click time
// opens the track in the editor at the bar under the mouse. Clicks in the ruler and the marker
// band are taken and do nothing yet.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

// The track window's port current, local in its coordinates; 0 for a point left of the strips.
int32_t TrackOverviewClick(Point local, EventRecord* event);
