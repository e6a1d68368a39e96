/*
 * Draws the jukebox list and keeps its scroll bar, count, header buttons, column dividers and time
 * display in step with the rows and column widths. DrawJukeboxList and ScrollJukeboxListByRow set
 * the list's clip, font and colours through ListDrawing and restore them after; each row takes its
 * cells' text from GetJukeboxCellText and their positions from JukeboxColumnLeft, which sums
 * gJukeboxColumnWidths. The scroll bar's value is the first row shown and gJukeboxLastScroll the
 * value last drawn: a one-row change scrolls the pixels and draws the incoming row, a larger one
 * redraws the whole list. ResizeJukeboxColumn follows a width change with LayoutJukeboxColumns,
 * which moves the header buttons and divider items to match.
 */
#include "jukebox/jukebox_list_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "jukebox/jukebox_window_items.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "media/jukebox/jukebox_time_text.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/gray_outline_drag.h"
#include "toolkit/windows/window_appearance.h"
#include "base/busy_cursor.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/appearance.h"
#include "toolkit/drawing/track_text.h"

// Columns 0 to 10 are the data columns in pixels, 0 hiding a column; entry 11 is the room left for
// the options button, recomputed by LayoutJukeboxColumns. With these defaults Artist starts 28 +
// 148 = 176 pixels from the list's left.
int32_t gJukeboxColumnWidths[kJukeboxColumnCount] = {28, 148, 120, 36, 120, 0, 0, 0, 0, 0, 0, 12};
const int32_t kDefaultJukeboxColumnWidths[kJukeboxColumnCount] = {28, 148, 120, 36, 120, 0, 0, 0, 0, 0, 0, 12};
JukeboxListFont gJukeboxListFont;
// Ascent 9, descent 3, widest 8, leading 2, so rows are 9 + 3 + 2 = 14 pixels until other metrics
// are set.
FontInfo gJukeboxLineMetrics{9, 3, 8, 2};
// Packed 0xRRGGBB colours: 0 and 1 are the text and background of plain rows, 2 and 3 those of
// highlighted rows; a pair that is all 0 is filled in by SetJukeboxListColors.
uint32_t gJukeboxColors[4] = {0, 0, 0, 0};
// The scroll value the list was last drawn at, compared with the bar's value to choose between a
// one-row scroll, a full redraw or nothing.
int32_t gJukeboxLastScroll = 0;
int32_t gJukeboxTimeValue = 61;

