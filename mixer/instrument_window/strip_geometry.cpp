/*
 * Computes where the instrument window's strips sit: how many instrument strips fit, which display
 * position each entry takes, the rectangles of a strip's elements and name, the fader thumb for a
 * volume, and which strip a horizontal click falls on. Instruments take positions from their
 * stored display number minus the scroll value; the aux busses and the master follow after a gap
 * of one strip. Rectangles are handed back through the shared gScratchRect for the current strip,
 * gCurrentInstrument. The window part setter also retitles the window with the shown send's
 * number.
 */
#include "mixer/instrument_window/strip_geometry.h"

#include <algorithm>

#include "mixer/outputs/instrument_values.h"
#include "platform/quickdraw/geometry.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "base/arithmetic.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"
#include "song/instruments/instrument_table.h"

namespace {

constexpr int16_t kWindowTitleText = 109;  // STR# 129 item 110
constexpr int16_t kInstrumentTextList = 138;
constexpr int16_t kAuxBusLabelText = 21;   // STR# 138 item 22

// Without a window the width is 0, which makes the room for instrument strips negative and so
// zero.
int16_t WindowWidth() {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kInstrumentWindowKindId));
  if (!window) return 0;
  Rect r{};
  GetWindowPortBounds(window, &r);
  return int16_t(r.right - r.left);
}

// Counts only instruments that take a display number; a nonzero no-display byte hides one.
int32_t CountVisibleInstruments() {
  int32_t n = 0;
  for (int32_t i = 0; i < gInstrumentCount; ++i)
    if (const uint8_t* r = GetInstrumentRecord(i); r && r[kInstNoDisplayNumber] == 0) ++n;
  return n;
}

// Display position of an entry; false when it takes none.
bool DisplayPosition(int32_t index, int32_t* position) {
  const uint8_t* r = GetInstrumentRecord(index);
  if (!r || index < 0) return false;
  if (index < gInstrumentCount) {
    if (r[kInstNoDisplayNumber] != 0) return false;
    *position = int32_t(ReadU16BE(r + kInstDisplayNumber)) - GetInstrumentScrollValue();
    return *position >= 0 && *position < CountShownInstrumentStrips();
  }
  // Busses and the master come after the shown instruments with one empty position between.
  // Example: with 6 instrument strips shown, the first bus takes position 7. Any index past the
  // last bus takes the position right after it.
  int32_t i = std::min(index, gInstrumentCount + gAuxBusCount);
  *position = CountShownInstrumentStrips() + (i - gInstrumentCount) + 1;
  return true;
}

}  // namespace

// Position 0 starts at the label column's right edge; each position adds one strip width.
int16_t InstrumentStripX(int32_t n) { return int16_t(n * gInstrumentStripWidth + kStripColumnLeft); }

int32_t CountShownInstrumentStrips() {
  // Subtracts 54 pixels from the width, divides by the strip width, and takes off the bus strips
  // and two more. Example: a width of 654 with 60-pixel strips and 2 busses leaves 600 / 60 - 2 -
  // 2 = 6.
  int32_t room = gInstrumentStripWidth > 0 ? (WindowWidth() - 54) / gInstrumentStripWidth - gAuxBusCount - 2 : 0;
  return std::clamp(CountVisibleInstruments(), 0, std::max(room, 0));
}

int16_t GetStripLeft(int32_t index) {
  int32_t position = 0;
  return DisplayPosition(index, &position) ? InstrumentStripX(position) : int16_t(-1);
}

bool IsStripShown(int32_t index) {
  int32_t position = 0;
  return DisplayPosition(index, &position);
}

void ElementRect(int16_t element) {
  // An element number out of range gives an empty rectangle at the strip's corner.
  Rect r = element >= 0 && element < kStripElementCount ? gStripElementRects[element] : Rect{};
  OffsetRect(&r, GetStripLeft(gCurrentInstrument), gStripTop);
  SetScratchRectFrom(&r);
}

void StripRect() {
  int16_t left = GetStripLeft(gCurrentInstrument);
  SetScratchRect(left, gStripTop, gInstrumentStripWidth, gInstrumentStripHeight);
}

