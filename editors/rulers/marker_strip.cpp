/*
 * Draws the song's markers in the strip below the tool bar and finds the marker under the mouse.
 * DrawMarkerStrip locks the marker list, paints and frames the strip, then has DrawMarkers draw
 * each marker in view as a line with a clipped name, and a bold pass marks the selected ones.
 * HitTestMarkers walks the same list over the same strip and pixels.
 */
#include "editors/rulers/marker_strip.h"

#include <algorithm>

#include "editors/panes/pane_colours.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "song/conductor/markers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

constexpr int16_t kMarkerTextInset = 2;

// Null without a current song, so drawing and hit testing then do nothing.
Handle SongMarkerList() { return gCurrentSong ? SongHeaderView(gCurrentSong).MarkerList() : Handle(); }

bool IsVisibleMarker(uint32_t tick, int32_t rightTick) {
  // Both ends are inclusive; a negative rightTick counts as 0, and the end record is never shown.
  return tick >= uint32_t(gTimelineLeftTick) && tick <= uint32_t(std::max(rightTick, 0)) && tick != kMarkerEndTick;
}

bool MatchesFilter(const uint8_t* marker, int16_t filter) {
  // A negative filter takes every marker, 0 only the unselected ones, and any positive value only
  // the selected ones.
  if (filter < 0) return true;
  return ((MarkerFlags(marker) & kMarkerSelected) != 0) == (filter != 0);
}

void DrawMarkerLabel(uint8_t* marker, int16_t left, int16_t right, const Rect& strip) {
  Rect label{strip.top, left, strip.bottom, right};
  if (label.right <= label.left) return;
  ClipRect(&label);
  // The tick's line runs one pixel inside the strip's top and bottom; the name starts 2 pixels
  // right of it.
  MoveTo(left, int16_t(strip.top + 1));
  LineTo(left, int16_t(strip.bottom - 1));
  MoveTo(int16_t(left + kMarkerTextInset), int16_t(strip.bottom - 3));
  DrawString(GetMarkerName(marker));
}

}  // namespace

void DrawMarkers(int16_t filter) {
  int16_t windowRight = GetMainWindowRight();
  Rect strip = GetMarkerStripRect(windowRight);
  int32_t rightTick = GetTimelineRightTick();
  int32_t count = CountMarkers();
  for (int32_t n = 0; n < count; ++n) {
    uint8_t* marker = GetMarkerAt(n);
    if (!IsVisibleMarker(MarkerTick(marker), rightTick) || !MatchesFilter(marker, filter)) continue;
    int16_t left = TickToClampedPixel(int32_t(MarkerTick(marker))), right = windowRight;
    // In the plain passes a name stops at the next marker's pixel; the selected pass lets it run
    // to the window's right.
    if (filter < 1 && n + 1 < count) {
      uint32_t next = MarkerTick(GetMarkerAt(n + 1));
      if (next != kMarkerEndTick) right = std::min(right, TickToClampedPixel(int32_t(std::min<uint32_t>(next, INT32_MAX))));
    }
    DrawMarkerLabel(marker, left, right, strip);
  }
  ClipToPortBounds();
}

void DrawMarkerStrip(int16_t filter) {
  Handle list = SongMarkerList();
  if (!list) return;
  // The saved handle state puts the lock back as it was.
  int8_t state = HGetState(list);
  HLock(list);
  Rect strip = GetMarkerStripRect(GetMainWindowRight());
  Rect wide = strip;
  InsetRect(&wide, -1, 0);
  ClipToPortBounds();
  if (gEditorLayout.flags & kLayoutPanelFill) {
    Rect fill = wide;
    fill.top = int16_t(fill.top + 2);
    SetPaneForeColour(kMarkerStripFillColour);
    PaintRect(&fill);
  } else {
    SetPaneBackColour(kMarkerStripColour);
    EraseRect(&wide);
    BackColor(whiteColor);
  }
  ForeColor(blackColor);
  FrameRect(&wide);
  SetPaneForeColour(kMarkerTextColour);
  TextMode(srcOr);
  DrawMarkers(filter);
  // With filter 0 this shows unselected markers plain and selected ones bold; filter -1 draws them
  // all plain.
  if (filter >= 0) {
    TextFace(bold);
    DrawMarkers(1);
    TextFace(normal);
  }
  ForeColor(blackColor);
  HSetState(list, state);
}

int16_t HitTestMarkers(Point mouse, int32_t* index, Rect* label) {
  if (!SongMarkerList()) return 0;
  Rect strip = GetMarkerStripRect(GetMainWindowRight());
  if (mouse.v < strip.top || mouse.v >= strip.bottom) return 0;
  int32_t rightTick = GetTimelineRightTick();
  // The walk goes back to front, so of overlapping labels the one drawn last wins; the break takes
  // the list as ordered by tick.
  for (int32_t n = CountMarkers() - 1; n >= 0; --n) {
    uint8_t* marker = GetMarkerAt(n);
    uint32_t tick = MarkerTick(marker);
    if (tick == kMarkerEndTick || tick > uint32_t(std::max(rightTick, 0))) continue;
    if (tick < uint32_t(gTimelineLeftTick)) break;
    int16_t x = TickToClampedPixel(int32_t(tick));
    Rect span{strip.top, x, strip.bottom, int16_t(std::min<int32_t>(x + StringWidth(GetMarkerName(marker)) + kMarkerLabelPadding, kQDCoordLimit))};
    if (mouse.h >= span.left && mouse.h < span.right) {
      if (index) *index = n;
      if (label) *label = span;
      return 1;
    }
  }
  return 0;
}