namespace {

constexpr int16_t kTextsList = 158;
constexpr int16_t kCellRightInset = 6;
constexpr int16_t kDividerWidth = 4;
constexpr int16_t kDividerGrip = 5;  // a press up to this far left of a column's edge takes its divider
// Classic dates count seconds from 1904; this many lie between that start and 1970's.
constexpr uint32_t kSecondsFrom1904To1970 = 2082844800u;
constexpr uint16_t kHighlightPlayingRow = 0x40;
constexpr uint16_t kClassicText = 0x400;
// The list's colours until the user chooses some: entries of the program colour table.
constexpr int16_t kListTextColour = 16;
constexpr int16_t kListBackgroundColour = 63;
constexpr int16_t kPlayMarkerBitmap = 143;
constexpr int16_t kResizeColumnCursor = 507;
constexpr int16_t kPlayMarkerHeight = 9;
constexpr RGBColor kPlayMarkerColour{0, 0x8000, 0};

// Right-aligned columns: the number, the duration, the year, the size and the bit rate.
bool IsRightAligned(int32_t column) { return column == 0 || column == 3 || column == 7 || column == 8 || column == 9; }

// Each 8-bit channel becomes 16 bits by times 257, so 0xFF gives 0xFFFF and 0x80 gives 0x8080;
// Pack keeps only the high byte, so a packed value survives a round trip.
RGBColor Unpack(uint32_t packed) {
  return RGBColor{uint16_t(((packed >> 16) & 0xFF) * 257), uint16_t(((packed >> 8) & 0xFF) * 257),
                  uint16_t((packed & 0xFF) * 257)};
}

uint32_t Pack(const RGBColor& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

// The main screen's pixel depth for the theme colour calls; 32 when no device or pixel map is
// found.
int16_t ScreenDepth() {
  GDHandle device = GetMainDevice();
  return device && *device && (*device)->gdPMap && *(*device)->gdPMap ? (*(*device)->gdPMap)->pixelSize : 32;
}

void AppendText(Str255 text, const char* more) {
  size_t n = std::min<size_t>(std::strlen(more), size_t(255 - text[0]));
  std::memcpy(text + 1 + text[0], more, n);
  text[0] = uint8_t(text[0] + n);
}

void SetText(Str255 text, const char* value) {
  text[0] = 0;
  AppendText(text, value);
}

// The days since 1970 as a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int32_t* year, int32_t* month, int32_t* day) {
  // Shifts day 0 to 1 March of year 0, putting leap days at the end of each 400-year era; days 0
  // traces to era 4, day of era 135080, year of era 369, day of year 306 and month index 10,
  // giving 1 January 1970.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *day = int32_t(doy - (153 * mp + 2) / 5 + 1);
  *month = int32_t(mp < 10 ? mp + 3 : mp - 9);
  *year = int32_t(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

void DrawCellText(ConstStr255Param text, const Rect& cell, bool right, int16_t baselineOffset) {
  if (text[0] == 0 || cell.right <= cell.left) return;
  // Classic drawing truncates with an ellipsis to the cell's width and, right-aligned, starts at
  // right minus the text's width but never left of the cell; the baseline sits descent plus
  // leading above the cell's bottom.
  if (gDrawPrefs & kClassicText) {
    Str255 shown;
    TruncatePStringToWidth(text, shown, int16_t(cell.right - cell.left), kTruncateWithEllipsis);
    int16_t width = StringWidth(shown);
    int16_t x = right ? int16_t(std::max<int>(cell.left, cell.right - width)) : cell.left;
    MoveTo(x, int16_t(cell.bottom - baselineOffset));
    DrawString(shown);
    return;
  }
  Rect box = cell;
  // Theme text moves down a pixel in fonts with an ascent over 14.
  if (gJukeboxLineMetrics.ascent > 14) ++box.top;
  DrawThemeTextInRect(&box, text, true, right ? 1 : 0, kProgramThemeFont, kThemeStateActive);
}

void DrawPlayMarker(const Rect& row, int16_t x) {
  // Centred in the row: a 14-pixel row and the 9-pixel marker give a top 2 pixels down. The
  // foreground colour is restored after, so the cells drawn later keep their text colour.
  int16_t top = int16_t(row.top + (GetJukeboxRowHeight() - kPlayMarkerHeight) / 2);
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(&kPlayMarkerColour);
  DrawBitmapResource(nullptr, x, top, 0, kPlayMarkerBitmap);
  RGBForeColor(&saved);
}

int32_t ScrollValue() {
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  return bar ? GetControl32BitValue(bar) : 0;
}

}  // namespace

// The list's own font and size when set, else the program's defaults; the size is held to 9
// through 16, so 24 is drawn at 16.
void GetJukeboxDrawnFont(int16_t* font, int16_t* size, int16_t* face) {
  *font = gJukeboxListFont.font ? gJukeboxListFont.font : gDefaultFontId;
  *size = std::clamp<int16_t>(gJukeboxListFont.size > 0 ? gJukeboxListFont.size : gDefaultFontSize, 9, 16);
  *face = gJukeboxListFont.style;
}

void ApplyJukeboxListFont() {
  int16_t font = 0, size = 0, face = 0;
  GetJukeboxDrawnFont(&font, &size, &face);
  TextFont(font);
  TextSize(size);
  TextFace(StyleParameter(face));
}

void SetJukeboxListColors() {
  // Each pair is filled once, plain rows from the program's style colours and highlighted rows
  // from the theme's focus highlight and selected menu text; only the plain pair is then made
  // current.
  if (gJukeboxColors[0] == 0 && gJukeboxColors[1] == 0) {
    RGBColor text{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
    GetStyleColour(kListBackgroundColour, &back);
    GetStyleColour(kListTextColour, &text);
    gJukeboxColors[0] = Pack(text);
    gJukeboxColors[1] = Pack(back);
  }
  if (gJukeboxColors[2] == 0 && gJukeboxColors[3] == 0) {
    RGBColor text{0xFFFF, 0xFFFF, 0xFFFF}, back{0x3838, 0x7575, 0xD7D7};
    int16_t depth = ScreenDepth();
    GetThemeBrushAsColor(kThemeBrushFocusHighlight, depth, true, &back);
    GetThemeTextColor(kThemeTextColorMenuItemSelected, depth, true, &text);
    gJukeboxColors[2] = Pack(text);
    gJukeboxColors[3] = Pack(back);
  }
  RGBColor text = Unpack(gJukeboxColors[0]);
  RGBColor back = Unpack(gJukeboxColors[1]);
  RGBForeColor(&text);
  RGBBackColor(&back);
}

// 12 pixels when the line metrics sum to 0 or less.
int16_t GetJukeboxRowHeight() {
  int16_t h = int16_t(gJukeboxLineMetrics.ascent + gJukeboxLineMetrics.descent + gJukeboxLineMetrics.leading);
  return h > 0 ? h : 12;
}

Rect GetJukeboxListRect() {
  Rect r = JukeboxItemRect(kJukeboxListItem);
  r.top = int16_t(r.top + kJukeboxHeaderHeight);
  return r;
}

// Whole rows only, at least 1: a 200-pixel list of 14-pixel rows shows 14.
int32_t GetJukeboxVisibleRows() {
  Rect r = GetJukeboxListRect();
  return std::max<int32_t>((r.bottom - r.top) / GetJukeboxRowHeight(), 1);
}

// The rectangle is set even for a row scrolled out of view; true only when it lies wholly inside
// the list.
bool GetJukeboxRowRect(int32_t row, Rect* rect) {
  Rect list = GetJukeboxListRect();
  int32_t top = list.top + (row - ScrollValue()) * GetJukeboxRowHeight();
  *rect = Rect{int16_t(top), list.left, int16_t(top + GetJukeboxRowHeight()), list.right};
  return rect->top >= list.top && rect->bottom <= list.bottom;
}

// -1 above the list or past the last row; a point below the list's bottom still maps to a row if
// one exists there.
int32_t FindJukeboxRowAt(Point where) {
  Rect list = GetJukeboxListRect();
  if (where.v < list.top) return -1;
  int32_t row = ScrollValue() + (where.v - list.top) / GetJukeboxRowHeight();
  return row < gJukeboxRowCount ? row : -1;
}

// The sum of the widths before the column, hidden ones adding 0, capped at 32000 to fit a
// coordinate; with the defaults column 3 starts 28 + 148 + 120 = 296 pixels in.
int16_t JukeboxColumnLeft(int32_t column) {
  int32_t x = JukeboxItemRect(kJukeboxListItem).left;
  for (int32_t c = 0; c < column && c < kJukeboxColumnCount; ++c) x += gJukeboxColumnWidths[c];
  return int16_t(std::min<int32_t>(x, 32000));
}

// Only shown data columns 0 to 10 are found; -1 when none holds the point.
int32_t FindJukeboxColumnAt(Point where) {
  for (int32_t c = 0; c <= 10; ++c) {
    if (gJukeboxColumnWidths[c] <= 0) continue;
    if (where.h >= JukeboxColumnLeft(c) && where.h < JukeboxColumnLeft(c) + gJukeboxColumnWidths[c]) return c;
  }
  return -1;
}

void FormatJukeboxDate(uint32_t seconds, Str255 text) {
  text[0] = 0;
  // Zero means no date and gives empty text.
  if (seconds == 0) return;
  int64_t days = (int64_t(seconds) - int64_t(kSecondsFrom1904To1970)) / 86400;
  int32_t y = 0, m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  SetText(text, buffer);
}

// 1023 gives "1023 bytes", 1536 gives (1536 + 512) / 1024 = "2 K", and 3145728 gives "3.0 MB".
void FormatJukeboxByteSize(uint32_t bytes, Str255 text) {
  char buffer[32];
  if (bytes < 1024) std::snprintf(buffer, sizeof buffer, "%u bytes", bytes);
  else if (bytes < 1024u * 1024u) std::snprintf(buffer, sizeof buffer, "%u K", (bytes + 512) / 1024);
  else std::snprintf(buffer, sizeof buffer, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
  SetText(text, buffer);
}

// Empty text for a missing entry and for a zero duration, year or bit rate; column 0 shows the
// 1-based row, not the entry.
void GetJukeboxCellText(int32_t row, int32_t column, Str255 text) {
  text[0] = 0;
  JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
  if (!e) return;
  char buffer[32];
  switch (column) {
    case 0: std::snprintf(buffer, sizeof buffer, "%d", row + 1); SetText(text, buffer); return;
    case 1: std::memcpy(text, e.Title(), size_t(e.Title()[0]) + 1); return;
    case 2: std::memcpy(text, e.Artist(), size_t(e.Artist()[0]) + 1); return;
    case 3:
      if (e.DurationSeconds() == 0) return;
      std::snprintf(buffer, sizeof buffer, "%u:%02u", e.Minutes(), e.Seconds());
      SetText(text, buffer);
      return;
    case 4: std::memcpy(text, e.Album(), size_t(e.Album()[0]) + 1); return;
    case 5: FormatJukeboxDate(e.Created(), text); return;
    case 6: FormatJukeboxDate(e.Modified(), text); return;
    case 7:
      if (e.Year() == 0) return;
      std::snprintf(buffer, sizeof buffer, "%d", e.Year());
      SetText(text, buffer);
      return;
    case 8: FormatJukeboxByteSize(e.Size(), text); return;
    case 9:
      if (e.BitRate() == 0) return;
      std::snprintf(buffer, sizeof buffer, "%uK", e.BitRate());
      SetText(text, buffer);
      return;
    case 10: {
      OSType f = e.Format();
      // The format's four bytes, high first, with any byte outside printable ASCII shown as '?'.
      char code[5] = {char(f >> 24), char(f >> 16), char(f >> 8), char(f), 0};
      for (char& c : code)
        if (c != 0 && (c < 32 || c > 126)) c = '?';
      text[0] = 4;
      std::memcpy(text + 1, code, 4);
      return;
    }
    default: return;
  }
}

void DrawJukeboxCell(ConstStr255Param text, int32_t column, const Rect& row, bool rightAligned, int16_t baselineOffset,
                     int32_t width) {
  Rect cell = row;
  cell.left = JukeboxColumnLeft(column);
  // Right-aligned text stops kCellRightInset pixels short of the column's edge, and no cell
  // reaches past the row.
  cell.right = int16_t(std::min<int32_t>(row.right, cell.left + width - (rightAligned ? kCellRightInset : 0)));
  DrawCellText(text, cell, rightAligned, baselineOffset);
}

void DrawJukeboxColumn(ConstStr255Param text, int32_t column, const Rect& row, bool rightAligned,
                       int16_t baselineOffset, int32_t width) {
  if (width <= 0 || text[0] == 0) return;
  DrawJukeboxCell(text, column, row, rightAligned, baselineOffset, width);
}

void DrawJukeboxRow(int32_t row, int16_t left, int16_t right) {
  Rect rowRect;
  GetJukeboxRowRect(row, &rowRect);
  rowRect.left = left;
  rowRect.right = right;
  JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
  if (!e) return;
  int16_t baseline = int16_t(gJukeboxLineMetrics.descent + gJukeboxLineMetrics.leading);
  // A row is highlighted when marked, or when it is the current row and the highlight-playing
  // preference is on.
  bool highlighted = ((gDrawPrefs & kHighlightPlayingRow) && row == gJukeboxCurrentRow) || (e.Flags() & kJukeboxMarked);
  if (highlighted) {
    RGBColor text = Unpack(gJukeboxColors[2]);
    RGBColor back = Unpack(gJukeboxColors[3]);
    RGBForeColor(&text);
    RGBBackColor(&back);
  }
  EraseRect(&rowRect);
  // Disabled entries are drawn in italics; the face goes back to the list's style at the end of
  // the row.
  if (e.Flags() & kJukeboxDisabled) TextFace(StyleParameter(italic));
  for (int32_t c = 0; c <= 10; ++c) {
    Str255 text;
    GetJukeboxCellText(row, c, text);
    DrawJukeboxColumn(text, c, rowRect, IsRightAligned(c), baseline, gJukeboxColumnWidths[c]);
  }
  // The play marker goes 2 pixels right of the number text's edge, only while the number column is
  // shown.
  if (gJukeboxColumnWidths[0] > 0 && row == gJukeboxCurrentRow) {
    int16_t numberRight = int16_t(std::min<int32_t>(right, JukeboxColumnLeft(0) + gJukeboxColumnWidths[0] - kCellRightInset));
    DrawPlayMarker(rowRect, int16_t(numberRight + 2));
  }
  // The plain colours are set again so the next row starts from them.
  if (highlighted) SetJukeboxListColors();
  TextFace(StyleParameter(gJukeboxListFont.style));
}

namespace {

// The list's drawing state: its clip, font, text mode and colours; restored when done.
struct ListDrawing {
  RgnHandle savedClip = NewRgn();
  Rect list = GetJukeboxListRect();
  ListDrawing() {
    SetJukeboxDialogPort();
    GetClip(savedClip);
    ClipRect(&list);
    ApplyJukeboxListFont();
    TextMode(srcOr);
    SetJukeboxListColors();
  }
  ~ListDrawing() {
    RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    SetClip(savedClip);
    DisposeRgn(savedClip);
    RestoreDefaultTextFont();
  }
};

// The rows from first to last (at most the last row) drawn.
void DrawJukeboxRows(int32_t first, int32_t last, const Rect& list) {
  // A range past the list's end draws only the rows that exist.
  last = std::min<int32_t>(last, gJukeboxRowCount - 1);
  for (int32_t row = std::max<int32_t>(first, 0); row <= last; ++row) DrawJukeboxRow(row, list.left, list.right);
}

}  // namespace

void DrawJukeboxList() {
  if (!JukeboxDialog()) return;
  {
    ListDrawing drawing;
    EraseRect(&drawing.list);
    if (gJukeboxList) {
      int32_t first = ScrollValue();
      // One row more than the whole visible rows is drawn, so a partly visible bottom row is
      // filled in; the clip keeps it inside the list.
      DrawJukeboxRows(first, first + GetJukeboxVisibleRows(), drawing.list);
    }
  }
  gJukeboxLastScroll = ScrollValue();
}

void RedrawJukeboxListAll() {
  DialogRef d = JukeboxDialog();
  if (!d) return;
  SetJukeboxDialogPort();
  LayoutJukeboxColumns();
  SetJukeboxSortButtons();
  Rect whole = JukeboxItemRect(kJukeboxListItem);
  InvalWindowRect(GetDialogWindow(d), &whole);  // the header buttons drawn again too
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  DrawJukeboxList();
}

void ScrollJukeboxListByRow(int32_t delta, int32_t row) {
  if (!JukeboxDialog()) return;
  {
    ListDrawing drawing;
    int16_t height = GetJukeboxRowHeight();
    // Moving the pixels one row height leaves one band to draw: for delta 1, new first row 5 and
    // 10 visible rows, rows 14 and 15 are drawn.
    ScrollRect(&drawing.list, 0, int16_t(-delta * height), nullptr);
    if (gJukeboxList) {
      int32_t visible = GetJukeboxVisibleRows();
      // Scrolled down, the rows at the bottom come in (the last whole one and the part below
      // it); scrolled up, the first row.
      if (delta > 0) DrawJukeboxRows(row + visible - 1, row + visible, drawing.list);
      else DrawJukeboxRows(row, row, drawing.list);
    }
  }
  gJukeboxLastScroll = row;
}

// Arrows move one row and page areas a visible page, the control keeping the value in range. A
// one-row change from what was last drawn scrolls the pixels, a larger one redraws the list, and
// none does nothing.
void JukeboxScrollAction(ControlRef bar, ControlPartCode part) {
  if (!bar) return;
  int32_t value = GetControl32BitValue(bar);
  int32_t visible = GetJukeboxVisibleRows();
  switch (part) {
    case kControlUpButtonPart: --value; break;
    case kControlDownButtonPart: ++value; break;
    case kControlPageUpPart: value -= visible; break;
    case kControlPageDownPart: value += visible; break;
    default: break;  // the thumb has moved the value itself
  }
  if (part != kControlIndicatorPart) SetControl32BitValue(bar, value);
  int32_t now = GetControl32BitValue(bar);
  if (now == gJukeboxLastScroll) return;
  if (now - gJukeboxLastScroll == 1 || now - gJukeboxLastScroll == -1) ScrollJukeboxListByRow(now - gJukeboxLastScroll, now);
  else DrawJukeboxList();
}

void HandleJukeboxSliderEvent(ControlRef slider, ControlPartCode part) {
  // While the position slider's thumb is dragged, the time display shows the time it points at.
  if (slider && part == kControlIndicatorPart) ShowJukeboxSeekTime(GetControl32BitValue(slider));
}

void LayoutJukeboxColumns() {
  Rect list = JukeboxItemRect(kJukeboxListItem);
  for (int32_t c = 0; c <= 10; ++c) {
    ControlRef button = JukeboxItemControl(int16_t(kJukeboxFirstHeaderItem + c));
    if (!button) continue;
    int16_t left = JukeboxColumnLeft(c);
    // The button ends where the next column's divider begins, so that a press there reaches
    // the list (the dialog gives a click to a control before the item under it).
    int32_t width = gJukeboxColumnWidths[c];
    // A column 5 pixels wide or less keeps its full width; Title at 148 gets a 143-pixel button.
    if (width > kDividerGrip) width -= kDividerGrip;
    int16_t right = int16_t(std::min<int32_t>(left + width, list.right));
    Rect r{list.top, left, int16_t(list.top + kJukeboxHeaderHeight - 2), right};
    SetControlBounds(button, &r);
    // Hidden when its column has width 0 or lies past the list's right.
    SetControlVisibility(button, gJukeboxColumnWidths[c] >= 1 && right > left, true);
  }
  if (ControlRef options = JukeboxItemControl(kJukeboxOptionsItem)) {
    int16_t left = JukeboxColumnLeft(11);
    // The options button keeps at least 24 pixels at the list's right, and column 11 takes
    // whatever the list has left.
    Rect r{list.top, std::min<int16_t>(left, int16_t(list.right - 24)), int16_t(list.top + kJukeboxHeaderHeight - 2),
           list.right};
    SetControlBounds(options, &r);
    gJukeboxColumnWidths[11] = std::max<int32_t>(list.right - left, 0);
  }
  for (int32_t c = 1; c <= 11; ++c) {
    int16_t x = JukeboxColumnLeft(c);
    // Divider items 1 to 11 start a pixel before the left edge of columns 1 to 11 and are 4 pixels
    // wide.
    SetJukeboxItemRect(int16_t(kJukeboxFirstDividerItem + c - 1),
                       Rect{list.top, int16_t(x - 1), list.bottom, int16_t(x - 1 + kDividerWidth)});
  }
  CheckJukeboxOptionsMenu();
}

void SetJukeboxSortButtons() {
  static const char* const kTitles[11] = {"#", "Title", "Artist", "Time", "Album", "Created",
                                          "Modified", "Year", "Size", "Bit Rate", "Format"};
  for (int32_t c = 0; c <= 10; ++c) {
    ControlRef button = JukeboxItemControl(int16_t(kJukeboxFirstHeaderItem + c));
    if (!button) continue;
    Str255 title;
    // The sort column's title gets a marker prefix; titles are set only when they change.
    SetText(title, c == gJukeboxSortColumn ? "\xA5 " : "");
    AppendText(title, kTitles[c]);
    SetControlTitleIfChanged(button, title);
  }
}

// 0 outside the list; with control held, 12 anywhere in it, which takes the contextual menu
// cursor. Dividers are found only within the header's height: with column c's edge at 176, divider
// c covers 171 to 175.
int32_t FindJukeboxColumnDivider(Point where, uint16_t modifiers) {
  Rect list = JukeboxItemRect(kJukeboxListItem);
  if (where.v < list.top || where.v > list.bottom || where.h < list.left || where.h > list.right) return 0;
  if (modifiers & controlKey) return 12;
  if (where.v > list.top + kJukeboxHeaderHeight) return 0;
  for (int32_t c = 1; c <= 11; ++c) {
    int16_t x = JukeboxColumnLeft(c);
    if (x - 1 > list.right) break;
    if (where.h >= x - kDividerGrip && where.h <= x - 1) return c;
  }
  return 0;
}

int16_t GetJukeboxHeaderCursor(Point where, uint16_t modifiers) {
  int32_t divider = FindJukeboxColumnDivider(where, modifiers);
  if (divider == 12) return kThemeContextualMenuArrowCursor;
  return divider >= 1 && divider <= 11 ? int16_t(kThemeResizeLeftRightCursor) : int16_t(kThemeArrowCursor);
}

void ResizeJukeboxColumn(int32_t column) {
  if (column < 1 || column > 11) return;
  SetCursorResource(kResizeColumnCursor);
  Point start;
  GetMouse(&start);
  Rect list = JukeboxItemRect(kJukeboxListItem);
  int16_t x = JukeboxColumnLeft(column);
  Rect divider{list.top, int16_t(x - 1), list.bottom, int16_t(x - 1 + kDividerWidth)};
  int32_t moved = DragGrayOutline(divider, start, list, list, 1);
  InitCursor();
  // The drag's result holds a status in its high 16 bits and the signed horizontal move in its low
  // 16; a cancelled drag or no move changes nothing.
  int32_t offset = int16_t(moved & 0xFFFF);
  if (int16_t(moved >> 16) == kOutlineDragCancelled || offset == 0) return;
  // The divider resizes the column on its left, never below 0; the last shown column from this
  // divider on is then made to end at the list's right.
  gJukeboxColumnWidths[column - 1] = std::max<int32_t>(gJukeboxColumnWidths[column - 1] + offset, 0);
  int32_t last = -1;
  if (FindLastVisibleColumn(column, &last))
    gJukeboxColumnWidths[last] = std::max<int32_t>(list.right - JukeboxColumnLeft(last), 0);
  LayoutJukeboxColumns();
  DrawJukeboxList();
}

// The highest shown column from column to 10; false, with last untouched, when none is shown.
bool FindLastVisibleColumn(int32_t column, int32_t* last) {
  bool found = false;
  for (int32_t c = std::max<int32_t>(column, 0); c <= 10; ++c)
    if (gJukeboxColumnWidths[c] > 0) {
      *last = c;
      found = true;
    }
  return found;
}

// The divider found comes back, 12 for a control-click and 0 for none; only 1 to 11 start a
// resize.
int32_t ClickJukeboxHeader(Point where, uint16_t modifiers) {
  int32_t divider = FindJukeboxColumnDivider(where, modifiers);
  if (divider >= 1 && divider <= 11) ResizeJukeboxColumn(divider);
  return divider;
}

void FormatJukeboxRowOfCount(int32_t row, int32_t count, Str255 text) {
  char buffer[32];
  // The row shows as 0 for an empty list; otherwise row 4 of 20 gives "5", the separator text and
  // "20".
  std::snprintf(buffer, sizeof buffer, "%d", count > 0 ? row + 1 : 0);
  SetText(text, buffer);
  Str255 of;
  GetIndString(of, kTextsList, 1);
  std::memcpy(text + 1 + text[0], of + 1, std::min<size_t>(of[0], size_t(255 - text[0])));
  text[0] = uint8_t(std::min<int>(255, text[0] + of[0]));
  std::snprintf(buffer, sizeof buffer, "%d", count);
  AppendText(text, buffer);
}

// 0 gives the title, 1 the position, 2 the time display, any other value empty text.
void GetJukeboxInfoText(int32_t what, int32_t row, Str255 text) {
  text[0] = 0;
  if (what == 0) GetJukeboxCellText(row, 1, text);
  else if (what == 1) FormatJukeboxRowOfCount(row, gJukeboxRowCount, text);
  else if (what == 2) GetJukeboxTimeText(-1, text);
}

void UpdateJukeboxScrollBar(int32_t row, int32_t count) {
  Str255 text;
  FormatJukeboxRowOfCount(row, count, text);
  SetJukeboxItemText(kJukeboxCountItem, text);
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  if (!bar) return;
  int32_t visible = GetJukeboxVisibleRows();
  // The maximum is the rows beyond one page, so 50 rows with 12 visible give 0 to 38, and the
  // value is clamped into that.
  SetControl32BitMaximum(bar, std::max<int32_t>(count - visible, 0));
  SetControlViewSize(bar, visible);
  SetControl32BitValue(bar, std::clamp<int32_t>(GetControl32BitValue(bar), 0, std::max<int32_t>(count - visible, 0)));
  if (count > 0) ActivateControl(bar);
  else DeactivateControl(bar);
  if (GetControlAction(bar) != JukeboxScrollAction) SetControlAction(bar, JukeboxScrollAction);
}

void ScrollJukeboxToRow(int32_t row, bool center) {
  UpdateJukeboxScrollBar(gJukeboxCurrentRow, gJukeboxRowCount);
  ControlRef bar = JukeboxItemControl(kJukeboxScrollBarItem);
  if (!bar || row < 0) return;
  int32_t visible = GetJukeboxVisibleRows();
  int32_t value = GetControl32BitValue(bar);
  // Centring row 30 in 10 visible rows gives 25, or count minus visible within half a page of the
  // end; otherwise the list scrolls only as far as brings the row to the top or bottom edge.
  if (center) {
    value = std::max<int32_t>(row - visible / 2, 0);
    if (row + visible / 2 >= gJukeboxRowCount) value = std::max<int32_t>(gJukeboxRowCount - visible, 0);
  } else if (row < value) {
    value = row;
  } else if (row >= value + visible) {
    value = row - visible + 1;
  }
  SetControl32BitValue(bar, value);
  // Redraws only when the value differs from the one last drawn.
  if (GetControl32BitValue(bar) != gJukeboxLastScroll) DrawJukeboxList();
}

void FollowJukeboxScrollBar() {
  if (ScrollValue() != gJukeboxLastScroll) DrawJukeboxList();
}

int32_t GetJukeboxTimeText(int32_t value, Str255 text) {
  text[0] = 0;
  // The result identifies what is shown: modes 1 to 3 add 100000, 200000 or 300000 to the whole
  // seconds, so under 100000 seconds a change of mode changes the number even when the seconds
  // match.
  bool playing = gJukebox.playState == kJukeboxPlaying;
  switch (gJukebox.timeMode) {
    case 0: {
      double s = GetJukeboxElapsedSeconds(playing);
      FormatJukeboxTime(s, text, nullptr, nullptr, false, false);
      return int32_t(s);
    }
    case 1: {
      float rate = GetJukeboxRate();
      // Played frames over the rate, plus, while playing, the difference between the elapsed
      // seconds read playing and not playing; 0 at a zero rate.
      double s = rate > 0.0f ? double(gJukebox.playedFrames) / rate + (playing ? GetJukeboxElapsedSeconds(true) -
                                                                                    GetJukeboxElapsedSeconds(false)
                                                                              : 0.0)
                             : 0.0;
      FormatJukeboxTime(s, text, nullptr, nullptr, true, false);
      return int32_t(s) + 100000;
    }
    case 2: {
      uint32_t total = value >= 0 ? uint32_t(value) : GetJukeboxListSeconds();
      FormatJukeboxTime(total, text, nullptr, nullptr, true, false);
      return int32_t(total) + 200000;
    }
    default: {
      double left = 0.0;
      int32_t counted = 0;
      // Sums from the current row, or row 0, to the end, stopping at the entry that brings the
      // total to the sleep time when one is set; half a second is added per counted entry, that
      // last one not among them, and the current entry's played part, at most its length, is taken
      // off.
      for (int32_t row = std::max<int32_t>(gJukeboxCurrentRow, 0); row < gJukeboxRowCount; ++row, ++counted) {
        JukeboxEntryView e = JukeboxEntryAt(GetJukeboxRowEntry(row));
        if (e) left += e.DurationSeconds();
        if (gJukeboxSleepSeconds != 0 && left >= gJukeboxSleepSeconds) break;
      }
      left += 0.5 * counted;
      left -= std::min<double>(GetJukeboxElapsedSeconds(playing), GetJukeboxEntrySeconds());
      // "SL " leads the text only when sleep-when-done is on and repeat is off.
      if ((gDrawPrefs & kJukeboxSleepWhenDone) && !(gDrawPrefs & kJukeboxRepeat)) AppendText(text, "SL ");
      left = std::max(left, 0.0);
      FormatJukeboxTime(left, text, nullptr, nullptr, true, true);
      // The seconds the text shows (rounded as it is), so that the display changes with it.
      return int32_t(left + 0.5) + 300000;
    }
  }
}

int32_t UpdateJukeboxTimeDisplay(int32_t last) {
  if (!JukeboxDialog()) return last;
  Str255 text;
  int32_t value = GetJukeboxTimeText(-1, text);
  // An unchanged value skips the redraw; the returned value is the one to pass as last next time.
  if (value == last) return last;
  SetJukeboxItemText(kJukeboxTimeItem, text);
  uint32_t duration = GetJukeboxEntrySeconds();
  if (ControlRef slider = JukeboxItemControl(kJukeboxPositionItem); slider && duration > 0) {
    double elapsed = GetJukeboxElapsedSeconds(gJukebox.playState == kJukeboxPlaying);
    // The slider shows percent played: 90 of 240 seconds is 37.5, rounded to 38.
    SetControl32BitValue(slider, std::clamp<int32_t>(int32_t(std::lround(100.0 * elapsed / duration)), 0, 100));
  }
  return value;
}

void ShowJukeboxSeekTime(int32_t percent) {
  Str255 text;
  text[0] = 0;
  // The percent of the current entry's length, rounded to a second: 50 of 240 seconds shows 120.
  FormatJukeboxTime(std::lround(double(percent) * GetJukeboxEntrySeconds() / 100.0), text, nullptr, nullptr, false,
                    true);
  SetJukeboxItemText(kJukeboxTimeItem, text);
}
