/*
 * Draws the event list window: measures the list font to lay out its columns, derives the header
 * and list geometry from those columns and the window bounds, and paints the track line, the
 * Insert and Filter buttons, the bar field, the column titles and the visible rows.
 * LayOutEventListColumns fills columnLeft and columnRight in gEventListState, which geometry, row
 * drawing and FindEventListColumn all read. Row drawing walks the shown span from its top event,
 * counting only listed events in rowCounter, and draws the span's end as a last row. Drawing entry
 * points focus the list window and give the caller's port back afterwards.
 */
#include <algorithm>
#include <cstring>

#include "base/app_state.h"
#include "base/app_strings.h"
#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editors/rulers/bar_ruler.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_sizing.h"

namespace {

// Items of the general texts ('STR#' 129, GetAppString n - 1).
constexpr int16_t kInsertButtonText = 16;
constexpr int16_t kFilterButtonText = 17;
constexpr int16_t kBarFieldText = 18;
// The selection mark and the song-position marker ('BYBM'), and the mark's width when its
// image is missing.
constexpr int16_t kSelectionMarkBitmap = 144;
constexpr int16_t kPlayMarkerBitmap = 143;
constexpr int16_t kMarkWidth = 7;
// Taken off the window's right edge so rows and the header stop short of the scroll bar.
constexpr int16_t kScrollBarWidth = 15;
// Measured by LayOutEventListColumns in the list font.
int16_t gBarLabelWidth = 20;
// Defaults used until LayOutEventListColumns first runs.
int16_t gDigitWidth = 7;
int16_t gColonWidth = 3;

// The text must start with its own length byte, as in "\001:", since the pointer is read as a
// Pascal string.
ConstStr255Param P(const char* text) { return reinterpret_cast<ConstStr255Param>(text); }

// Column widths are multiples of this, so any digit fits whatever the font's digit widths are.
int16_t WidestDigit() {
  int16_t widest = 0;
  for (char d = '0'; d <= '9'; ++d) {
    unsigned char s[2] = {1, uint8_t(d)};
    widest = std::max(widest, MeasurePString(s));
  }
  return widest;
}

// Measured over all 128 note numbers so the note column fits the widest name.
int16_t WidestNoteName() {
  int16_t widest = 0;
  Str255 name;
  for (int32_t n = 0; n < 128; ++n) widest = std::max(widest, MeasurePString(MakeNoteName(name, n, 0)));
  return widest;
}

// columnRight is the exclusive end that FindEventListColumn compares against.
void SetColumn(int16_t c, int16_t left, int16_t width) {
  gEventListState.columnLeft[c] = left;
  gEventListState.columnRight[c] = int16_t(left + width);
}

// text cut at its end to fit width (into buffer when cut).
const unsigned char* ClipToWidth(const unsigned char* text, int16_t width, Str31 buffer) {
  // Text that fits is returned as is; otherwise at most 31 characters are copied and characters
  // are dropped from the end until it fits, possibly down to nothing.
  if (MeasurePString(text) <= width) return text;
  std::memcpy(buffer, text, size_t(std::min<uint8_t>(text[0], 31)) + 1);
  while (buffer[0] > 0 && MeasurePString(buffer) > width) --buffer[0];
  return buffer;
}

// False when no list window is open; callers then draw nothing.
bool ListWindow(AppWindow** w) {
  *w = GetWindowForKind(kEventListKind);
  return GetAppWindowRef(*w) != nullptr;
}

void DrawTrackLine(const EventListGeometry& g) {
  Str255 text;
  std::memcpy(text, GetEventListText(kEventListTrackText), sizeof(Str255));
  Str255 number;
  NumToString(long(gCurrentTrackNumber) + 1, number);
  PLstrcat(text, number);
  MoveTo(5, int16_t(g.trackBox.bottom - 4));
  DrawPString(text);
  // The label and 1-based number are drawn even without a valid track; only the name needs one.
  if (!gCurrentTrack || !HasValidCurrentTrack()) return;
  GetTrackNameText(gCurrentTrack, text);
  MoveTo(84, int16_t(g.trackBox.bottom - 4));
  DrawPString(text);
}

void DrawColumnTitles(const EventListGeometry& g) {
  DrawEventListTimeTitles(g.titleBaseline);
  MoveTo(int16_t(gEventListState.columnLeft[kEventListKindColumn] + 4), g.titleBaseline);
  DrawPString(GetEventListText(kEventListKindTitle));
}

}  // namespace

