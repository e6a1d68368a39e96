/*
 * Shows each track's play position as a bar 2 pixels wide, inverted in its row, and scrolls the
 * overview to follow playback. While the clock plays and the window is visible,
 * FollowOverviewPlayback maps the pane's play position through each track's sections into
 * gOverviewPlayPositions. It then scrolls to the first position out of view, unless the window is
 * in front, or otherwise moves the bars. gPlayBarX records where each bar was inverted, so
 * inverting at that x again erases it. When playback stops, the positions are cleared and the bars
 * disappear.
 */
#include "editors/tracklist/track_overview_follow.h"

#include <algorithm>
#include <cstring>

#include "editors/follow/play_cursor.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "song/conductor/conductor_map.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/sections/track_sections.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"

OverviewPlayPositions gOverviewPlayPositions{};

namespace {

constexpr int16_t kPlayBarWidth = 2;

// The x each row's bar was drawn at (0: none), for the exclusive-or erase.
int16_t gPlayBarX[kOverviewPlayRows] = {};

// Skips a bar outside the strips horizontally or one whose row top lies outside the rows. The
// bar's bottom is cut at f.bottom.
void InvertPlayBar(int32_t row, int16_t x, const OverviewFrame& f) {
  const int16_t top = OverviewRowTop(row, f);
  if (x < f.originX || x >= f.right - kOverviewScrollBarWidth || top < f.rowTop || top >= f.bottom) return;
  Rect r{top, x, int16_t(std::min<int32_t>(top + f.rowHeight, f.bottom)), int16_t(x + kPlayBarWidth)};
  InvertRect(&r);
}

int16_t PlayBarX(int32_t row, const OverviewFrame& f) {
  const uint32_t tick = gOverviewPlayPositions.ticks[row];
  if (tick == 0) return 0;
  const int16_t x = OverviewTickToX(int64_t(tick), f);
  // A position left of the origin or at the offscreen value gives 0, meaning no bar.
  return x < f.originX || x == kOverviewOffscreen ? 0 : x;
}

// Moves each row's bar to its position; nothing is drawn for a bar that did not move.
void MovePlayBars(const OverviewFrame& f) {
  for (int32_t row = 0; row < kOverviewPlayRows; ++row) {
    const int16_t x = PlayBarX(row, f);
    // A bar at the same x is left alone, so unmoved bars do not flicker.
    if (x == gPlayBarX[row]) continue;
    if (gPlayBarX[row]) InvertPlayBar(row, gPlayBarX[row], f);
    if (x) InvertPlayBar(row, x, f);
    gPlayBarX[row] = x;
  }
}

// Each track's position: the song position, mapped through the track's sections.
void ComputePlayPositions(uint32_t position) {
  OverviewPlayPositions p{};
  for (int32_t i = 0; i < kOverviewPlayRows; ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    // Stops at the first row without an entry, so count is the number of rows seen.
    if (!entry) break;
    uint32_t tick = position;
    if (GetTrackSectionList(entry)) {
      const SectionMapping m = PeekPositionThroughSections(entry, position);
      // The mapped tick is used only when the position lies inside one of the track's sections.
      if (m.inEntry) tick = m.mapped;
    }
    // Kept at 1 or more, because 0 means no position.
    p.ticks[i] = std::max<uint32_t>(tick, 1);
    p.count += 1;
  }
  gOverviewPlayPositions = p;
}

bool IsTrackWindowFront(const AppWindow* w) { return GetAppWindowRef(w) == FrontNonFloatingWindow(); }

// The first position outside the visible bars, or 0.
uint32_t PositionOutOfView(const OverviewFrame& f) {
  const uint32_t right = uint32_t(OverviewRightTick(f));
  for (uint32_t i = 0; i < gOverviewPlayPositions.count && i < uint32_t(kOverviewPlayRows); ++i) {
    const uint32_t t = gOverviewPlayPositions.ticks[i];
    // A position at or past the right tick counts as out of view.
    if (t && (t < uint32_t(f.leftTick) || t >= right)) return t;
  }
  return 0;
}

void ClearPlayPositions(AppWindow* w) {
  // With no positions there are no bars to remove, so the window is not focused.
  if (gOverviewPlayPositions.count == 0) return;
  std::memset(&gOverviewPlayPositions, 0, sizeof gOverviewPlayPositions);
  if (!GetAppWindowRef(w)) return;
  FocusAppWindow(w);
  MovePlayBars(GetOverviewFrame());
}

}  // namespace

// Returns the current left tick when `tick` is in view. Otherwise it returns the start of the bar
// lying half a view's bars before the tick's bar. For example, with 8 bars shown and the tick in
// bar 20, it returns bar 16's tick, never less than 1.
int32_t OverviewFollowLeftTick(int32_t tick, const OverviewFrame& f) {
  const int32_t right = OverviewRightTick(f);
  if (tick >= f.leftTick && tick < right) return f.leftTick;
  const int32_t firstBar = TickToBar(f.leftTick);
  const int32_t bars = std::max(TickToBar(right) - firstBar, 1);
  return std::max(BarToTick(std::max(TickToBar(tick) - bars / 2, 0)), 1);
}

void HideOverviewPlayBars(const OverviewFrame& f) {
  for (int32_t row = 0; row < kOverviewPlayRows; ++row) {
    if (gPlayBarX[row]) InvertPlayBar(row, gPlayBarX[row], f);
    gPlayBarX[row] = 0;
  }
}

// Inverts the recorded bars only in the part of the strips outside drawnPart.
void CompleteOverviewPlayBars(const OverviewFrame& f, RgnHandle drawnPart) {
  RgnHandle rest = NewRgn();
  Rect strips{int16_t(kOverviewRulerBottom + 1), f.originX, f.bottom, int16_t(f.right - kOverviewScrollBarWidth)};
  RectRgn(rest, &strips);
  DiffRgn(rest, drawnPart, rest);
  SetClip(rest);
  for (int32_t row = 0; row < kOverviewPlayRows; ++row)
    if (gPlayBarX[row]) InvertPlayBar(row, gPlayBarX[row], f);
  ClipToPortBounds();
  DisposeRgn(rest);
}

void RedrawOverviewPlayBars(const OverviewFrame& f) {
  // A full repaint has wiped out the old bars, so the record is cleared and MovePlayBars draws
  // each bar fresh.
  std::memset(gPlayBarX, 0, sizeof gPlayBarX);
  MovePlayBars(f);
}

void ShowTickInOverview(uint32_t tick) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!gCurrentSong || !IsAppWindowVisible(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  const OverviewFrame f = GetOverviewFrame();
  // The tick is capped so it fits int32_t.
  const int32_t left = OverviewFollowLeftTick(int32_t(std::min<uint32_t>(tick, 0x7ffffffe)), f);
  if (left != f.leftTick) ScrollOverviewToTick(left);
  if (saved) SetPort(saved);
}

void FollowOverviewPlayback() {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!gCurrentSong) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (!IsClockTaskPlaying()) {
    ClearPlayPositions(w);
  } else if (IsAppWindowVisible(w)) {
    ComputePlayPositions(GetPanePlayPosition());
    FocusAppWindow(w);
    const OverviewFrame f = GetOverviewFrame();
    // While the track window is in front, playback never scrolls it, and only the bars move.
    const uint32_t out = IsTrackWindowFront(w) ? 0 : PositionOutOfView(f);
    if (out) {
      ScrollOverviewToTick(OverviewFollowLeftTick(int32_t(std::min<uint32_t>(out, 0x7ffffffe)), f));
    } else {
      MovePlayBars(f);
    }
  }
  if (saved) SetPort(saved);
}
