/*
 * Draws everything right of the track cells. DrawTrackWindowOverview paints the buttons and
 * readout, then clips to the area right of the origin for the marker band, the bar ruler and its
 * bottom line. After that comes the strip layer. The strip layer paints the strip boxes, the
 * selection fill, the strips, the selection outline, the length mark and the play bars, so the
 * fill lies under the strip contents and the outline and bars lie over them. RedrawOverviewStrips
 * erases and repaints only that layer, once per device, through DrawWithDeviceLoop.
 */
#include "editors/tracklist/track_overview_drawing.h"

#include <algorithm>

#include "editors/tracklist/track_header_cells.h"
#include "editors/tracklist/track_overview_buttons.h"
#include "editors/tracklist/track_overview_follow.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_selection.h"
#include "editors/tracklist/track_overview_strips.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/window_appearance.h"

namespace {

// The ruler's and the marker band's frames and texts: colour-table entries 19 and 25.
constexpr int16_t kRulerFrameColour = 19;
constexpr int16_t kRulerTextColour = 25;
// The gap between a marker's line and its name.
constexpr int16_t kMarkerTextInset = 2;
// Extra width added to a label's text width when FindOverviewMarkerAt hit-tests it.
constexpr int16_t kMarkerLabelPadding = 8;

// The strips end where the scroll bar begins.
int16_t StripsRight(const OverviewFrame& f) { return int16_t(f.right - kOverviewScrollBarWidth); }

// Each bar from the one at the left tick to the song's last, framed, numbered where the last
// number leaves room for "8888".
void DrawRulerBars(const OverviewFrame& f) {
  const int32_t right = OverviewRightTick(f);
  const int32_t bars = int32_t(SongHeaderView(gCurrentSong).Bars());
  const uint8_t eights[] = {4, '8', '8', '8', '8'};
  const int16_t room = StringWidth(eights);
  int32_t bar = TickToBar(f.leftTick);
  int32_t start = BarToTick(bar);
  int32_t lastNumberX = -32768;
  while (bar < bars && start <= right) {
    const int32_t next = BarToTick(bar + 1);
    // Stops when the next bar's tick does not advance, so the loop always ends.
    if (next <= start) break;
    // The left edge is held at the origin for a partly hidden first bar. The +1 makes neighbouring
    // frames share a line.
    Rect cell{kOverviewRulerTop, std::max(OverviewTickToX(start, f), f.originX), kOverviewRulerBottom,
              int16_t(OverviewTickToX(next, f) + 1)};
    SetForeColorIndex(kRulerFrameColour);
    FrameRect(&cell);
    Str255 number;
    NumToString(bar + 1, number);
    const int16_t width = StringWidth(number);
    // A number is drawn only when it fits inside its cell and lies at least the width of "8888"
    // from the last drawn number. On narrow bars, only some bars get numbers.
    if (cell.left - lastNumberX >= room && cell.right - cell.left > width) {
      SetForeColorIndex(kRulerTextColour);
      MoveTo(int16_t((cell.left + cell.right - width) / 2), 27);
      DrawString(number);
      lastNumberX = cell.left;
    }
    bar += 1;
    start = next;
  }
}

// Draws four vertical lines, at x, x+2, x+4 and x+6, at the song's end tick, from the ruler down
// to the scroll bar. Nothing is drawn when x falls outside the strips.
void DrawLengthMark(const OverviewFrame& f) {
  const int16_t x = OverviewTickToX(SongHeaderView(gCurrentSong).EndTick(), f);
  if (x < f.originX || x >= StripsRight(f)) return;
  for (int16_t i = 0; i < 8; i += 2) {
    MoveTo(int16_t(x + i), kOverviewRulerBottom);
    LineTo(int16_t(x + i), int16_t(f.bottom - kOverviewScrollBarWidth));
  }
}

bool IsMarkerInView(uint32_t tick, const OverviewFrame& f) {
  return tick != kMarkerEndTick && tick >= uint32_t(f.leftTick) && tick <= uint32_t(OverviewRightTick(f));
}

void DrawMarkerBand(const OverviewFrame& f) {
  Rect band = GetOverviewMarkerBand(f);
  SetForeColorIndex(kRulerFrameColour);
  FrameRect(&band);
  Handle list = SongHeaderView(gCurrentSong).MarkerList();
  if (!list) return;
  // The list stays locked while marker pointers are in use, and its previous state is restored
  // afterwards.
  const int8_t state = HGetState(list);
  HLock(list);
  SetForeColorIndex(kRulerTextColour);
  const int32_t count = CountMarkers();
  for (int32_t n = 0; n < count; ++n) {
    uint8_t* marker = GetMarkerAt(n);
    if (!IsMarkerInView(MarkerTick(marker), f)) continue;
    const int16_t left = OverviewTickToX(MarkerTick(marker), f);
    int16_t right = StripsRight(f);
    // A label runs to the next marker's x or to the strips' right edge, and the clip cuts the name
    // off there.
    if (n + 1 < count && MarkerTick(GetMarkerAt(n + 1)) != kMarkerEndTick)
      right = std::min(right, OverviewTickToX(std::min<uint32_t>(MarkerTick(GetMarkerAt(n + 1)), 0x7ffffffe), f));
    Rect label{band.top, left, band.bottom, right};
    // A label with no width, such as one whose next marker is at the same x, is skipped.
    if (label.right <= label.left) continue;
    ClipRect(&label);
    MoveTo(left, int16_t(band.top + 1));
    LineTo(left, int16_t(band.bottom - 2));
    MoveTo(int16_t(left + kMarkerTextInset), int16_t(band.bottom - 4));
    DrawString(GetMarkerName(marker));
  }
  HSetState(list, state);
  // Leaves the clip on the overview area for the ruler drawn next.
  Rect area{0, f.originX, f.bottom, StripsRight(f)};
  ClipRect(&area);
}

// Runs draw for each shown track's row, the track current.
void ForEachShownStrip(const OverviewFrame& f, void (*draw)(const OverviewFrame&, int16_t)) {
  // Nothing is drawn when the song context cannot be pushed. The pop restores the context after
  // the per-row track changes.
  if (PushSongContext() != noErr) return;
  const int32_t count = GetSongTrackCount();
  for (int32_t i = f.firstRow; i < count; ++i) {
    const int16_t top = OverviewRowTop(i, f);
    // Stops at the first row below the frame or the first row without an entry.
    if (top >= f.bottom || !GetTrackEntryAt(i)) break;
    SetCurrentTrackIndex(i);
    draw(f, top);
  }
  PopSongContext();
}

void ClipToStrips(const OverviewFrame& f) {
  Rect strips{int16_t(kOverviewRulerBottom + 1), f.originX, f.bottom, StripsRight(f)};
  ClipRect(&strips);
}

// The strips' boxes, the selection's fill, the strips, the selection's outline, the length
// mark and the play bars.
void DrawStripLayer(const OverviewFrame& f) {
  ClipToStrips(f);
  ForEachShownStrip(f, DrawOverviewStripBox);
  FillOverviewSelection(f, f.bottom);
  ForEachShownStrip(f, DrawOverviewStrip);
  OutlineOverviewSelection(f, f.bottom);
  SetForeColorIndex(kRulerTextColour);
  DrawLengthMark(f);
  ForeColor(blackColor);
  RedrawOverviewPlayBars(f);
  ClipToPortBounds();
}

// The strips erased and drawn again with the selection and play bars, clipped to them.
void RedrawStripsNow(const OverviewFrame& f) {
  ClipToStrips(f);
  // Erases with the track list's colour, then switches to white as the background for the layer.
  SetPanelBackColor(kTrackListBackColour);
  Rect strips{int16_t(kOverviewRulerBottom + 1), f.originX, f.bottom, StripsRight(f)};
  EraseRect(&strips);
  BackColor(whiteColor);
  DrawStripLayer(f);
}

}  // namespace