// Bar mode shows one position title at the bar column; time-code mode titles each field, the hours
// title pulled 2 pixels left.
void DrawEventListTimeTitles(int16_t baseline) {
  if (!gEventListState.timeCode) {
    MoveTo(gEventListState.columnLeft[kEventListBarColumn], baseline);
    DrawPString(GetEventListText(kEventListPositionTitle));
    return;
  }
  for (int16_t k = 0; k < kTimeCodeFieldCount; ++k) {
    MoveTo(int16_t(gEventListState.columnLeft[kEventListHoursColumn + k] - (k == 0 ? 2 : 0)), baseline);
    DrawPString(GetEventListText(int16_t(kEventListHoursTitle + k)));
  }
}

// Inactive buttons are framed and titled in blue; the title is centred across the button, and the
// pen is black again afterwards.
void DrawEventListHeaderButton(const Rect& r, ConstStr255Param title, bool active) {
  EraseRect(&r);
  if (!active) ForeColor(blueColor);
  FrameRect(&r);
  int16_t width = MeasurePString(title);
  FontInfo info;
  GetLineMetrics(&info);
  MoveTo(int16_t((r.left + r.right - width) / 2), int16_t(r.bottom - info.descent - 2));
  DrawPString(title);
  ForeColor(blackColor);
}

// Shows the 1-based bar of the top shown event, or bar 1 for an empty span. An event at tick 0
// takes the track length as its tick, and the tick is clamped to INT32_MAX before conversion. If
// TickToBarBeatTick gives bar 4, the field shows 5, right-aligned 3 pixels inside the frame.
void DrawEventListBarField() {
  AppWindow* w = nullptr;
  if (!ListWindow(&w)) return;
  EventListGeometry g = GetEventListGeometry();
  EventListSpan span = GetShownEventList();
  int32_t bar = 1;
  if (span.first && span.first != span.end) {
    uint8_t* top = GetEventListTopEvent(span);
    uint32_t tick = SeqEventTime(top) == 0 ? GetTrackLength() : SeqEventTime(top);
    int32_t b = 0, beat = 0, inBeat = 0;
    TickToBarBeatTick(int32_t(std::min<uint32_t>(tick, INT32_MAX)), &b, &beat, &inBeat);
    bar = b + 1;
  }
  Rect box = g.barField;
  EraseRect(&box);
  FrameRect(&box);
  Str255 text;
  NumToString(bar, text);
  FontInfo info;
  GetLineMetrics(&info);
  MoveTo(int16_t(box.right - 3 - MeasurePString(text)), int16_t(box.bottom - info.descent - 2));
  DrawPString(text);
  // An open bar field shows what is typed (or the bar it went to), not the top row's bar.
  if (IsEventListBarFieldOpen()) RedrawValueField();
}

