/*
 * Draws and runs the conductor list window: a header holding the song's initial meter, tempo and
 * key, above one row per listed conductor record laid out in the event list's shared columns.
 * GetConductorListGeometry rebuilds the whole layout from the window bounds and the font's line
 * height, and every drawing function and the click handler call it afresh. A click in the mark
 * column toggles record selection while the mouse is down. A click in a value cell opens an edit
 * copy of the record and the shell's number field; CommitField stores the value and ApplyOpenEdit
 * then writes the copy back and redraws. The file-scope open field, play-marker row and scroll
 * scale are shared by drawing, scrolling and song-position following. InstallConductorListWindow
 * hands the window kind's click, activation, scroller, follow and key hooks to these functions.
 */
#include "editing/conductor_list/conductor_list_window.h"

#include <algorithm>
#include <cstring>

#include "base/position_formats.h"
#include "editing/conductor_list/conductor_list_edit.h"
#include "editing/conductor_list/conductor_list_header.h"
#include "editing/conductor_list/conductor_list_rows.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editing/selection_spans.h"
#include "editing/transforms/note_value_fields.h"
#include "editors/follow/play_cursor.h"
#include "editors/follow/window_refresh.h"
#include "editors/key_command_hooks.h"
#include "editors/note_moves/follow_hold.h"
#include "platform/controls/control_types.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/clock/sequencer_clock.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/tempo_scaling.h"
#include "song/events/time_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/value_drag.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/window_activation.h"
#include "toolkit/windows/window_clicks.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/windows/window_sizing.h"

