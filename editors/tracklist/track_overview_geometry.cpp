/*
 * Builds the overview's frame from the track window's content rect, column layout, vertical scroll
 * and zoom, and converts with it between x and ticks, y and track rows, and index entries and x.
 * One pixel covers 1 << shift ticks. Results outside the 16-bit range become kOverviewOffscreen.
 * Snapping reads the current song's bars and resolution, picked by gOverviewSnapMode, which refers
 * to the layout preferences' byte. A frame copies the globals when it is taken, so it goes stale
 * once they change.
 */
#include "editors/tracklist/track_overview_geometry.h"

#include <algorithm>

#include "editors/track_meters.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_columns.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/prefs/window_layout.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"

int32_t gOverviewLeftTick = 1;
uint8_t& gOverviewSnapMode = gWindowLayout.trackOverview.snapMode;

namespace {

// A plain int16_t cast would wrap 40000 to -25536 and draw it at the left, so far values go off
// the visible area instead.
int16_t Screened(int64_t v) {
  return (v < -32767 || v > 32767) ? kOverviewOffscreen : int16_t(v);
}

}  // namespace

OverviewFrame GetOverviewFrame() {
  OverviewFrame f;
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  // Positional fields: rowHeight 1 and leftTick 1, so division and the tick origin stay valid
  // without the window.
  if (!GetAppWindowRef(w)) return OverviewFrame{0, 0, 0, 1, 0, 0, 1};
  LoadAppWindowContentRect(w);
  const Rect content = gScratchRect;
  f.originX = int16_t(content.left + ReadTrackListColumns().right[kMeterAfterColumn] + kTrackMeterGap +
                      kTrackMeterWidth + kOverviewGap);
  f.right = content.right;
  f.rowTop = int16_t(content.top + kTrackListTop);
  f.rowHeight = std::max<int16_t>(gTrackRowHeight, 1);
  f.firstRow = std::max<int32_t>(GetTrackWindowVScroll(), 0);
  // Held to 0..30 so that 1 << shift fits an int32.
  f.shift = int16_t(std::clamp<int16_t>(gOverviewZoomShift, 0, 30));
  f.leftTick = std::max<int32_t>(gOverviewLeftTick, 1);
  f.bottom = content.bottom;
  return f;
}

// Example: leftTick 1, shift 4, originX 200: tick 161 gives (160 >> 4) + 200 = 210; the arithmetic
// shift floors ticks left of leftTick.
int16_t OverviewTickToX(int64_t tick, const OverviewFrame& f) {
  return Screened(((tick - f.leftTick) >> f.shift) + f.originX);
}

int32_t OverviewXToTick(int32_t x, const OverviewFrame& f) {
  if (x < f.originX) return 1;
  // The inverse: x 210 gives (10 << 4) + 1 = 161.
  const int64_t tick = (int64_t(x - f.originX) << f.shift) + f.leftTick;
  return int32_t(std::clamp<int64_t>(tick, 1, 0x7ffffffe));
}

int32_t OverviewRightTick(const OverviewFrame& f) {
  return std::max(OverviewXToTick(f.right - kOverviewScrollBarWidth, f), 1);
}

int16_t OverviewRowTop(int32_t track, const OverviewFrame& f) {
  return Screened(int64_t(track - f.firstRow) * f.rowHeight + f.rowTop);
}

int32_t OverviewTrackAtY(int32_t y, const OverviewFrame& f) {
  const int32_t h = std::max<int16_t>(f.rowHeight, 1);
  const int32_t dy = y - f.rowTop;
  // Floor division for points above rowTop: dy -1 with h 16 gives (-1 - 16 + 1) / 16 = -1, so the
  // row is firstRow - 1 rather than firstRow.
  return (dy >= 0 ? dy / h : (dy - h + 1) / h) + f.firstRow;
}

int16_t OverviewIndexToX(uint32_t scaled, const OverviewFrame& f) {
  // Index times are already shifted, so only leftTick is shifted here.
  return Screened(int64_t(scaled) - (int64_t(f.leftTick) >> f.shift) + f.originX);
}

int32_t SnapOverviewTickToBar(int32_t tick) {
  int32_t bar = 0, offset = 0;
  TickToBarAndOffset(tick, &bar, &offset);
  const int32_t start = BarToTick(bar);
  const int32_t next = BarToTick(bar + 1);
  // Bar 960..1920: tick 1500 gives 540 * 2 = 1080 > 960, so 1920; tick 1400 gives 880, so 960;
  // exactly half stays at the start.
  return (tick - start) * 2 > next - start ? next : start;
}

int32_t OverviewSecondSnapLength() {
  const int32_t resolution = gCurrentSong ? SongHeaderView(gCurrentSong).Resolution() : 0;
  return std::max(resolution, 1);
}

int32_t OverviewFirstSnapLength() { return std::max(OverviewSecondSnapLength() / 4, 1); }

namespace {

int32_t SnapDownWithinBar(int32_t tick, int32_t length) {
  int32_t bar = 0, offset = 0;
  TickToBarAndOffset(tick, &bar, &offset);
  const int32_t start = BarToTick(bar);
  // Counted from the bar's start: start 1000, length 120, tick 1250 gives 1000 + 2 * 120 = 1240.
  return start + ((tick - start) / std::max(length, 1)) * std::max(length, 1);
}

}  // namespace

int32_t SnapOverviewTick(int32_t tick) {
  int32_t snapped = tick;
  switch (gOverviewSnapMode) {
    case kOverviewSnapFirst: snapped = SnapDownWithinBar(tick, OverviewFirstSnapLength()); break;
    // Resolution 1 halves to 0; SnapDownWithinBar raises it to 1.
    case kOverviewSnapHalfSecond: snapped = SnapDownWithinBar(tick, OverviewSecondSnapLength() / 2); break;
    case kOverviewSnapSecond: snapped = SnapDownWithinBar(tick, OverviewSecondSnapLength()); break;
    case kOverviewSnapBar: snapped = SnapOverviewTickToBar(tick); break;
    default: break;
  }
  return std::max(snapped, 1);
}

int32_t OverviewSnappedTickAtX(int32_t x, const OverviewFrame& f) { return SnapOverviewTick(OverviewXToTick(x, f)); }
