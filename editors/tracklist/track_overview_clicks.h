// Clicks in the track window's overview: the corner buttons; the marker band (the marker
// dialog for the label under the mouse, or for a new marker at the snapped tick); a press in
// the time selection's region drags its outline and moves the selected range to where it was
// dropped; any other press selects the track under it (with Command toggling the tracks passed
// over) and, dragged, a rectangle of tracks by snapped time (Option leaves the time alone),
// scrolling rows and bars while the mouse is beyond the strips; on release the song is located
// to the selection's start. A double-click on a strip shows the track in an editor pane at the
// event under the mouse.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

struct OverviewFrame;

// The track window's port current, local in its coordinates; 0 for a point the overview does
// not take (left of the strips outside the corner buttons).
int32_t TrackOverviewClick(Point local, EventRecord* event);
// True for a point on the overview's corner buttons (which lie left of the strips' origin).
bool IsOverviewCornerPoint(Point local);

// The tracks (rows) a drag from anchor to current selects: without toggle every row between
// them; with toggle each row passed over takes the state the anchor row took.
struct OverviewRowPick {
  int32_t anchor = 0;
  bool toggle = false;
  bool adding = true;  // what the anchor row became with toggle
};
// Applies the rows from the anchor to row to the track selection.
void PickOverviewRows(const OverviewRowPick& pick, int32_t row);
// One autoscroll step with the mouse at local: rows above the first or below the last visible
// scroll by one, x left of the origin or right of the strips scrolls one step. True when it
// scrolled.
bool AutoscrollOverview(Point local, const OverviewFrame& f);