namespace {

// Taken off the window's right edge to give listRight, so the rows and the header never draw under
// the vertical scroll bar.
constexpr int16_t kScrollBarWidth = 15;
// The width of the arrows rect placed right of each header field except the last.
constexpr int16_t kArrowsWidth = 11;
// GetConductorListGeometry lays out the views from this one through kLastHeaderView and indexes
// its sample strings by view minus this value, so the samples array needs one entry per view in
// the range.
constexpr int16_t kFirstHeaderView = kConductorHeaderNumerator;
constexpr int16_t kLastHeaderView = kConductorHeaderMode;

// The edit-copy field the number field is editing, or kEventFieldNone; CommitField ignores commits
// while it is none.
int16_t gOpenField = kEventFieldNone;
// A visible-row index relative to the top row, not a record index, or -1 for no marker; any scroll
// or full redraw of the rows must reset it or erase it first.
int32_t gPlayMarkerRow = -1;

// A window of this kind that has no window ref counts as no window, so callers fall back: geometry
// then uses a 400 by 400 port and the scroll functions do nothing.
AppWindow* ListWindow() {
  AppWindow* w = GetWindowForKind(kConductorListKind);
  return GetAppWindowRef(w) ? w : nullptr;
}

bool IsEditOpen() { return gConductorListEdit.open; }

ControlRef ScrollBar() {
  AppWindow* w = ListWindow();
  return w ? w->vScrollBar : nullptr;
}

// UpdateConductorListScroller sets this from the record count; the top row and the line-scroll
// step both read it, so it must be refreshed whenever the count of rows changes.
int32_t gScrollScale = 1;  // rows per scroll-bar step

int32_t Scale() { return gScrollScale; }

// The shared columns, laid out once in the list font.
void EnsureColumns() {
  EnsureEventListColumns();
}

// Every drawing helper reaches the list window's port through DrawInListWindow rather than drawing
// into whatever port is current.
template <typename Draw>
void RedrawInPort(Draw draw) { DrawInListWindow(ListWindow(), draw); }


// The divider between the time and the kind, from top to bottom.
void DrawDivider(int16_t top, int16_t bottom) {
  // Two pixels left of the kind column, which puts the line in the gap between the time columns
  // and the kind.
  int16_t x = int16_t(gEventListState.columnLeft[kEventListKindColumn] - 2);
  ForeColor(blueColor);
  MoveTo(x, top);
  LineTo(x, bottom);
  ForeColor(blackColor);
}

// Visible row n, with the divider beside it.
void DrawRowAt(int32_t row) {
  // Row 0's cell rect supplies the left edge; top, bottom and right are replaced. With listTop 62
  // and lineHeight 12, visible row 2 spans 86 to 98.
  Rect r = GetEventListRowRect(0);
  ConductorListGeometry g = GetConductorListGeometry();
  r.top = int16_t(g.listTop + row * g.lineHeight);
  r.bottom = int16_t(r.top + g.lineHeight);
  r.right = g.listRight;
  // The visible row is offset by the scroll position to find the record; past the last record the
  // call gives null and the row is left blank.
  uint8_t* record = ConductorRecordAtRow(GetConductorListTopRow() + row);
  if (!record) {
    EraseRect(&r);
  } else {
    EventListRowText text;
    FormatConductorListRow(record, &text);
    DrawEventListRowCells(text, r, (record[kConductorFlagsOffset] & kConductorSelected) != 0);
    // Only the row whose visible index matches the marker gets it, so a row drawn after a scroll
    // without the marker reset would show it in the wrong place.
    if (row == gPlayMarkerRow) DrawListPlayMarker(r);
  }
  // Drawing the cells covers the divider, so each row redraws its own stretch of it.
  DrawDivider(r.top, int16_t(r.bottom - 1));
}

void DrawRows() {
  ConductorListGeometry g = GetConductorListGeometry();
  Rect list{g.listTop, 0, g.listBottom, g.listRight};
  // The whole list area is erased first so that the partial row below the last whole one, and rows
  // left over from a longer list, are cleared.
  EraseRect(&list);
  int32_t visible = CountVisibleConductorListRows();
  for (int32_t row = 0; row < visible; ++row) DrawRowAt(row);
  // Drawn once more over the full height so the gap below the last whole row gets the divider too.
  DrawDivider(g.listTop, g.listBottom);
}

// A scroll by one row: the drawn rows move a line with their pixels and only the row they
// uncover is drawn.
void ShiftRowsByOne(int32_t moved) {
  ConductorListGeometry g = GetConductorListGeometry();
  int32_t visible = CountVisibleConductorListRows();
  // Only whole visible rows move; with 19 visible rows of 12 pixels the rect is 228 pixels tall.
  Rect rows{g.listTop, 0, int16_t(g.listTop + visible * g.lineHeight), g.listRight};
  // A positive move means the top row advanced, so the pixels shift up a line and the last row is
  // the one uncovered; a negative move shifts them down and uncovers row 0.
  ScrollRect(&rows, 0, int16_t(moved > 0 ? -g.lineHeight : g.lineHeight), nullptr);
  DrawRowAt(moved > 0 ? visible - 1 : 0);
}

void DrawHeader() {
  ConductorListGeometry g = GetConductorListGeometry();
  Rect header{0, 0, g.listTop, g.listRight};
  EraseRect(&header);
  MoveTo(5, g.labelBaseline);
  DrawPString(GetConductorListText(kConductorInitialText));
  MoveTo(int16_t(g.arrows[kConductorHeaderNumerator].right + 3), g.labelBaseline);
  // The slash between numerator and denominator, 3 pixels past the numerator's arrows, in the
  // 14-pixel gap the geometry leaves there.
  DrawPString(reinterpret_cast<ConstStr255Param>("\001/"));
  DrawConductorListHeaderControls(g);
  DrawEventListTimeTitles(g.titleBaseline);
  MoveTo(int16_t(gEventListState.columnLeft[kEventListKindColumn] + 4), g.titleBaseline);
  DrawPString(GetConductorListText(kConductorKindTitle));
  ForeColor(blueColor);
  // A blue rule two pixels above the list separates the header from the rows.
  MoveTo(0, int16_t(g.listTop - 2));
  LineTo(g.listRight, int16_t(g.listTop - 2));
  ForeColor(blackColor);
}

// The records recounted for the scroll range (the map may have changed from anywhere), then
// everything drawn.
void DrawWhole() {
  UpdateConductorListScroller(ListWindow());
  DrawHeader();
  DrawRows();
  // The number field is redrawn last so an open field stays visible over the freshly drawn rows.
  RedrawValueField();
}

void ForgetEdit() {
  // Drops the edit copy without writing it back; ApplyOpenEdit writes it back before calling this.
  CloseConductorListEditCopy();
  gOpenField = kEventFieldNone;
}

// Runs as the value field's afterProc, so the record is written back only after the field has
// committed, and the rows are redrawn to show it.
void ApplyOpenEdit() {
  if (!IsEditOpen()) return;
  ApplyConductorListEdit(&gConductorListEdit);
  ForgetEdit();
  RedrawInPort(DrawRows);
}

void CommitField(int32_t value) {
  if (!IsEditOpen() || gOpenField == kEventFieldNone) return;
  // The tonic is shown as a note offset by 60 in OpenRowField; taking the value mod 12 gives back
  // a pitch class, for example 66 becomes 6.
  SetConductorListFieldValue(&gConductorListEdit, gOpenField, gOpenField == kConductorFieldTonic ? value % 12 : value);
  // The write-back is deferred to the field's afterProc instead of done here.
  gValueField.afterProc = ApplyOpenEdit;
}

// The shell's number field over rect: tenths with a point for a tempo, a note name or number
// for a tonic, digits otherwise.
void OpenNumberField(const Rect& rect, ValueChangeProc change, int32_t minimum, int32_t maximum, int32_t value,
                     int16_t width, bool tenths, bool note) {
  FocusAppWindow(ListWindow());
  RestoreDefaultTextFont();
  // Any field already open is committed before this one replaces it.
  CommitValueFieldEdit();
  gScratchRect = rect;
  if (note) {
    // The tonic goes through the note-dragging entry, which takes no minimum or maximum, and only
    // its text length is set afterwards.
    DragMidiValue(change, value, 0);
    gValueField.maxTextLength = width;
    return;
  }
  // The decimal flag lets a tempo be typed in tenths with a point; other fields take digits only.
  gValueField.flags = tenths ? uint32_t(kValueFieldDecimal) : 0u;
  gValueField.maxTextLength = width;
  gValueField.limitCheck = 1;
  TrackValueDragLoop(change, minimum, maximum, value, SetValueFieldNumber, false);
}

void OpenRowField(int16_t field) {
  EventListFieldSpec limits = GetConductorListFieldSpec(gConductorListEdit, field);
  ConductorListGeometry g = GetConductorListGeometry();
  // The denominator's field is widened to reach the data-3 column rather than stopping at its own
  // column.
  int16_t last = field == kConductorFieldDenominator ? int16_t(kEventListData3Column) : limits.column;
  // The rect sits one pixel inside the row top and bottom and two pixels outside the columns; with
  // listTop 62, lineHeight 12 and edit row 1 it runs from 75 to 85.
  Rect r{int16_t(g.listTop + gConductorListEdit.row * g.lineHeight + 1), int16_t(gEventListState.columnLeft[limits.column] - 2),
         int16_t(g.listTop + (gConductorListEdit.row + 1) * g.lineHeight - 1), int16_t(gEventListState.columnRight[last] + 2)};
  gOpenField = field;
  int32_t value = GetConductorListFieldValue(gConductorListEdit, field);
  // A tonic stored as 0..11 is offered as a note number from 60 up, which CommitField reduces
  // again.
  if (field == kConductorFieldTonic) value += 60;
  OpenNumberField(r, CommitField, limits.minimum, limits.maximum, value, limits.width, field == kConductorFieldTempo,
                  field == kConductorFieldTonic);
}

// The mark column: the first record's selection inverted, every further record entered while
// the mouse is down given the same state. Without Command every record is deselected first;
// with it the others keep theirs.
void TrackSelection(int32_t row, bool keepOthers) {
  // Without Command, every record from tick 1 to the map's end is cleared and the play marker
  // erased before the drag starts.
  if (!keepOthers) {
    SelectConductorRecordsInRange(1, kConductorEndTick, false);
    EraseConductorListMarker();
  }
  // Starting last at -1 makes the first pass handle the clicked row.
  int32_t visible = CountVisibleConductorListRows(), last = -1;
  bool select = true, first = true;
  int32_t earliest = kConductorEndTick;
  // The loop ends when the mouse is released; the guard only caps the count of passes.
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    // A row is changed once per entry: staying on it does nothing, but leaving and coming back
    // applies the same state again.
    if (row != last) {
      if (uint8_t* r = ConductorRecordAtRow(GetConductorListTopRow() + row)) {
        // The first record's own state, inverted, decides select or deselect for the whole drag.
        if (first) select = !(r[kConductorFlagsOffset] & kConductorSelected);
        first = false;
        if (select) r[kConductorFlagsOffset] |= kConductorSelected;
        else r[kConductorFlagsOffset] &= uint8_t(~kConductorSelected);
        // Remembers the earliest tick among the records touched; it stays kConductorEndTick when
        // the drag touched none.
        earliest = std::min(earliest, ConductorTick(r));
        RedrawInPort(DrawRows);
      }
      last = row;
    }
    if (!StillDown()) break;
    Point mouse;
    GetMouse(&mouse);
    ConductorListGeometry g = GetConductorListGeometry();
    // The row is clamped to the visible rows, so dragging above or below the list holds at the
    // first or last visible row; the list does not scroll.
    row = std::clamp<int32_t>((mouse.v - g.listTop) / g.lineHeight, 0, visible - 1);
  }
  // A drag over rows without records changes nothing else.
  if (earliest == kConductorEndTick) return;
  if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(uint32_t(earliest));
  // The time selection starts as a point at the earliest tick, never below tick 1, and
  // SpanSelectedConductorRecords then widens it.
  SetTimeRange(uint32_t(std::max(earliest, 1)), uint32_t(std::max(earliest, 1)));
  SpanSelectedConductorRecords();
  InvalidateEditorWindow();
}