// Instruments sort by their display number; busses and the master by their index.
int32_t StripDisplayOrder(int32_t index) {
  if (index >= gInstrumentCount) return index;
  const uint8_t* r = GetInstrumentRecord(index);
  return r ? ReadU16BE(r + kInstDisplayNumber) : 0;
}

void StripNameRect() {
  int16_t x = GetStripLeft(gCurrentInstrument);
  // Odd display orders drop to the second name row, so neighbouring names can run wider than one
  // strip without overlapping.
  int16_t top = int16_t(GetStripNameTop() + ((StripDisplayOrder(gCurrentInstrument) & 1) ? kStripNameRowHeight : 0));
  // The box is centred on the strip's left edge and almost twice as wide as a strip. Example: with
  // 60-pixel strips it starts 29 pixels left of the strip and is 118 pixels wide.
  SetScratchRect(int16_t(x - (gInstrumentStripWidth / 2 - 1)), top, int16_t((gInstrumentStripWidth - 1) * 2),
                 kStripNameRowHeight);
}

Rect FaderThumbRect(int32_t volume) {
  const Rect& track = gStripElementRects[kStripFaderTrack];
  Rect thumb{0, 0, kFaderThumbHeight, kFaderThumbWidth};
  if (gFaderThumbIcon) GetCIconBounds(gFaderThumbIcon, &thumb);
  // Volume is clamped to 0..127 and scaled onto gFaderTravel. Example: volume 0 puts the thumb's
  // top 1 pixel above the track's bottom; volume 127 raises it by the full travel.
  int16_t top = int16_t(track.bottom - 1 - MulDivRound(std::clamp(volume, 0, 127), gFaderTravel, 127));
  Rect r{top, gFaderThumbLeft, int16_t(top + thumb.bottom - thumb.top), int16_t(gFaderThumbLeft + thumb.right - thumb.left)};
  OffsetRect(&r, GetStripLeft(gCurrentInstrument), gStripTop);
  return r;
}

void HitTestInstrumentStrip(int16_t h) {
  if (gInstrumentStripWidth <= 0 || h < kStripColumnLeft) return;  // the label column names no strip
  int16_t firstAux = InstrumentStripX(CountShownInstrumentStrips() + 1);
  // A click up to the first bus strip's left edge counts as an instrument position, scrolled by
  // the scroll value. Example: 130 pixels into 60-pixel strips with a scroll value of 3 gives
  // position 2 + 3 = 5.
  if (h <= firstAux) {
    int32_t position = (h - kStripColumnLeft) / gInstrumentStripWidth + GetInstrumentScrollValue();
    // The instrument whose display number equals the position becomes current; if none matches,
    // gCurrentInstrument stays as it was.
    for (int32_t i = 0; i < gInstrumentCount; ++i) {
      const uint8_t* r = GetInstrumentRecord(i);
      if (r && r[kInstNoDisplayNumber] == 0 && ReadU16BE(r + kInstDisplayNumber) == position) {
        gCurrentInstrument = i;
        return;
      }
    }
    return;
  }
  // Beyond the master strip no entry is named.
  int32_t index = gInstrumentCount + (h - firstAux) / gInstrumentStripWidth;
  if (index <= GetMasterIndex()) gCurrentInstrument = index;
}

// Parts above kInstrumentSends or below 0 beep and change nothing. The part is stored even when no
// window exists to retitle.
bool SetInstrumentWindowPart(int32_t n) {
  if (n < 0 || n > kInstrumentSends) {
    SysBeep(5);
    return false;
  }
  gInstrumentWindowPart = uint8_t(n);
  WindowRef window = GetAppWindowRef(GetWindowForKind(kInstrumentWindowKindId));
  GetAppString(kWindowTitleText);
  if (n > 0) {
    AppendIndString(kInstrumentTextList, kAuxBusLabelText);
    // The shown number is n - 1 as two digits. Example: part 1 appends "00", part 12 appends "11".
    const uint8_t number[3] = {2, uint8_t('0' + (n - 1) / 10), uint8_t('0' + (n - 1) % 10)};
    AppendPString(gStringBuffer, number);
  }
  if (window) SetWTitle(window, gStringBuffer);
  return true;
}