Rect GetOverviewMarkerBand(const OverviewFrame& f) { return Rect{0, f.originX, kOverviewRulerTop, StripsRight(f)}; }

int32_t FindOverviewMarkerAt(int16_t x, const OverviewFrame& f) {
  if (!gCurrentSong || !SongHeaderView(gCurrentSong).MarkerList()) return -1;
  for (int32_t n = CountMarkers() - 1; n >= 0; --n) {
    uint8_t* marker = GetMarkerAt(n);
    if (!IsMarkerInView(MarkerTick(marker), f)) continue;
    const int16_t left = OverviewTickToX(MarkerTick(marker), f);
    // Searched from the last marker back, so a later label that overlaps an earlier one takes the
    // click.
    if (x >= left && x < left + StringWidth(GetMarkerName(marker)) + kMarkerLabelPadding) return n;
  }
  return -1;
}

void RedrawOverviewStrips(const OverviewFrame& f) {
  if (!gCurrentSong || StripsRight(f) <= f.originX) return;
  OverviewFrame frame = f;
  // The frame is copied to a local so the callback's void pointer has something to point at.
  DrawWithDeviceLoop([](void* arg) { RedrawStripsNow(*static_cast<const OverviewFrame*>(arg)); }, &frame);
}

void DrawTrackWindowOverview(const OverviewFrame& f) {
  if (!gCurrentSong || StripsRight(f) <= f.originX) return;
  ClipToPortBounds();
  DrawOverviewButtons(f, -1);
  DrawOverviewReadout(f, f.leftTick);
  Rect area{0, f.originX, f.bottom, StripsRight(f)};
  ClipRect(&area);
  ForeColor(blackColor);
  SetSmallTextFont();
  DrawMarkerBand(f);
  DrawRulerBars(f);
  SetForeColorIndex(kRulerFrameColour);
  MoveTo(f.originX, kOverviewRulerBottom);
  LineTo(area.right, kOverviewRulerBottom);
  RestoreDefaultTextFont();
  DrawStripLayer(f);
}