// The record in force at the song position: the last listed one at or before it.
int32_t PlayingRow() {
  uint32_t position = GetPanePlayPosition();
  int32_t row = 0, n = 0;
  // Only listed records count as rows, so their count is the row index the drawing code uses.
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    if (!IsListedConductorRecord(r)) continue;
    if (uint32_t(ConductorTick(r)) > position) break;
    // Row becomes the index of the last listed record at or before the position; if even the first
    // is later, row stays 0.
    row = n++;
  }
  return row;
}

}  // namespace

ConductorListGeometry GetConductorListGeometry() {
  EnsureColumns();
  ConductorListGeometry g;
  // The line height is never below 8 pixels, which keeps every division by it and every row size
  // positive.
  g.lineHeight = std::max<int16_t>(GetDefaultFontLineHeight(), 8);
  Rect port{0, 0, 400, 400};
  if (AppWindow* w = ListWindow()) GetAppWindowBounds(w, &port);
  g.listRight = int16_t(port.right - kScrollBarWidth);
  // The header strip starts 5 pixels down and is four pixels taller than a line. With lineHeight
  // 12: strip 5..21, label baseline 16, buttons 27..42, titles baseline 56, list top 62.
  int16_t top = 5, bottom = int16_t(top + g.lineHeight + 4);
  g.labelBaseline = int16_t(bottom - 5);
  int16_t x = int16_t(MeasurePString(GetConductorListText(kConductorInitialText)) + 12);
  // Each sample is the widest text its view is expected to show; the field is its measured width
  // plus 8 pixels.
  const char* samples[] = {"\00364 ", "\00364 ", "\0067894.0", "\004C#b ", "\005Minor"};
  for (int16_t view = kFirstHeaderView; view <= kLastHeaderView; ++view) {
    int16_t width = int16_t(MeasurePString(reinterpret_cast<ConstStr255Param>(samples[view - kFirstHeaderView])) + 8);
    g.field[view] = Rect{top, x, bottom, int16_t(x + width)};
    x = int16_t(x + width);
    if (view != kLastHeaderView) {
      g.arrows[view] = Rect{top, x, bottom, int16_t(x + kArrowsWidth)};
      // The numerator's arrows are followed by a 14-pixel gap for the slash; the others by 8.
      x = int16_t(x + kArrowsWidth + (view == kConductorHeaderNumerator ? 14 : 8));
    }
  }
  const EventListState& s = gEventListState;
  int16_t buttonTop = int16_t(bottom + 6), buttonBottom = int16_t(buttonTop + g.lineHeight + 3);
  g.insertButton = Rect{buttonTop, s.columnLeft[kEventListChannelColumn], buttonBottom, s.columnRight[kEventListData2Column]};
  // The box and its title, kept clear of the scroll bar.
  int16_t boxLeft = int16_t(g.insertButton.right + 10);
  int16_t boxRight = int16_t(boxLeft + MeasurePString(GetConductorListText(kConductorRepeatText)) + 22);
  // The box is clipped to end 2 pixels short of listRight so it never runs under the scroll bar.
  g.repeatBox = Rect{buttonTop, boxLeft, buttonBottom, std::min<int16_t>(boxRight, int16_t(g.listRight - 2))};
  g.titleBaseline = int16_t(buttonBottom + g.lineHeight + 2);
  g.listTop = int16_t(g.titleBaseline + 6);
  g.listBottom = port.bottom;
  return g;
}