// Mark column at x 4, the mark bitmap's width plus 10. With digit 7, colon 3 and a 7-pixel mark:
// mark 4–21, bar 21–49, beat 52–66, tick 69–90. Time code gives hours through subframes 2 digits
// each, a colon width apart.
void LayOutEventListColumns() {
  RestoreDefaultTextFont();
  gDigitWidth = WidestDigit();
  gBarLabelWidth = MeasurePString(GetAppString(kBarFieldText));
  gColonWidth = MeasurePString(P("\001:"));
  int16_t digit = gDigitWidth, colon = gColonWidth;
  EventListState& s = gEventListState;
  Rect mark{0, 0, 0, kMarkWidth};
  GetBitmapResourceBounds(kSelectionMarkBitmap, &mark);
  SetColumn(kEventListMarkColumn, 4, int16_t(mark.right - mark.left + 10));
  s.timeCode = IsTimeCodeDisplay() ? 1 : 0;
  if (s.timeCode) {
    SetColumn(kEventListHoursColumn, s.columnRight[kEventListMarkColumn], int16_t(2 * digit));
    for (int16_t c = kEventListHoursColumn + 1; c <= kEventListSubframesColumn; ++c)
      SetColumn(c, int16_t(s.columnRight[c - 1] + colon), int16_t(2 * digit));
  } else {
    SetColumn(kEventListBarColumn, s.columnRight[kEventListMarkColumn], int16_t(4 * digit));
    SetColumn(kEventListBeatColumn, int16_t(s.columnRight[kEventListBarColumn] + colon), int16_t(2 * digit));
    SetColumn(kEventListTickColumn, int16_t(s.columnRight[kEventListBeatColumn] + colon), int16_t(3 * digit));
    // These two columns get no width in bar mode, sitting at the tick column's right edge.
    SetColumn(4, s.columnRight[kEventListTickColumn], 0);
    SetColumn(5, s.columnRight[kEventListTickColumn], 0);
  }
  SetColumn(kEventListKindColumn, int16_t(s.columnRight[kEventListSubframesColumn] + colon),
            int16_t(MeasurePString(GetEventListText(kEventListDataEventText)) + 8));
  // Channel, note, two 3-digit data columns and length, indexed by c minus the channel column, so
  // those five columns must be consecutive.
  const int16_t widths[] = {int16_t(2 * digit), int16_t(WidestNoteName() + 4), int16_t(3 * digit), int16_t(3 * digit),
                            int16_t(7 * digit)};
  for (int16_t c = kEventListChannelColumn; c <= kEventListLengthColumn; ++c)
    SetColumn(c, int16_t(s.columnRight[c - 1] + colon), widths[c - kEventListChannelColumn]);
  // Geometry is read only after the columns are set, because the filter button's position comes
  // from them.
  EventListGeometry g = GetEventListGeometry();
  // The wider of the filter button's right and the length column plus five digits, plus 16; it
  // also becomes the window width.
  s.idealWidth = int16_t(std::max<int32_t>(g.filterButton.right, s.columnRight[kEventListLengthColumn] + 5 * digit) + 16);
  gEventListWidth = s.idealWidth;
}

void EnsureEventListColumns() {
  // Runs on first use (idealWidth still 0) and whenever the time-code setting no longer matches
  // the laid-out columns.
  if (gEventListState.idealWidth == 0 || gEventListState.timeCode != (IsTimeCodeDisplay() ? 1 : 0)) LayOutEventListColumns();
}

// Without an open window a 400 by 400 port is assumed. With a 12-pixel line: buttons span 24–39,
// title baseline 53, list top 59. The filter button copies the insert button's width, starting at
// the Data3 column.
EventListGeometry GetEventListGeometry() {
  EventListGeometry g;
  g.lineHeight = std::max<int16_t>(GetDefaultFontLineHeight(), 8);
  const EventListState& s = gEventListState;
  AppWindow* w = GetWindowForKind(kEventListKind);
  Rect port{0, 0, 400, 400};
  if (GetAppWindowRef(w)) GetAppWindowBounds(w, &port);
  g.listRight = int16_t(port.right - kScrollBarWidth);
  g.trackBox = Rect{5, 44, int16_t(5 + g.lineHeight + 4), int16_t(std::min<int32_t>(g.listRight, s.idealWidth - 2))};
  int16_t buttonTop = int16_t(g.lineHeight + 12);
  int16_t buttonBottom = int16_t(buttonTop + g.lineHeight + 3);
  int16_t buttonWidth = int16_t(s.columnRight[kEventListData2Column] - s.columnLeft[kEventListChannelColumn]);
  g.insertButton = Rect{buttonTop, s.columnLeft[kEventListChannelColumn], buttonBottom, s.columnRight[kEventListData2Column]};
  g.filterButton = Rect{buttonTop, s.columnLeft[kEventListData3Column], buttonBottom,
                        int16_t(s.columnLeft[kEventListData3Column] + buttonWidth)};
  int16_t labelRight = int16_t(s.columnLeft[kEventListBarColumn] + gBarLabelWidth + 4);
  // Four digits plus 8 pixels wide, just right of the bar label.
  g.barField = Rect{buttonTop, labelRight, buttonBottom, int16_t(labelRight + 4 * gDigitWidth + 8)};
  g.titleBaseline = int16_t(buttonBottom + g.lineHeight + 2);
  g.listTop = int16_t(g.titleBaseline + 6);
  g.listBottom = port.bottom;
  return g;
}

