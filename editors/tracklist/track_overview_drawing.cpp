#include "editors/tracklist/track_overview_drawing.h"

#include <algorithm>

#include "editors/tracklist/track_overview_geometry.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/window_appearance.h"

namespace {

// The ruler's frames and its numbers: colour-table entries 19 and 25.
constexpr int16_t kRulerFrameColour = 19;
constexpr int16_t kRulerTextColour = 25;

constexpr OverviewRGB kClassColors[4] = {
    {0xFFFF, 0x6000, 0x0000}, {0x0200, 0xFFFF, 0x0200}, {0xFFFF, 0x0000, 0x0000}, {0xFFFF, 0xC000, 0x0000}};

void SetRGB(const OverviewRGB& c) {
  RGBColor rgb{c.red, c.green, c.blue};
  RGBForeColor(&rgb);
}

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
    if (next <= start) break;
    Rect cell{kOverviewRulerTop, std::max(OverviewTickToX(start, f), f.originX), kOverviewRulerBottom,
              int16_t(OverviewTickToX(next, f) + 1)};
    SetForeColorIndex(kRulerFrameColour);
    FrameRect(&cell);
    Str255 number;
    NumToString(bar + 1, number);
    const int16_t width = StringWidth(number);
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

void DrawLengthMark(const OverviewFrame& f, int16_t bottom) {
  const int16_t x = OverviewTickToX(SongHeaderView(gCurrentSong).EndTick(), f);
  if (x < f.originX || x >= f.right - kOverviewScrollBarWidth) return;
  for (int16_t i = 0; i < 8; i += 2) {
    MoveTo(int16_t(x + i), kOverviewRulerBottom);
    LineTo(int16_t(x + i), int16_t(bottom - kOverviewScrollBarWidth));
  }
}

// The current track's blocks in the row from top.
void DrawStripBlocks(const OverviewFrame& f, int16_t top) {
  Handle index = GetTrackEventIndex();
  if (!index || !*index) return;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(*index);
  const uint32_t bytes = std::min<uint32_t>(ReadU32BE(data), uint32_t(GetHandleSize(index)) - kEventIndexHeader);
  const int16_t edge = int16_t(f.right - kOverviewScrollBarWidth);
  const uint32_t left = uint32_t(f.leftTick) >> f.shift;
  for (uint32_t at = 0; at + kEventIndexEntry <= bytes; at += kEventIndexEntry) {
    const uint8_t* span = data + kEventIndexHeader + at;
    if (ReadU32BE(span + 4) < left) continue;
    Rect r{int16_t(top + 2), std::max(OverviewIndexToX(ReadU32BE(span), f), f.originX),
           int16_t(top + f.rowHeight - 2), OverviewIndexToX(ReadU32BE(span + 4), f)};
    if (r.left >= edge) break;
    r.right = std::min(r.right, edge);
    if (r.right <= r.left) r.right = int16_t(r.left + 1);
    SetRGB(OverviewClassColor(ReadU16BE(span + 8)));
    PaintRect(&r);
  }
}

void DrawStrips(const OverviewFrame& f, int16_t bottom) {
  if (PushSongContext() != noErr) return;
  const int32_t count = GetSongTrackCount();
  for (int32_t i = f.firstRow; i < count; ++i) {
    const int16_t top = OverviewRowTop(i, f);
    if (top >= bottom || !GetTrackEntryAt(i)) break;
    SetCurrentTrackIndex(i);
    DrawStripBlocks(f, top);
  }
  PopSongContext();
}

}  // namespace

OverviewRGB OverviewClassColor(uint16_t cls) { return kClassColors[cls < 4 ? cls : 3]; }

void DrawTrackOverview(const OverviewFrame& f, int16_t bottom) {
  if (!gCurrentSong || f.right - kOverviewScrollBarWidth <= f.originX) return;
  Rect area{0, f.originX, bottom, int16_t(f.right - kOverviewScrollBarWidth)};
  ClipRect(&area);
  ForeColor(blackColor);
  SetSmallTextFont();
  DrawRulerBars(f);
  SetForeColorIndex(kRulerFrameColour);
  MoveTo(f.originX, kOverviewRulerBottom);
  LineTo(area.right, kOverviewRulerBottom);
  DrawStrips(f, bottom);
  SetForeColorIndex(kRulerTextColour);
  DrawLengthMark(f, bottom);
  RestoreDefaultTextFont();
  ForeColor(blackColor);
}