int32_t CountVisibleConductorListRows() {
  ConductorListGeometry g = GetConductorListGeometry();
  // A partial row below the last whole one is not counted, and the result is at least 1 even in a
  // window too short for a row; for example a list from 62 to 300 with 12-pixel lines gives 19.
  return std::max<int32_t>((g.listBottom - g.listTop) / g.lineHeight, 1);
}

int32_t GetConductorListTopRow() {
  ControlRef bar = ScrollBar();
  return GetScrollBarRow(bar, Scale());
}

void GetConductorHeaderText(int16_t view, Str255 text) {
  int32_t value = GetConductorHeaderValue(view);
  // Without a current song the key byte is 0.
  uint8_t key = gCurrentSong ? gCurrentSong[kSongKey] : 0;
  switch (view) {
    case kConductorHeaderTempo: FormatTenths(value, text); return;
    case kConductorHeaderTonic: GetKeyTonicName(key, text); return;
    // The whole 256 bytes of the Str255 are copied; text 2 is used for a minor key and 1
    // otherwise.
    case kConductorHeaderMode: std::memcpy(text, GetMajorMinorText(IsMinorKey(key) ? 2 : 1), 256); return;
    default: NumToString(value, text); return;
  }
}

void DrawConductorListWindow() { RedrawInPort(DrawWhole); }

