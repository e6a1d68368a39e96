// The track window's overview while the song plays: each track's play position (through its
// sections) as a bar of 2 pixels drawn in exclusive-or across its row, and the overview kept
// on the position while the track window is not in front. Stopping clears the positions.
// The follow only reads the clock's position: it never locates nor touches the transport.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct OverviewFrame;

constexpr int32_t kOverviewPlayRows = 48;
// The per-track play positions (ticks, 0 none) and the count of positions set: 196 bytes.
struct OverviewPlayPositions {
  uint32_t ticks[kOverviewPlayRows];
  uint32_t count;
};
extern OverviewPlayPositions gOverviewPlayPositions;

// The first tick of the bars to show so that tick stands in the middle of the visible bars
// (the first bar becomes the tick's bar less half the visible bars); leftTick when it is in
// view already.
int32_t OverviewFollowLeftTick(int32_t tick, const OverviewFrame& f);
// The play bars' x as last drawn are forgotten (a full redraw erased them) and the bars of
// the positions set are drawn (the track window's port current).
void RedrawOverviewPlayBars(const OverviewFrame& f);
// Before the overview's pixels are moved: the bars drawn are erased and forgotten.
void HideOverviewPlayBars(const OverviewFrame& f);
// After a redraw limited to part of the overview drew its share of the bars: the bars as
// drawn are inverted outside that part too (the region, the port's coordinates), so that
// they stand whole again.
void CompleteOverviewPlayBars(const OverviewFrame& f, RgnHandle drawnPart);
// The overview, when it shows, scrolled so that tick stands in the middle of its bars, as the
// follow does; nothing when tick is in view already.
void ShowTickInOverview(uint32_t tick);
// The idle step while the song plays: positions computed, the overview scrolled to them
// when the track window is not in front, the bars moved. When the song stops, the bars are
// erased and the table cleared.
void FollowOverviewPlayback();
