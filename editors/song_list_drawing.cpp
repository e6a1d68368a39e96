/*
 * Draws the song list window into its port: a header of buttons, title, time heading and optional
 * total, then one row per slot from the scroll position until a row's top passes the list's
 * bottom. DrawSongListWindow and RedrawCurrentSongListRow both focus the window, load its content
 * rect into gScratchRect and build a RowLayout from it, so the full draw and the single-row redraw
 * share one geometry; each restores the previous port afterwards. DrawSlotRow clips to its row and
 * erases it before drawing text, so one row can be redrawn alone. UpdateSecondDisplays throttles
 * that single-row redraw for the counting time.
 */
#include "editors/song_list_drawing.h"

#include <algorithm>
#include <cstring>

#include "editors/follow/play_cursor.h"
#include "editors/song_list_durations.h"
#include "editors/song_list_layout.h"
#include "editors/song_list_scroll.h"
#include "editors/song_list_settings.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "platform/quickdraw/theme_text.h"
#include "base/app_strings.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"
#include "song/conductor/conductor_time.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"

namespace {

constexpr int16_t kEmptySlotText = 27;  // general text: an empty slot's row (item 28)
constexpr int16_t kTitleText = 28;       // general text item 29: the list's title
constexpr int16_t kFirstTimeModeText = 52;  // items 54 and 55: the time column's heading (+ mode)
constexpr int16_t kTotalText = 55;       // item 56: before the total
constexpr int16_t kRowInset = 4;
constexpr int16_t kHeaderBaseline = 17;
constexpr int16_t kColumnBaseline = 39;
// Pascal strings, length byte first, indexed by button number.
const unsigned char kButtonLabels[kSongListButtonCount][8] = {"\004Play", "\001R", "\003..."};
const unsigned char kWidestLabel[] = "\005000) ";  // the number column fits three digits

// Row geometry that MakeRowLayout works out once per draw from the list rect below the header.
struct RowLayout {
  Rect list;
  int16_t height;
  int16_t baseline;
  int16_t nameLeft;
  int16_t timeLeft;  // the time column's left edge (list.right without it)
};

// Copies a whole Str255 from the app string table, whatever its length byte says.
void CopyAppString(int16_t n, Str255 out) { std::memcpy(out, GetAppString(n), sizeof(Str255)); }

// A header button: framed, filled while its play mode is on.
void DrawHeaderButton(int16_t button) {
  Rect r = GetSongListButtonRect(button);
  // Only the state and chain buttons reflect a play mode; any other button, such as settings, is
  // never filled.
  bool on = (button == kSongListStateButton && gSongListSettings.playMode == kSongListChainOnce) ||
            (button == kSongListChainButton && gSongListSettings.playMode == kSongListChainLoop);
  EraseRect(&r);
  FrameRect(&r);
  int16_t width = MeasurePString(kButtonLabels[button]);
  // The label is centred horizontally, its baseline 5 pixels above the button's bottom.
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t(r.bottom - 5));
  DrawPString(kButtonLabels[button]);
  // Inverting inside the frame fills an on button while keeping its border.
  if (on) {
    Rect inside = r;
    InsetRect(&inside, 1, 1);
    InvertRect(&inside);
  }
}

// The buttons, the title in bold, the time column's heading and, when asked and room is left,
// the total of every song and pause.
void DrawHeader(const Rect& port) {
  Rect header{port.top, port.left, int16_t(port.top + kSongListTop), port.right};
  EraseRect(&header);
  for (int16_t b = 0; b < kSongListButtonCount; ++b) DrawHeaderButton(b);
  Str255 text;
  CopyAppString(kTitleText, text);
  TextFace(bold);
  // The title starts 10 pixels right of the settings button.
  MoveTo(int16_t(GetSongListButtonRect(kSongListSettingsButton).right + 10), kHeaderBaseline);
  DrawPString(text);
  TextFace(normal);
  Rect column = GetSongListTimeHeaderRect();
  // An empty header rect means no time column, so no heading is drawn.
  if (column.right > column.left) {
    // The heading follows the time mode: the item at kFirstTimeModeText plus the mode.
    CopyAppString(int16_t(kFirstTimeModeText + gSongListSettings.timeMode), text);
    MoveTo(column.left, kColumnBaseline);
    DrawPString(text);
  }
  if (!(gSongListSettings.flags & kSongListShowTotal)) return;
  Str255 total;
  CopyAppString(kTotalText, text);
  FormatSongListTime(SumSongListTimes(), total);
  // Appends a space by bumping the length byte before the formatted total is concatenated.
  text[++text[0]] = ' ';
  PLstrcat(text, total);
  int16_t right = int16_t(port.right - 19);
  // The total is right-aligned 19 pixels from the port's edge, and left out entirely when it would
  // reach the settings button.
  if (right - MeasurePString(text) < GetSongListButtonRect(kSongListSettingsButton).right) return;
  MoveTo(int16_t(right - MeasurePString(text)), kHeaderBaseline);
  DrawPString(text);
}