void CloseConductorListEdit() {
  // The number field is committed only while an edit is open, but the edit state and open field
  // are reset either way.
  if (IsEditOpen()) CommitValueFieldEdit();
  ForgetEdit();
}

void EditConductorListField(int32_t row, int16_t h) {
  // The edit copy is opened on the clicked row's record, identified by its byte offset from the
  // start of the map; a failed open leaves nothing to edit.
  if (!IsEditOpen()) {
    uint8_t* record = ConductorRecordAtRow(GetConductorListTopRow() + row);
    if (!record || !OpenConductorListEdit(int32_t(record - GetConductorMap()), row)) return;
  }
  // The click point is probed 2 pixels to the right when looking up the column.
  int16_t column = FindEventListColumn(int16_t(h + 2));
  int16_t field = column < 0 ? int16_t(kEventFieldNone) : FindConductorListField(ConductorKind(gConductorListEdit.copy), column);
  // A click on a cell with no field for this record's kind closes the edit, committing any open
  // field.
  if (field == kEventFieldNone) {
    CloseConductorListEdit();
    return;
  }
  // The mode field gets no number field: the value 0 is written and applied at once.
  if (field == kConductorFieldMode) {
    CommitValueFieldEdit();
    SetConductorListFieldValue(&gConductorListEdit, field, 0);
    ApplyOpenEdit();
    return;
  }
  OpenRowField(field);
}

int32_t HandleConductorListClick(AppWindow*, Point local, EventRecord* event) {
  ConductorListGeometry g = GetConductorListGeometry();
  // A click anywhere in the window clears the header controls' focus first.
  if (GetConductorHeaderFocus()) ClearConductorHeaderFocus();
  if (local.v < g.listTop) return 1;  // the header's controls take their own clicks
  int32_t row = (local.v - g.listTop) / g.lineHeight;
  // A click on another row commits and closes the edit open on the previous one.
  if (IsEditOpen() && row != gConductorListEdit.row) CloseConductorListEdit();
  // Clicks below the last record do nothing but still count as handled.
  if (!ConductorRecordAtRow(GetConductorListTopRow() + row)) return 1;
  // Left of the mark column's right edge the click selects; Command keeps the other records'
  // selection.
  if (local.h < gEventListState.columnRight[kEventListMarkColumn]) {
    CloseConductorListEdit();
    TrackSelection(row, event && (event->modifiers & cmdKey));
  } else {
    EditConductorListField(row, local.h);
  }
  return 1;
}