// A partial row at the bottom is not counted, and the result is at least 1 even when the header
// fills the window. From 59 to 300 with 12-pixel lines gives 20.
int32_t CountVisibleEventListRows() {
  EventListGeometry g = GetEventListGeometry();
  return std::max<int32_t>((g.listBottom - g.listTop) / g.lineHeight, 1);
}

// Row n starts n line heights below listTop; the row is not checked against the visible count.
Rect GetEventListRowRect(int32_t row) {
  EventListGeometry g = GetEventListGeometry();
  int16_t top = int16_t(g.listTop + row * g.lineHeight);
  return Rect{top, 0, int16_t(top + g.lineHeight), g.listRight};
}

// The first column whose right edge passes h, so a click in the colon gap lands on the following
// column; -1 right of the last column.
int16_t FindEventListColumn(int16_t h) {
  for (int16_t c = 0; c < kEventListColumnCount; ++c)
    if (gEventListState.columnRight[c] > h) return c;
  return -1;
}

void DrawEventListRowAt(const uint8_t* event, int32_t row) {
  EventListRowText text;
  FormatEventListRow(event, GetTrackLength(), GetEventListProgramBase(), &text);
  Rect r = GetEventListRowRect(row);
  // The end record never shows the selection mark.
  DrawEventListRowCells(text, r, SeqEventKind(event) != kKindEnd && (event[kEventFlags] & kEventSelected));
  if (row == gEventListState.playMarkerRow) DrawEventListMarkerAt(row);
}

// Cells from the bar column on; empty cells and their colons are skipped. A cell starting with a
// digit, '-' or '.' is right-aligned in its column unless it spans into later columns, in which
// case it is clipped to the spanned width and left-aligned.
void DrawEventListRowCells(const EventListRowText& text, const Rect& r, bool selected) {
  EraseRect(&r);
  FontInfo info;
  GetLineMetrics(&info);
  int16_t baseline = int16_t(r.bottom - info.descent - 1);
  const EventListState& s = gEventListState;
  if (selected) DrawBitmapResourceInRow(kSelectionMarkBitmap, r, int16_t(s.columnLeft[kEventListMarkColumn] + 6));
  for (int16_t c = kEventListBarColumn; c < kEventListColumnCount; ++c) {
    const unsigned char* cell = text.cell[c];
    if (cell[0] == 0) continue;
    bool number = (cell[1] >= '0' && cell[1] <= '9') || cell[1] == '-' || cell[1] == '.';
    int16_t left = c == kEventListKindColumn ? int16_t(s.columnLeft[c] + 4) : s.columnLeft[c];
    int16_t right = s.columnRight[text.lastColumn[c]];
    bool spans = text.lastColumn[c] != c;
    Str31 clipped;
    if (spans) cell = ClipToWidth(cell, int16_t(right - left), clipped);
    int16_t width = MeasurePString(cell);
    MoveTo(number && !spans ? int16_t(right - width) : left, baseline);
    DrawPString(cell);
    // Colons sit in the gap before beat and tick, or before each time-code field after hours.
    bool colon = s.timeCode ? c > kEventListHoursColumn && c <= kEventListSubframesColumn
                            : c == kEventListBeatColumn || c == kEventListTickColumn;
    if (colon) {
      MoveTo(int16_t(s.columnLeft[c] - gColonWidth), baseline);
      DrawPString(P("\001:"));
    }
  }
}

