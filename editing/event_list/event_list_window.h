// The event list window (window kind 7): one row per listed event of the current track, with
// its header (the track line, the insert and filter buttons, the bar field and the column
// titles), drawing, scrolling by rows, the song-position marker that follows playback, the
// window's activation, and the choice of the track it shows. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "editing/event_list/event_list_rows.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"

// Where the header's parts and the rows lie, from the list font's line height.
struct EventListGeometry {
  int16_t lineHeight = 12;
  Rect trackBox{};      // the track line's clickable box
  Rect insertButton{};
  Rect filterButton{};
  Rect barField{};
  int16_t titleBaseline = 0;
  int16_t listTop = 0;
  int16_t listBottom = 0;  // the content's bottom (without a horizontal bar)
  int16_t listRight = 0;   // left of the vertical scroll bar
};
// Measures the columns in the list font (the widest digit for numbers, the widest note name,
// the widest kind label) into gEventListState; done again after font changes.
void LayOutEventListColumns();
// Lays the columns out when they never were or the program's time display (bars or time
// code) changed since.
void EnsureEventListColumns();
EventListGeometry GetEventListGeometry();
// Whole rows that fit in the list (at least 1).
int32_t CountVisibleEventListRows();
// The rectangle of visible row n across the list.
Rect GetEventListRowRect(int32_t row);
// The column under h (the first whose right edge lies beyond it), -1 right of the last.
int16_t FindEventListColumn(int16_t h);

// The current track's list, and the program base of its instrument's program numbers.
EventListSpan GetShownEventList();
int32_t GetEventListProgramBase();
// The listed row at the top of the window (from the scroll bar's value and scale), and the
// event it shows (the end record when past the last listed event).
int32_t GetEventListTopRow();
uint8_t* GetEventListTopEvent(const EventListSpan& span);
// The event shown in visible row n, null below the end record.
uint8_t* EventAtRow(int32_t row);
// Sets the scroll range for the current track's listed rows; keeps the scale.
void UpdateEventListScroller(AppWindow* w);

void DrawEventListWindow();
// One row of event (or of the end record) at visible row n, in the window's port.
void DrawEventListRowAt(const uint8_t* event, int32_t row);
void DrawEventListMarkerAt(int32_t row);
// Shared with the conductor list, which draws its rows in these columns: the row's cells in
// r (numbers right-aligned in their column, the colons of the time), with the selection
// mark; the song-position marker at a row's left; a header button, a frame with its centred
// title, dimmed unless active.
void DrawEventListRowCells(const EventListRowText& text, const Rect& r, bool selected);
void DrawListPlayMarker(const Rect& row);
void DrawEventListHeaderButton(const Rect& r, ConstStr255Param title, bool active);
// The time columns' titles on baseline: the position title, or in time code one per field.
void DrawEventListTimeTitles(int16_t baseline);
// The bar field: the bar of the top row's event (1 for a track without events).
void DrawEventListBarField();
void DrawEventListRows();
// Visible rows first .. first + count - 1 only (the rows above are walked, not drawn), with
// the divider beside them and the bar field.
void DrawEventListRowsFrom(int32_t first, int32_t count);
// Draws row n again (after an edit of its event).
void RedrawEventListRow(int32_t row);
// The scroll bar's part codes 20 line up, 21 line down, 22 page up, 23 page down, 129 thumb.
// A line moves the drawn rows' pixels and draws only the row it uncovers; a page or the
// thumb draws every row.
void ScrollEventList(int16_t part);
// The first listed event at or after tick becomes the top row.
void ScrollEventListToTime(uint32_t tick);
// The song-position marker moved to the row of the playing event (scrolling it into view
// unless a field is being edited); true when it moved. Run by the periodic window refresh.
bool FollowSongPositionInEventList();
void EraseEventListMarker();
void ActivateEventListWindow(AppWindow* w, bool active);
// A track number typed into the track box (0-based): it becomes current and alone selected.
void ChooseEventListTrack(int32_t track);
// Runs draw in the port of a list window (the event, conductor or marker list) in the list
// font, when the window is shown; the port is put back after.
template <typename Draw>
void DrawInListWindow(AppWindow* w, Draw draw) {
  if (!w || !GetAppWindowRef(w) || !IsAppWindowVisible(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  RestoreDefaultTextFont();
  draw();
  if (saved) SetPort(saved);
}

// The event list window's procedures: its click, activation, scroller, follow and keys.
void InstallEventListWindow();
