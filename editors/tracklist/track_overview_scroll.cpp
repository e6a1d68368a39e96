#include "editors/tracklist/track_overview_scroll.h"

#include <algorithm>
#include <cstdlib>

#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_keys.h"
#include "editors/tracklist/track_overview_follow.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/track_time_formats.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"

namespace {

constexpr int32_t kWholeArea = 32767;  // a move that uncovers everything
constexpr int32_t kLastLeftTick = 0x7ffffffe;

struct Moves {
  int32_t rows = 0;
  int32_t columns = 0;  // kWholeArea: not a whole number of pixels
};

// The left tick moved by columns pixels; the pixels it really moved.
int32_t MoveLeftTick(int32_t columns, const OverviewFrame& f) {
  const int64_t want = int64_t(f.leftTick) + (int64_t(columns) << f.shift);
  const int32_t left = int32_t(std::clamp<int64_t>(want, 1, kLastLeftTick));
  gOverviewLeftTick = left;
  const int64_t moved = int64_t(left) - f.leftTick;
  if (moved % (int64_t(1) << f.shift) != 0) return kWholeArea;
  return int32_t(std::clamp<int64_t>(moved >> f.shift, -kWholeArea, kWholeArea));
}

// The horizontal bar and the track window's left edge follow the left tick.
void FollowWithHorizontalBar() {
  gViewOriginTick = gOverviewLeftTick;
  UpdateViewOrigin();
  if (ControlRef bar = gTrackWindowRecord.hScrollBar) SetControlValue(bar, int16_t(std::clamp(TickToBar(gOverviewLeftTick), 0, 32767)));
}

int16_t Pixels(int32_t n) { return int16_t(std::clamp(n, -kWholeArea, kWholeArea)); }

// Moves the pixels that stay and gathers what they uncover (the port's coordinates).
void MovePixels(const Moves& m, const OverviewFrame& f, RgnHandle uncovered) {
  RgnHandle part = NewRgn();
  if (m.rows) {
    // Below the ruler's closing line; the length mark ends above the bottom edge where it is.
    const int16_t dv = Pixels(-m.rows * f.rowHeight);
    Rect rows{int16_t(f.rowTop + 1), 0, f.bottom, f.right};
    ScrollRect(&rows, 0, dv, part);
    UnionRgn(uncovered, part, uncovered);
    Rect markEnd{int16_t(std::max<int32_t>(f.rowTop, f.bottom - kOverviewScrollBarWidth - std::abs(dv))), 0, f.bottom, f.right};
    RectRgn(part, &markEnd);
    UnionRgn(uncovered, part, uncovered);
  }
  if (m.columns) {
    Rect strips{f.rowTop, f.originX, f.bottom, int16_t(f.right - kOverviewScrollBarWidth)};
    ScrollRect(&strips, Pixels(m.columns == kWholeArea ? kWholeArea : -m.columns), 0, part);
    UnionRgn(uncovered, part, uncovered);
  }
  // The header band, with the ruler's closing line that the first row's top shares: the
  // position readout, marker band and ruler follow the left tick, and rows moved into the line.
  Rect header{0, 0, int16_t(f.rowTop + 1), f.right};
  RectRgn(part, &header);
  UnionRgn(uncovered, part, uncovered);
  DisposeRgn(part);
}

void DrawTrackWindowPart(void*) { DrawTrackWindow(); }

// The uncovered part drawn now, inside an update, whatever else the window waited to draw
// with it; the play bars made whole again afterwards.
void DrawUncovered(WindowRef window, RgnHandle uncovered) {
  InvalWindowRgn(window, uncovered);
  BeginUpdate(window);
  DrawWithDeviceLoop(DrawTrackWindowPart, nullptr);
  EndUpdate(window);
  CompleteOverviewPlayBars(GetOverviewFrame(), uncovered);
}

// The moves made visible: the pixels that stay moved, the rest drawn.
void ShowMoves(const Moves& m, const OverviewFrame& before) {
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  WindowRef window = GetAppWindowRef(w);
  if (m.columns) FollowWithHorizontalBar();
  if ((m.rows == 0 && m.columns == 0) || !window || !IsWindowVisible(window)) return;  // drawn when it shows
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  HideOverviewPlayBars(before);
  RgnHandle uncovered = NewRgn();
  MovePixels(m, before, uncovered);
  DrawUncovered(window, uncovered);
  DisposeRgn(uncovered);
  if (saved) SetPort(saved);
}

}  // namespace

void ScrollOverview(int32_t rows, int32_t columns) {
  if (!GetAppWindowRef(GetWindowForKind(kTrackWindowKind)) || (rows == 0 && columns == 0)) return;
  const OverviewFrame before = GetOverviewFrame();
  Moves m;
  if (rows) m.rows = SetTrackListFirstRow(before.firstRow + rows) - before.firstRow;
  if (columns) m.columns = MoveLeftTick(columns, before);
  ShowMoves(m, before);
}

void ScrollOverviewToTick(int32_t tick) {
  if (!GetAppWindowRef(GetWindowForKind(kTrackWindowKind))) return;
  const OverviewFrame before = GetOverviewFrame();
  const int32_t left = std::clamp(tick, 1, kLastLeftTick);
  const int64_t moved = int64_t(left) - before.leftTick, step = int64_t(1) << before.shift;
  if (moved == 0) return;
  gOverviewLeftTick = left;
  Moves m;
  m.columns = moved % step == 0 ? int32_t(std::clamp<int64_t>(moved / step, -kWholeArea, kWholeArea)) : kWholeArea;
  ShowMoves(m, before);
}