// Declared here because DrawRowTime uses it before its definition.
uint32_t SongListElapsedTime();

// A song's duration at the right of its row; in the remaining-time mode the current song's
// row counts down from the song position.
void DrawRowTime(const uint8_t* song, int16_t baseline, const RowLayout& layout) {
  // Nothing is drawn for an empty slot or when the time column has no width, which leaves timeLeft
  // at the list's right.
  if (!song || layout.timeLeft >= layout.list.right) return;
  Str255 text;
  uint32_t time = ReadU32BE(song + kSongDuration);
  // Unknown durations are not counted down; the min keeps the subtraction from wrapping, so past
  // the song's end the row shows 0.
  if (song == gCurrentSong && gSongListSettings.timeMode == kSongListRemaining && time < kUnknownSongDuration)
    time -= std::min(time, SongListElapsedTime());
  FormatSongListTime(time, text);
  MoveTo(int16_t(layout.list.right - kRowInset - MeasurePString(text)), baseline);
  DrawPString(text);
}

// The slot's number and ") ".
void SlotLabel(int32_t slot, Str255 label) {
  Str255 digits;
  NumToString(slot + 1, digits);
  // Copies the digits with their length byte, then appends two characters by bumping the length.
  std::memcpy(label, digits, size_t(digits[0]) + 1);
  label[++label[0]] = ')';
  label[++label[0]] = ' ';
}

// The current song's time from its start to the song position, in subframes.
uint32_t SongListElapsedTime() {
  const uint32_t position = GetPanePlayPosition();
  // Positions at or below tick 1, or beyond the int32 range, count as no elapsed time.
  if (!gCurrentSong || position <= 1 || position > 0x7fffffffu) return 0;
  const uint32_t elapsed = TickToTimeFrom(1, int32_t(position));
  TickToTime(1);
  return elapsed;
}

void DrawSlotRow(int32_t slot, int16_t top, const RowLayout& layout) {
  Handle handle = GetSongHandleAt(slot);
  const uint8_t* song = handle ? reinterpret_cast<const uint8_t*>(*handle) : nullptr;
  // The last row is cut at the list's bottom.
  int16_t bottom = int16_t(std::min<int32_t>(top + layout.height, layout.list.bottom));
  SetRectFields(&gScratchRect, layout.list.left, top, layout.list.right, bottom);
  ClipToScratchRect();
  // Selected songs take the system highlight colour as background, which the erase then fills the
  // row with.
  if (song && (song[kSongOptions] & kSongOptionListSelected)) {
    RGBColor highlight;
    LMGetHiliteRGB(&highlight);
    RGBBackColor(&highlight);
  }
  EraseScratchRect();
  // The current song's row is bold; TextFace and BackColor are reset at the end so the next row
  // starts plain on white.
  TextFace(slot == gCurrentSongIndex ? bold : normal);
  Str255 text;
  SlotLabel(slot, text);
  MoveTo(int16_t(layout.list.left + kRowInset), int16_t(top + layout.baseline));
  DrawPString(text);
  GetSongListName(song, text);
  // The name is cut with an ellipsis at its end to fit between the name column and the time
  // column, less the inset.
  TruncateString(int16_t(layout.timeLeft - layout.nameLeft - kRowInset), text, smTruncEnd);
  MoveTo(layout.nameLeft, int16_t(top + layout.baseline));
  DrawPString(text);
  DrawRowTime(song, int16_t(top + layout.baseline), layout);
  TextFace(normal);
  BackColor(whiteColor);
}

