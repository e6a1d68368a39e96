#include <algorithm>
#include <cstdlib>

#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editors/follow/play_cursor.h"
#include "editors/note_moves/follow_hold.h"
#include "editors/toolbar/toolbar_fields.h"
#include "platform/controls/controls.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "song/instruments/instrument_record.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/window_scroll_bars.h"

namespace {


ControlRef ListScrollBar() {
  AppWindow* w = GetWindowForKind(kEventListKind);
  return w ? w->vScrollBar : nullptr;
}

int32_t Scale() { return gEventListState.scrollScale; }

// Past this many rows from the cached top row the list is counted from its start.
constexpr int32_t kMostRowsStepped = 4096;

// The top row, held within the list: the bar shows its step, the row itself is kept.
void SetExactTopRow(int32_t row) {
  EventListState& s = gEventListState;
  row = std::clamp<int32_t>(row, 0, s.lastTopRow);
  SetScrollBarRow(ListScrollBar(), Scale(), row);
  s.wantedTopRow = row;
}

void SetTopRow(int32_t row) {
  SetExactTopRow(row);
  gEventListState.rebuild = 1;
}

// The rows drawn again in the window's port.
void RedrawRows() {
  AppWindow* w = GetWindowForKind(kEventListKind);
  if (!IsAppWindowVisible(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  Rect list = GetEventListRowRect(0);
  list.bottom = GetEventListGeometry().listBottom;
  EraseRect(&list);
  DrawEventListRows();
  if (saved) SetPort(saved);
}

// A scroll by one row: the drawn rows move a line with their pixels and only the row they
// uncover is drawn (the first when the list moved down, the last when it moved up).
void ShiftRowsByOne(int32_t moved) {
  AppWindow* w = GetWindowForKind(kEventListKind);
  if (!IsAppWindowVisible(w)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  int32_t visible = CountVisibleEventListRows();
  Rect rows = GetEventListRowRect(0);
  rows.bottom = GetEventListRowRect(visible - 1).bottom;
  int16_t line = GetEventListGeometry().lineHeight;
  ScrollRect(&rows, 0, int16_t(moved > 0 ? -line : line), nullptr);
  DrawEventListRowsFrom(moved > 0 ? visible - 1 : 0, 1);
  if (saved) SetPort(saved);
}

// The event that plays next on the current track: the first at or after the song position.
uint8_t* PlayingEvent(const EventListSpan& span) { return FirstRecordAtOrAfter(span, GetPanePlayPosition()); }

}  // namespace

EventListSpan GetShownEventList() { return GetEventListSpan(GetCurrentTrackEventList()); }

int32_t GetEventListProgramBase() {
  const uint8_t* record = GetFieldInstrumentRecord();
  return record && TrackPlaysInstrument() && (record[kInstOptions] & kInstOptionProgramsFromOne) ? 1 : 0;
}

int32_t GetEventListTopRow() {
  ControlRef bar = ListScrollBar();
  if (!bar) return 0;
  const int32_t wanted = gEventListState.wantedTopRow;
  if (wanted >= 0 && ScrollBarValueForRow(Scale(), wanted) == GetControlValue(bar)) return wanted;
  return GetScrollBarRow(bar, Scale());
}

uint8_t* GetEventListTopEvent(const EventListSpan& span) {
  EventListState& s = gEventListState;
  const int32_t row = GetEventListTopRow();
  if (!span.first) return span.end;
  const uint32_t size = uint32_t(span.end - span.first);
  // The cached top row holds while the list, the track and the song are as they were; a
  // scroll by rows steps from it instead of counting from the list's start.
  bool kept = !s.rebuild && s.topRowTrack == uint32_t(gCurrentTrackNumber) && s.topRowListSize == size &&
              s.topRowEditCount == gSongEditCount && s.topRowOffset <= size;
  uint8_t* top = nullptr;
  if (kept && std::abs(row - s.topRowIndex) <= kMostRowsStepped)
    top = StepListedRows(span, span.first + s.topRowOffset, row - s.topRowIndex);
  if (!top) top = ListedEventAtRow(span, row);
  s.topRowOffset = uint32_t(top - span.first);
  s.topRowIndex = row;
  s.topRowListSize = size;
  s.topRowEditCount = gSongEditCount;
  s.topRowTrack = uint32_t(gCurrentTrackNumber);
  s.rebuild = 0;
  return top;
}

uint8_t* EventAtRow(int32_t row) {
  EventListSpan span = GetShownEventList();
  if (!span.first || row < 0) return nullptr;
  uint8_t* p = GetEventListTopEvent(span);
  while (p < span.end) {
    if (IsListedEvent(p) && row-- == 0) return p;
    p = NextListedRecord(span, p);
  }
  return row == 0 ? span.end : nullptr;
}

void UpdateEventListScroller(AppWindow* w) {
  if (!w || !w->vScrollBar) return;
  int32_t rows = CountListedEvents(GetShownEventList()) + 1;  // and the end row
  int32_t visible = std::min<int32_t>(CountVisibleEventListRows(), 32767);
  EventListState& s = gEventListState;
  s.scrollScale = SetEventListScrollRange(w->vScrollBar, rows, int16_t(visible));
  s.lastTopRow = std::max(0, rows - visible);
  if (s.wantedTopRow > s.lastTopRow) SetExactTopRow(s.lastTopRow);
}

void ScrollEventList(int16_t part) {
  // A line is one row at any scale: the bar shows the step of the row kept.
  static constexpr ListScrollProcs kProcs{GetEventListTopRow, EraseEventListMarker, SetExactTopRow, ShiftRowsByOne, RedrawRows};
  if (ListScrollBar()) ScrollListByPart(part, 1, CountVisibleEventListRows(), kProcs);
}

void ScrollEventListToTime(uint32_t tick) {
  EventListSpan span = GetShownEventList();
  if (!span.first) return;
  SetTopRow(CountListedBefore(span, FirstRecordAtOrAfter(span, tick)));
  RedrawRows();
}

void EraseEventListMarker() {
  int32_t row = gEventListState.playMarkerRow;
  gEventListState.playMarkerRow = -1;
  if (row >= 0) RedrawEventListRow(row);
}

bool FollowSongPositionInEventList() {
  EventListSpan span = GetShownEventList();
  if (!span.first) return false;
  int32_t row = CountListedBefore(span, PlayingEvent(span));
  int32_t top = GetEventListTopRow(), visible = CountVisibleEventListRows();
  bool fieldHere = IsValueFieldIn(GetWindowPort(GetAppWindowRef(GetWindowForKind(kEventListKind)))) && !IsEventListBarFieldKept();
  bool editOpen = !EmptyRect(&gEventListState.editRect);
  if (!fieldHere && gFollowHold == 0 && (row < top || row >= top + visible) && !editOpen) {
    gEventListState.playMarkerRow = -1;
    SetTopRow(row);
    RedrawRows();
    top = GetEventListTopRow();
  }
  int32_t shown = row - top;
  if (shown < 0 || shown >= visible || shown == gEventListState.playMarkerRow) return false;
  EraseEventListMarker();
  gEventListState.playMarkerRow = shown;
  RedrawEventListRow(shown);
  return true;
}