void DrawEventListMarkerAt(int32_t row) { DrawListPlayMarker(GetEventListRowRect(row)); }

void DrawListPlayMarker(const Rect& row) { DrawBitmapResourceInRow(kPlayMarkerBitmap, row, 4); }

void DrawEventListRows() { DrawEventListRowsFrom(0, CountVisibleEventListRows()); }

// rowCounter counts only events IsListedEvent accepts, so rows before first are counted but not
// drawn. Once the walk passes the span's end, that end record is drawn as one last row and the
// walk stops.
void DrawEventListRowsFrom(int32_t first, int32_t count) {
  AppWindow* w = nullptr;
  if (!ListWindow(&w)) return;
  EventListSpan span = GetShownEventList();
  int32_t last = std::min(first + count, CountVisibleEventListRows());
  gEventListState.rowCounter = 0;
  if (span.first) {
    uint8_t* p = GetEventListTopEvent(span);
    while (gEventListState.rowCounter < last) {
      bool end = p >= span.end;
      if (end || IsListedEvent(p)) {
        if (gEventListState.rowCounter >= first) DrawEventListRowAt(end ? span.end : p, gEventListState.rowCounter);
        ++gEventListState.rowCounter;
      }
      if (end) break;
      p = NextListedRecord(span, p);
    }
  }
  EventListGeometry g = GetEventListGeometry();
  // A blue divider just left of the kind column, over the drawn rows only, reaching the list
  // bottom when the last visible row was drawn.
  int16_t x = int16_t(gEventListState.columnLeft[kEventListKindColumn] - 2);
  int16_t top = first == 0 ? g.listTop : GetEventListRowRect(first).top;
  int16_t bottom = last >= CountVisibleEventListRows() ? g.listBottom : GetEventListRowRect(last).top;
  ForeColor(blueColor);
  MoveTo(x, top);
  LineTo(x, bottom);
  ForeColor(blackColor);
  // Repainted here because it shows the top row's bar, which scrolling changes.
  DrawEventListBarField();
}

void RedrawEventListRow(int32_t row) {
  AppWindow* w = nullptr;
  // Rows outside the visible range are ignored.
  if (!ListWindow(&w) || row < 0 || row >= CountVisibleEventListRows()) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  DrawEventListRowsFrom(row, 1);  // the divider beside it too
  if (saved) SetPort(saved);
}

void DrawEventListWindow() {
  AppWindow* w = nullptr;
  if (!ListWindow(&w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  BackColor(whiteColor);
  ForeColor(blackColor);
  RestoreDefaultTextFont();
  // Columns must be current before geometry is read, since geometry takes its edges from them.
  EnsureEventListColumns();
  EventListGeometry g = GetEventListGeometry();
  Rect header{0, 0, g.listTop, g.listRight};
  EraseRect(&header);
  DrawTrackLine(g);
  // The buttons show as active only when this window is the front document window and gAppState[3]
  // is zero.
  bool active = GetFrontDocWindow() == GetAppWindowRef(w) && gAppState[3] == 0;
  DrawEventListHeaderButton(g.insertButton, GetAppString(kInsertButtonText), active);
  DrawEventListHeaderButton(g.filterButton, GetAppString(kFilterButtonText), active);
  MoveTo(gEventListState.columnLeft[kEventListBarColumn], int16_t(g.barField.bottom - 4));
  DrawPString(GetAppString(kBarFieldText));
  DrawColumnTitles(g);
  ForeColor(blueColor);
  MoveTo(0, int16_t(g.listTop - 2));
  LineTo(g.listRight, int16_t(g.listTop - 2));
  ForeColor(blackColor);
  Rect list{g.listTop, 0, g.listBottom, g.listRight};
  EraseRect(&list);
  DrawEventListRows();
  // Last, so an open number field is painted over the rows beneath it.
  RedrawValueField();
  if (saved) SetPort(saved);
}