void EraseConductorListMarker() {
  // The marker is cleared before the redraw so DrawRowAt draws the row without it.
  int32_t row = gPlayMarkerRow;
  gPlayMarkerRow = -1;
  if (row >= 0) RedrawInPort([row] { DrawRowAt(row); });
}

bool FollowSongPositionInConductorList() {
  AppWindow* w = ListWindow();
  if (!w || CountConductorListRows() == 0) return false;
  int32_t row = PlayingRow();
  int32_t top = GetConductorListTopRow(), visible = CountVisibleConductorListRows();
  // Only a field of this list holds its rows where they are (one open in another window does not).
  bool fieldHere = IsValueFieldIn(GetWindowPort(GetAppWindowRef(w)));
  // The list scrolls to put the playing row on top only when it is out of view and nothing holds
  // the rows still: no edit, no field in this window and no follow hold.
  if ((row < top || row >= top + visible) && !IsEditOpen() && !fieldHere && gFollowHold == 0) {
    SetScrollBarRow(ScrollBar(), Scale(), row);
    // After the scroll the old marker row is meaningless, so it is dropped before the rows are
    // redrawn.
    gPlayMarkerRow = -1;
    RedrawInPort(DrawRows);
    top = GetConductorListTopRow();
  }
  // Nothing is drawn when the playing row is off screen or already marked, and the result is
  // false.
  int32_t shown = row - top;
  if (shown < 0 || shown >= visible || shown == gPlayMarkerRow) return false;
  EraseConductorListMarker();
  gPlayMarkerRow = shown;
  RedrawInPort([shown] { DrawRowAt(shown); });
  return true;
}

void ScrollConductorList(int16_t part) {
  // The shared scroller calls back here for the top row, erasing the marker, setting the row, a
  // one-line shift and a full redraw.
  static constexpr ListScrollProcs kProcs{GetConductorListTopRow, EraseConductorListMarker,
                                          [](int32_t row) { SetScrollBarRow(ScrollBar(), Scale(), row); },
                                          [](int32_t moved) { RedrawInPort([moved] { ShiftRowsByOne(moved); }); },
                                          [] { RedrawInPort(DrawRows); }};
  if (ScrollBar()) ScrollListByPart(part, ScrollBarStepRows(Scale()), CountVisibleConductorListRows(), kProcs);
}

void UpdateConductorListScroller(AppWindow* w) {
  if (!w || !w->vScrollBar) return;
  // The visible count is capped to fit the int16_t the range setter takes.
  int32_t visible = std::min<int32_t>(CountVisibleConductorListRows(), 32767);
  // The returned scale becomes the rows per scroll-bar step used by every later top-row read.
  gScrollScale = SetEventListScrollRange(w->vScrollBar, CountConductorListRows(), int16_t(visible));
}

void ActivateConductorListWindow(AppWindow* w, bool active) {
  // On deactivation the header focus goes, scrolling is disabled and the window is redrawn, while
  // any open edit stays.
  if (!active) {
    ClearConductorHeaderFocus();
    SetWindowScrollEnabled(w, nullptr, false, 0);
    RedrawAppWindow(w);
    return;
  }
  RestoreDefaultTextFont();
  // On activation the stale marker row is dropped and any open edit committed before the fields
  // and scroller are refreshed.
  gPlayMarkerRow = -1;
  CloseConductorListEdit();
  RefreshCLEditorFields(false);
  SetWindowScrollEnabled(w, nullptr, false, 1);
  UpdateConductorListScroller(w);
  // While the clock task plays, the window that follows playback is chosen again.
  if (IsClockTaskPlaying()) ChooseRefreshWindow();
  RedrawAppWindow(w);
}

void InstallConductorListWindow() {
  SetWindowClickProc(kConductorListKind, HandleConductorListClick);
  SetWindowActivateProc(kConductorListKind, ActivateConductorListWindow);
  SetWindowScrollerProc(kConductorListKind, UpdateConductorListScroller);
  gWindowFollowHooks.followConductorList = FollowSongPositionInConductorList;
  gWindowFollowHooks.eraseConductorListCursor = EraseConductorListMarker;
  gKeyCommandHooks.conductorListKey = HandleConductorListKey;
}