RowLayout MakeRowLayout(const Rect& list) {
  // timeLeft starts at list.right and then moves left by the time column's width; a zero width
  // leaves no time column.
  RowLayout layout{list, std::max<int16_t>(gSongListRowHeight, 1), 0, 0, list.right};
  layout.timeLeft = int16_t(layout.list.right - GetSongListTimeColumnWidth());
  FontInfo info;
  GetLineMetrics(&info);
  // The baseline centres the font's ascent and descent in the row: height 20, ascent 12, descent 3
  // gives (20+12-3)/2 = 14.
  layout.baseline = int16_t((layout.height + info.ascent - info.descent) / 2);
  // The name column begins after the widest slot label, so names line up for slot numbers up to
  // three digits.
  layout.nameLeft = int16_t(layout.list.left + kRowInset + MeasurePString(kWidestLabel));
  return layout;
}

}  // namespace

void GetSongListName(const uint8_t* song, Str255 name) {
  if (!song) {
    std::memcpy(name, GetAppString(kEmptySlotText), sizeof(Str255));
    return;
  }
  const uint8_t* stored = song + kSongName;
  // Names stored longer than 31 characters are cut to 31; the stored name is read as a Pascal
  // string in the song's data.
  name[0] = std::min<uint8_t>(stored[0], 31);
  std::memcpy(name + 1, stored + 1, name[0]);
}

void DrawSongListWindow() {
  AppWindow* w = GetWindowForKind(kSongListKind);
  if (!GetAppWindowRef(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  BackColor(whiteColor);
  RestoreDefaultTextFont();
  ForeColor(blackColor);
  DrawHeader(gScratchRect);
  // Rows use the content rect below the header; a window too short for any row skips them.
  gScratchRect.top = int16_t(gScratchRect.top + kSongListTop);
  if (gScratchRect.bottom > gScratchRect.top) {
    const RowLayout layout = MakeRowLayout(gScratchRect);
    EraseScratchRect();
    int32_t rows = CountSongListSlots();
    // Drawing starts at the scroll slot and stops at the first row whose top lies at or below the
    // list's bottom.
    for (int32_t slot = GetSongListScroll(); slot < rows; ++slot) {
      int32_t top = GetSongListRowTop(slot);
      if (top >= layout.list.bottom) break;
      DrawSlotRow(slot, int16_t(top), layout);
    }
    // Clipping returns to the port's bounds after the per-row clips.
    ClipToPortBounds();
  }
  if (saved) SetPort(saved);
}

bool RedrawCurrentSongListRow() {
  AppWindow* w = GetWindowForKind(kSongListKind);
  // A current song scrolled above the list has no visible row, so nothing is drawn.
  if (!GetAppWindowRef(w) || !IsAppWindowVisible(w) || gCurrentSongIndex < GetSongListScroll()) return false;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  RestoreDefaultTextFont();
  ForeColor(blackColor);
  Rect list = gScratchRect;
  list.top = int16_t(list.top + kSongListTop);
  const int32_t top = GetSongListRowTop(gCurrentSongIndex);
  // The row is drawn only when the list has room and the row starts above the list's bottom.
  const bool shown = list.bottom > list.top && top < list.bottom;
  if (shown) DrawSlotRow(gCurrentSongIndex, int16_t(top), MakeRowLayout(list));
  ClipToPortBounds();
  if (saved) SetPort(saved);
  return shown;
}

bool UpdateSecondDisplays(uint32_t now) {
  static uint32_t refreshed = 0;
  // The static holds the last refresh time; the unsigned subtraction keeps the comparison right
  // when now wraps around.
  if (now - refreshed <= kSecondDisplayTicks) return false;
  // Only the remaining-time mode and the total change as the song plays, so other settings need no
  // redraw.
  if (gSongListSettings.timeMode != kSongListRemaining && !(gSongListSettings.flags & kSongListShowTotal)) return false;
  if (!GetAppWindowRef(GetWindowForKind(kSongListKind))) return false;
  // refreshed is set before the redraw, so a row that is not shown still waits the full interval
  // before the next try.
  refreshed = now;
  return RedrawCurrentSongListRow();
}
