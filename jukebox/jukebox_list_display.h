// The jukebox window's list and time display: the table drawn inside item 8 (a header band of
// buttons, then one row per shown entry in play order, marks, the playing row, disabled
// entries in italic), its columns and their widths, the scroll bar and the row-of-count text,
// and the texts of the time display. Main thread, with the jukebox dialog as the port.
#pragma once

#include <cstdint>

#include "media/jukebox/jukebox_time_text.h"
#include "platform/controls/controls.h"
#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

constexpr int32_t kJukeboxColumnCount = 12;  // columns 0..10 and the filler 11
constexpr int16_t kJukeboxHeaderHeight = 18;

struct JukeboxListFont {
  int16_t font = 0;
  int16_t size = 0;
  int16_t style = 0;
};

// Widths of columns 0..10 (0 hides a column) and a twelfth word kept with them.
extern int32_t gJukeboxColumnWidths[kJukeboxColumnCount];
extern const int32_t kDefaultJukeboxColumnWidths[kJukeboxColumnCount];
extern JukeboxListFont gJukeboxListFont;
extern FontInfo gJukeboxLineMetrics;
// List text, list background, highlight text, highlight background (packed 0xRRGGBB, all
// zero: not chosen).
extern uint32_t gJukeboxColors[4];
extern int32_t gJukeboxLastScroll;
extern int32_t gJukeboxTimeValue;

void DrawJukeboxList();
// The whole list drawn anew: the columns laid out, the header buttons, the scroll bar, the rows.
void RedrawJukeboxListAll();
void DrawJukeboxRow(int32_t row, int16_t left, int16_t right);
// A cell's text in its column of a row: from the column's left edge, width wide but not past
// the row's right edge, 6 pixels less when right-aligned; cut with an ellipsis to fit.
void DrawJukeboxCell(ConstStr255Param text, int32_t column, const Rect& row, bool rightAligned, int16_t baselineOffset,
                     int32_t width);
// The same, nothing for a hidden column (width 0) or an empty text.
void DrawJukeboxColumn(ConstStr255Param text, int32_t column, const Rect& row, bool rightAligned,
                       int16_t baselineOffset, int32_t width);
// The list's font: its own (from its settings file) or, without one, the program's list font;
// the size held to 9..16.
void GetJukeboxDrawnFont(int16_t* font, int16_t* size, int16_t* face);
void ApplyJukeboxListFont();
void SetJukeboxListColors();
int16_t GetJukeboxRowHeight();
// The rows' area: item 8 below its header band.
Rect GetJukeboxListRect();
int32_t GetJukeboxVisibleRows();
// The rectangle of a row; true when it lies wholly inside the list.
bool GetJukeboxRowRect(int32_t row, Rect* rect);
// The row under a point of the list; -1 below the last row.
int32_t FindJukeboxRowAt(Point where);
// The column (0..10) under a point, -1 none.
int32_t FindJukeboxColumnAt(Point where);
// Left edge of a column in the window.
int16_t JukeboxColumnLeft(int32_t column);

// Places the header buttons and the dividers after the widths changed.
void LayoutJukeboxColumns();
// Only the sort column's header button shows as chosen.
void SetJukeboxSortButtons();
// 0, a column 1..11 whose left divider is under the point, or 12 for a click with Control.
int32_t FindJukeboxColumnDivider(Point where, uint16_t modifiers);
// The cursor over a point of the list: the contextual-menu arrow with Control, the left-right
// resize cursor over a divider, else the arrow (theme cursor codes).
int16_t GetJukeboxHeaderCursor(Point where, uint16_t modifiers);
// Drags the divider of column c; the column before it takes the change, and the last shown
// column from c on ends at the list's right edge.
void ResizeJukeboxColumn(int32_t column);
// The last shown column (width above 0) among column..10 into *last; false when none.
bool FindLastVisibleColumn(int32_t column, int32_t* last);
// A press in the list tested against the column dividers: on a divider (1..11) the column is
// resized. The divider found (0 none, 12 a click with Control), as FindJukeboxColumnDivider.
int32_t ClickJukeboxHeader(Point where, uint16_t modifiers);

// "n of count" for row n - 1 (0 of 0 for an empty list).
void FormatJukeboxRowOfCount(int32_t row, int32_t count, Str255 text);
// What the controller's display shows of the jukebox: 0 the title of the row, 1 its place in
// the list, 2 the time display's text.
void GetJukeboxInfoText(int32_t what, int32_t row, Str255 text);
void UpdateJukeboxScrollBar(int32_t row, int32_t count);
void ScrollJukeboxToRow(int32_t row, bool center);
// The scroll bar moved to a value: the list follows.
void FollowJukeboxScrollBar();
// The scroll bar's action: the arrows move the list one row, the page areas a page, the thumb
// moves it itself. A change of exactly one row copies the rows' pixels and draws only the row
// that comes in (ScrollJukeboxListByRow, to scroll value row); any other change redraws.
void JukeboxScrollAction(ControlRef bar, ControlPartCode part);
void ScrollJukeboxListByRow(int32_t delta, int32_t row);
// The position slider's action while its thumb is dragged: the time at that place shown.
void HandleJukeboxSliderEvent(ControlRef slider, ControlPartCode part);

// The time display's text for its mode; the value it stands for.
int32_t GetJukeboxTimeText(int32_t value, Str255 text);
// Shows the time when it changed from last; the value shown.
int32_t UpdateJukeboxTimeDisplay(int32_t last);
void ShowJukeboxSeekTime(int32_t percent);
// Text of a cell of the list (the row number without marker).
void GetJukeboxCellText(int32_t row, int32_t column, Str255 text);
// A date (seconds since 1904) as a short date text; empty for 0.
void FormatJukeboxDate(uint32_t seconds, Str255 text);
// A byte count as a short text ("812 K", "4.2 MB").
void FormatJukeboxByteSize(uint32_t bytes, Str255 text);
