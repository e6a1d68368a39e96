// Clicks in the track window's overview: the corner buttons; the marker band (the marker
// dialog for the label under the mouse, or for a new marker at the snapped tick); a press in
// the time selection's region drags its outline and moves the selected range to where it was
// dropped (rows and bars scrolling while the mouse is beyond the strips); any other press
// selects the track under it (with Command toggling the tracks passed over; on an audio track
// the audio region under it becomes the time selection) and, dragged, a rectangle of tracks by snapped time (Option leaves the time alone),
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
// On an audio track (the current one) the region that plays at tick becomes the time
// selection, its bounds in samples; false when the track has no audio or no region there.
bool SelectAudioRegionAt(int32_t tick);
// The mouse stands above the first or below the last visible row, or left or right of the
// strips: where the autoscroll of a drag moves the overview.
bool IsBeyondStrips(Point local, const OverviewFrame& f);
// Where the selection starts when its outline was dropped ticks away: snapped, within 1..the
// largest tick.
uint32_t MovedSelectionStart(uint32_t start, int64_t ticks);
// One autoscroll step with the mouse at local: rows above the first or below the last visible
// scroll by one, x left of the origin or right of the strips scrolls one step. True when it
// scrolled.
bool AutoscrollOverview(Point local, const OverviewFrame& f);
