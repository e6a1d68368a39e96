/*
 * Builds the time selection's region across the visible selected track rows, then hit-tests, fills
 * or outlines it. Each entry point makes and disposes its own region. The outline's phase and the
 * tick of its last turn are shared state. TurnOverviewSelectionOutline advances the phase on idle
 * calls at least 6 ticks apart, then draws the outline again, clipped to the strips.
 */
#include "editors/tracklist/track_overview_selection.h"

#include <algorithm>

#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_strips.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "song/events/event_index.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"

namespace {

// The four pattern rows that the outline cycles through its eight rows.
constexpr uint8_t kOutlineBytes[4] = {0x7F, 0xDF, 0xF7, 0xFD};
constexpr uint32_t kOutlineTurnTicks = 6;

// The outline's phase, 0..3, and the tick of its last turn.
int32_t gOutlinePhase = 0;
uint32_t gOutlineTurnedAt = 0;

}  // namespace

Pattern OverviewOutlinePattern(int32_t phase) {
  Pattern p;
  // The double modulo keeps the index in 0..3 for a negative phase: phase -1, row 0 gives (-1 + 4)
  // % 4 = 3.
  for (int32_t i = 0; i < 8; ++i) p.pat[i] = kOutlineBytes[((i + phase) % 4 + 4) % 4];
  return p;
}

bool GetOverviewSelectionSpan(const OverviewFrame& f, int16_t* left, int16_t* right) {
  if (!HasTimeSelection()) return false;
  // Capped so that the int32 cast stays positive.
  const int32_t start = int32_t(std::min<uint32_t>(gTimeSelection.start.tick, 0x7ffffffe));
  const int32_t end = int32_t(std::min<uint32_t>(gTimeSelection.end.tick, 0x7ffffffe));
  const int64_t l = ((int64_t(start) - f.leftTick) >> f.shift) + f.originX;
  const int64_t r = ((int64_t(end) - f.leftTick) >> f.shift) + f.originX;
  *left = int16_t(std::clamp<int64_t>(l, f.originX, kOverviewOffscreen));
  *right = int16_t(std::clamp<int64_t>(r, f.originX, kOverviewOffscreen));
  // A span under a pixel widens: left = right = 250 becomes 249..252, since right is taken from
  // the left already moved.
  if (*right - *left < 1) {
    *left = int16_t(*left - 1);
    *right = int16_t(*left + 3);
  }
  return true;
}

RgnHandle NewOverviewSelectionRgn(const OverviewFrame& f, int16_t bottom) {
  RgnHandle rgn = NewRgn();
  int16_t left = 0, right = 0;
  if (!rgn || !gCurrentSong || !GetOverviewSelectionSpan(f, &left, &right)) return rgn;
  RgnHandle row = NewRgn();
  // Stops at the first missing track entry or at a row whose top reaches bottom; the last row is
  // cut at bottom.
  for (int32_t i = std::max<int32_t>(f.firstRow, 0); uint8_t* entry = GetTrackEntryAt(i); ++i) {
    const int16_t top = OverviewRowTop(i, f);
    if (top >= bottom) break;
    if (!IsTrackEntrySelected(entry)) continue;
    SetRectRgn(row, left, top, right, int16_t(std::min<int32_t>(top + f.rowHeight, bottom)));
    UnionRgn(rgn, row, rgn);
  }
  DisposeRgn(row);
  return rgn;
}

bool IsPointInOverviewSelection(Point local, const OverviewFrame& f, int16_t bottom) {
  RgnHandle rgn = NewOverviewSelectionRgn(f, bottom);
  if (!rgn) return false;
  const bool in = PtInRgn(local, rgn);
  DisposeRgn(rgn);
  return in;
}

void FillOverviewSelection(const OverviewFrame& f, int16_t bottom) {
  RgnHandle rgn = NewOverviewSelectionRgn(f, bottom);
  if (!rgn) return;
  if (!EmptyRgn(rgn)) {
    RGBColor hilite;
    LMGetHiliteRGB(&hilite);
    // In black and white the variable class pattern stands for the highlight; the pen and colour
    // are reset afterwards for the drawing that follows.
    if (IsColorDrawingOn()) RGBForeColor(&hilite);
    else ForeColor(blackColor), PenPat(&OverviewClassPattern(kIndexClassVariable));
    PaintRgn(rgn);
    PenNormal();
    ForeColor(blackColor);
  }
  DisposeRgn(rgn);
}

void OutlineOverviewSelection(const OverviewFrame& f, int16_t bottom) {
  RgnHandle rgn = NewOverviewSelectionRgn(f, bottom);
  if (!rgn) return;
  if (!EmptyRgn(rgn)) {
    const Pattern p = OverviewOutlinePattern(gOutlinePhase);
    ForeColor(blackColor);
    // Black on white, so the pattern's zero bits draw white over the last phase's dots rather than
    // leaving them.
    BackColor(whiteColor);
    PenPat(&p);
    FrameRgn(rgn);
    PenNormal();
  }
  DisposeRgn(rgn);
}

void TurnOverviewSelectionOutline(uint32_t now) {
  // The unsigned difference holds across a wrap: last 0xFFFFFFFE, now 4 gives 6. The clock is
  // reset even when there is no selection.
  if (now - gOutlineTurnedAt < kOutlineTurnTicks) return;
  gOutlineTurnedAt = now;
  if (!HasTimeSelection()) return;
  AppWindow* w = GetWindowForKind(kTrackWindowKind);
  if (!GetAppWindowRef(w)) return;
  gOutlinePhase = (gOutlinePhase + 1) % 4;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  const OverviewFrame f = GetOverviewFrame();
  // Kept below the ruler and left of the scroll bar; the clip is restored to the port bounds
  // afterwards.
  Rect strips{kOverviewRulerBottom, f.originX, 32767, int16_t(f.right - kOverviewScrollBarWidth)};
  ClipRect(&strips);
  OutlineOverviewSelection(f, f.bottom);
  ClipToPortBounds();
  if (saved) SetPort(saved);
}
