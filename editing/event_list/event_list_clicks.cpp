#include "editing/event_list/event_list_clicks.h"

#include <algorithm>
#include <cstring>

#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_menus.h"
#include "editing/event_list/event_list_rows.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editing/selection_spans.h"
#include "editing/sysex_dialog.h"
#include "editing/transforms/note_value_fields.h"
#include "editors/key_command_hooks.h"
#include "editors/selection/selection_hooks.h"
#include "base/double_click.h"
#include "base/modifier_keys.h"
#include "editors/note_entry/note_audition.h"
#include "editors/views/show_event_in_lane.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/timeline/lane_values.h"
#include "mixer/outputs/patch_choice.h"
#include "sequencer/clock/note_off_queue.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/model/track_numbers.h"
#include "song/model/song_context.h"
#include "song/events/event_lists.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/value_drag.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"

namespace {


int16_t gOpenField = kEventFieldNone;
int16_t gNextFieldH = 0;
uint32_t gLastClickTime = 0;
int32_t gLastClickRow = -1;
constexpr uint8_t kMutedNoteBit = 0x80;  // of a note's velocity byte

bool IsEditOpen() { return !EmptyRect(&gEventListState.editRect) && gEventListEdit.open; }

void ForgetEdit() {
  CloseEventListEditCopy();
  gEventListState.editRect = Rect{};
  gOpenField = kEventFieldNone;
}

// After a commit that wrote the edit (with the field's own track current): the whole list,
// since the track current now may be another one.
void ForgetEditAndRedraw() {
  ForgetEdit();
  RedrawEventListWindow();
}

void ForgetEditRow() {
  int32_t row = gEventListEdit.row;
  ForgetEdit();
  RedrawEventListRow(row);
}

void OpenNextField() {
  gEventListState.editLock = 1;
  EditEventListField(gEventListEdit.row, gNextFieldH);
  gEventListState.editLock = 0;
}

// A field's value reached the edit (a drag step or the commit): after the commit, Tab opens
// the row's next field and anything else writes the event back.
void CommitField(int32_t value) {
  if (!IsEditOpen() || gOpenField == kEventFieldNone) return;
  SetEventListFieldValue(&gEventListEdit, gOpenField, value);
  if (gEventListState.editLock) return;  // another field of the row takes over
  EventListFieldSpec layout = GetEventListFieldSpec(gEventListEdit, gOpenField);
  bool tab = (gValueField.flags & kValueFieldTabBit) == 0;
  if (tab && layout.next != kEventFieldApply) {
    EventListFieldSpec next = GetEventListFieldSpec(gEventListEdit, layout.next);
    gNextFieldH = int16_t(gEventListState.columnLeft[next.column] + (next.field == kEventFieldChannel ? 4 : 2));
    gValueField.afterProc = OpenNextField;
  } else {
    // Written here, where the field's own track is current (a press in another pane may have
    // made another track current since the field opened); the list redrawn once it closes.
    bool written = ApplyEventListEdit(&gEventListEdit) != 0;
    gValueField.afterProc = written ? ForgetEditAndRedraw : ForgetEditRow;
  }
}

// The field's cell: its column (the bend value over columns 8 and 9) in the edit's row.
void SetFieldScratchRect(const EventListFieldSpec& layout) {
  int16_t last = layout.field == kEventFieldBend ? int16_t(kEventListData2Column) : layout.column;
  gScratchRect = gEventListState.editRect;
  gScratchRect.left = int16_t(gEventListState.columnLeft[layout.column] - 2);
  gScratchRect.right = int16_t(gEventListState.columnRight[last] + 2);
}

// The open field belongs to the edit's track, not to whichever track is current when it
// commits (a Tab opens the next field after another track may have become current).
void SetEditTrackOwner() { SetValueFieldOwner(gEventListEdit.song, gEventListEdit.track); }

void OpenField(int16_t field) {
  EventListFieldSpec layout = GetEventListFieldSpec(gEventListEdit, field);
  AppWindow* w = GetWindowForKind(kEventListKind);
  FocusAppWindow(w);
  RestoreDefaultTextFont();
  SetFieldScratchRect(layout);
  gOpenField = field;
  int32_t value = GetEventListFieldValue(gEventListEdit, field);
  if (field == kEventFieldNote) {
    DragMidiValue(CommitField, value, (gEventListEdit.copy[kEventFlags] & kEventSpellingMask) >> kEventSpellingShift);
    gValueField.maxTextLength = layout.width;  // a name with its accidental and octave
    SetEditTrackOwner();
    return;
  }
  TrackValueDragDefault(CommitField, layout.minimum, layout.maximum, value, layout.width);
  SetEditTrackOwner();
}

// A named controller's name or the program of a track with patch names: the choice from the
// pop-up is written back and the edit closes.
void ChooseFieldFromPopUp(int16_t field) {
  int32_t row = gEventListEdit.row;
  int32_t current = GetEventListFieldValue(gEventListEdit, field), chosen = -1;
  if (field == kEventFieldControllerName) {
    FocusAppWindow(GetWindowForKind(kEventListKind));
    Rect cell = GetEventListRowRect(row);
    chosen = RunDataKindPopup(current, kLaneController, false, Point{cell.top, gEventListState.columnLeft[kEventListData1Column]});
  } else if (HasValidCurrentTrack()) {
    chosen = ChooseTrackPatchName(gCurrentTrack, gEventListEdit.channel, current);
  }
  if (chosen >= 0 && chosen < 128 && chosen != current) {
    SetEventListFieldValue(&gEventListEdit, field, chosen);
    ApplyEventListEdit(&gEventListEdit);
  }
  ForgetEdit();
  RedrawEventListRow(row);
}

// A note row the selection reaches sounds: the notes still sounding end first.
void HearSelectedNote(const uint8_t* event) {
  if (SeqEventKind(event) != kKindNote || !(event[kEventFlags] & kEventSelected)) return;
  FlushEveryPendingNoteOff();
  std::memcpy(gEventTemplate, event, kLongEventSize);
  AuditionTemplateNote();
}

void SelectRowEvent(uint8_t* event, int16_t mode, bool* select) {
  bool selected = (event[kEventFlags] & kEventSelected) != 0;
  if (mode == 3 && *select == selected) *select = !selected;  // the first row fixes the choice
  if (*select) event[kEventFlags] |= kEventSelected;
  else event[kEventFlags] &= uint8_t(~kEventSelected);
}

void ClearEventSelection() {
  EventListSpan span = GetShownEventList();
  for (uint8_t* p = span.first; p && p < span.end; p = NextListedRecord(span, p)) p[kEventFlags] &= uint8_t(~kEventSelected);
}

// The mark column: rows selected as the mouse moves over them while it is down.
void TrackRowSelection(int32_t row) {
  bool shift = IsShiftModifierDown(), command = IsCommandModifierDown();
  if (!shift && !command) ClearEventSelection();
  int16_t mode = command ? 3 : 2;
  bool select = true, first = true;
  uint32_t earliest = UINT32_MAX;
  int32_t last = -1;
  int32_t visible = CountVisibleEventListRows();
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    if (row != last) {
      uint8_t* event = EventAtRow(row);
      if (event && SeqEventTime(event) != 0) {
        if (first) SelectRowEvent(event, mode, &select);
        else if (select) event[kEventFlags] |= kEventSelected;
        else event[kEventFlags] &= uint8_t(~kEventSelected);
        first = false;
        earliest = std::min(earliest, SeqEventTime(event));
        HearSelectedNote(event);
        RedrawEventListRow(row);
      }
      last = row;
    }
    if (!StillDown()) break;
    Point mouse;
    GetMouse(&mouse);
    EventListGeometry g = GetEventListGeometry();
    if (mouse.v < g.listTop) ScrollEventList(20);
    else if (mouse.v >= g.listTop + visible * g.lineHeight) ScrollEventList(21);
    row = std::clamp<int32_t>((mouse.v - g.listTop) / g.lineHeight, 0, visible - 1);
  }
  if (earliest == UINT32_MAX) return;
  SpanSelectedEvents();
  if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(earliest);
  InvalidateEditorWindow();
}

// A data event's bytes are edited in the system-exclusive editor, on the event as it stands.
void OpenDataEventEditor() {
  int32_t offset = gEventListEdit.offset;
  CloseEventListEdit();
  RunSysExDialog(offset);
  RedrawEventListWindow();
}

// A sequence event's name opens the sequence event dialog on the event as it stands (its Open
// makes the sequence the song being edited).
void OpenSequenceEventFromList() {
  int32_t offset = gEventListEdit.offset;
  CloseEventListEdit();
  CallOpenSequenceEventDialog(offset);
  RedrawEventListWindow();
}

// A double click on a row: the main editor shows its event in the view or lane of its kind.
void ShowRowEventInEditor(int32_t row) {
  CloseEventListEdit();
  uint8_t* event = EventAtRow(row);
  if (event && SeqEventTime(event) != 0) ShowEventInLane(event, SeqEventTime(event), -1);
}

// The kind cell of a note: a pop-up of Note and Muted Note, the current one checked; the
// choice sets or clears the velocity byte's top bit as one undoable change of the event.
void ChooseNoteMuting(int32_t row) {
  CloseEventListEdit();
  uint8_t* event = EventAtRow(row);
  EventListSpan span = GetShownEventList();
  if (!event || !span.first || SeqEventKind(event) != kKindNote) return;
  bool muted = (event[kEventData2] & kMutedNoteBit) != 0;
  gScratchRect = GetEventListRowRect(row);
  gScratchRect.left = gEventListState.columnLeft[kEventListKindColumn];
  LocalToGlobalScratchRect();
  Point where{gScratchRect.top, gScratchRect.left};
  BeginPopUpMenu();
  AddPopUpItem(GetEventListText(kEventListNoteText));
  AddPopUpItem(GetEventListText(kEventListMutedNoteText));
  MarkPopUpItem(muted ? 1 : 0);
  if (!PopUpMenuAtPoint(where.v, where.h, muted ? 1 : 0) || gPopUpChoice < 0 || (gPopUpChoice == 1) == muted) return;
  SetNoteMuted(int32_t(event - span.first), row, gPopUpChoice == 1);
}

void ChooseTypedTrack(int32_t value) { ChooseEventListTrack(value - 1); }

// The bar field after Return, Enter or Tab (it has no field to go on to) stays open on the bar
// it went to, its text selected as a text field keeps its focus: digits typed next replace it,
// and a Backspace empties it instead of reaching the window's Clear. Kept so, it goes nowhere
// again unless a new bar is typed (a click elsewhere, a menu item or a key it refuses close it
// as it is); the window going to the back closes it too. Until something is typed into it, the
// keys it would not type (Space, Enter, arrows) and the Edit menu's text items close it and go on.
int32_t gKeptBar = 0;  // the bar the field went to and reopens on; 0 when the open field is no kept one

void GoToTypedBar(int32_t value);

void RedrawBarFieldBox() { DrawInListWindow(GetWindowForKind(kEventListKind), DrawEventListBarField); }

// The bar field's typing rectangle in gScratchRect, in the list window's port and font.
void SetBarFieldScratchRect(const EventListGeometry& g) {
  gScratchRect = g.barField;
  InsetRect(&gScratchRect, 2, 2);
}

// The commit of the bar field would go nowhere: it was kept open and nothing new was typed.
bool NothingNewInBarField(int32_t value) {
  return gKeptBar != 0 && (gValueField.text[0] == 0 || value == gKeptBar);
}

void KeepBarFieldOpen() {
  AppWindow* w = GetWindowForKind(kEventListKind);
  if (!IsAppWindowVisible(w) || IsValueFieldActive()) {
    gKeptBar = 0;
    return;
  }
  FocusAppWindow(w);
  RestoreDefaultTextFont();
  SetBarFieldScratchRect(GetEventListGeometry());
  gValueField.maxTextLength = kEventListBarWidth;
  gValueField.limitCheck = 1;
  ActivateValueField(GoToTypedBar, 1, kEventListMaxBar, gKeptBar, nullptr);
  SetValueFieldNumber(gKeptBar);
  gValueField.untouchedPassesKeys = true;
}

void GoToTypedBar(int32_t value) {
  const uint32_t byKey = kValueFieldReturnBit | kValueFieldTabBit;
  bool keep = (gValueField.flags & byKey) != byKey;
  bool nothingNew = !keep && NothingNewInBarField(value);
  gKeptBar = 0;
  if (nothingNew) {
    gValueField.afterProc = RedrawBarFieldBox;
    return;
  }
  uint32_t tick = uint32_t(std::max(BarToTick(value - 1), 1));
  if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(tick);
  ScrollEventListToTime(tick);
  if (keep) {
    gKeptBar = value;
    gValueField.afterProc = KeepBarFieldOpen;
  }
}

void ClickHeader(Point local, const EventListGeometry& g) {
  if (PtInRect(local, &g.trackBox)) {
    CloseEventListEdit();
    gScratchRect = g.trackBox;
    gScratchRect.left = int16_t(g.trackBox.left + 30);
    gScratchRect.right = int16_t(gScratchRect.left + 30);
    TrackValueDragDefault(ChooseTypedTrack, 1, kMaxTrackNumbers, gCurrentTrackNumber + 1, 2);
  } else if (PtInRect(local, &g.insertButton)) {
    CloseEventListEdit();
    RunEventListInsertMenu(g.insertButton);
  } else if (PtInRect(local, &g.filterButton)) {
    CloseEventListEdit();
    RunEventListFilterMenu(g.filterButton);
  } else if (PtInRect(local, &g.barField)) {
    CloseEventListEdit();
    gKeptBar = 0;  // nothing is kept from a field dropped without its commit
    SetBarFieldScratchRect(g);
    EventListSpan span = GetShownEventList();
    int32_t bar = 0, beat = 0, tick = 0;
    uint8_t* top = span.first ? GetEventListTopEvent(span) : nullptr;
    if (top && SeqEventTime(top) != 0) TickToBarBeatTick(int32_t(std::min<uint32_t>(SeqEventTime(top), INT32_MAX)), &bar, &beat, &tick);
    TrackValueDragDefault(GoToTypedBar, 1, kEventListMaxBar, bar + 1, kEventListBarWidth);
  }
}

}  // namespace

void ClearHiddenEventSelection() {
  Handle list = GetCurrentTrackEventList();
  EventListSpan span = GetEventListSpan(list);
  for (uint8_t* p = span.first; p && p < span.end; p = NextListedRecord(span, p))
    if (!IsListedEvent(p)) p[kEventFlags] &= uint8_t(~kEventSelected);
}

void CloseEventListEdit() {
  if (!gEventListState.editLock) CommitValueFieldEdit();
  gEventListState.editLock = 0;
  ForgetEdit();
}

void EditEventListField(int32_t row, int16_t h) {
  if (!IsEditOpen()) {
    uint8_t* event = EventAtRow(row);
    EventListSpan span = GetShownEventList();
    if (!event || !span.first || SeqEventTime(event) == 0) return;
    if (!OpenEventListEdit(int32_t(event - span.first), row, GetEventListProgramBase())) return;
    gEventListState.editRect = GetEventListRowRect(row);
  }
  gEventListState.editRect.top = int16_t(GetEventListRowRect(row).top + 1);
  gEventListState.editRect.bottom = int16_t(GetEventListRowRect(row).bottom - 1);
  int16_t column = FindEventListColumn(int16_t(h + 2));
  uint8_t status = gEventListEdit.copy[kEventStatus];
  int16_t field = column < 0 ? int16_t(kEventFieldNone) : FindEventListField(gEventListEdit.copy, column);
  if ((status & 0xF0) == kKindVariable && column >= kEventListChannelColumn) {
    OpenDataEventEditor();
    return;
  }
  if ((status & 0xF0) == kKindSequenceRef && column >= kEventListData1Column && column <= kEventListData3Column) {
    OpenSequenceEventFromList();
    return;
  }
  if (field == kEventFieldNone) {
    CloseEventListEdit();
    return;
  }
  if (IsValueFieldActive()) {
    gEventListState.editLock = 1;
    CommitValueFieldEdit();
    gEventListState.editLock = 0;
  }
  if (IsEventListPopUpField(field)) ChooseFieldFromPopUp(field);
  else OpenField(field);
}

bool IsEventListBarFieldOpen() { return IsValueFieldActive() && gValueField.changeProc == GoToTypedBar; }

bool IsEventListBarFieldKept() { return gKeptBar != 0 && IsEventListBarFieldOpen(); }

bool IsEventListBarFieldUnchanged() { return IsEventListBarFieldKept() && NothingNewInBarField(ReadValueFieldText()); }

void CloseEventListBarField() {
  if (IsEventListBarFieldOpen()) CommitValueFieldEdit();
}

int16_t GetOpenEventListField() { return IsEditOpen() ? gOpenField : int16_t(kEventFieldNone); }

bool SetNoteMuted(int32_t offset, int32_t row, bool muted) {
  if (!OpenEventListEdit(offset, row, GetEventListProgramBase())) return false;
  bool note = SeqEventKind(gEventListEdit.copy) == kKindNote;
  if (muted) gEventListEdit.copy[kEventData2] |= kMutedNoteBit;
  else gEventListEdit.copy[kEventData2] &= uint8_t(~kMutedNoteBit);
  bool written = note && ApplyEventListEdit(&gEventListEdit) != 0;
  CloseEventListEditCopy();
  RedrawEventListRow(row);
  return written;
}

bool TakeNoteIntoEventList(uint8_t note) {
  if (!IsEditOpen()) return false;
  uint8_t kind = gEventListEdit.copy[kEventStatus] & 0xF0;
  if (kind != kKindNote && kind != kKindPolyPressure) return false;
  // The open field keeps what was typed into it; the note field then opens over it.
  gEventListState.editLock = 1;
  if (IsValueFieldActive()) CommitValueFieldEdit();
  gEventListEdit.copy[kEventData1] = uint8_t(note & 0x7F);
  gEventListEdit.copy[kEventFlags] &= uint8_t(~kEventSpellingMask);
  OpenField(kEventFieldNote);
  gEventListState.editLock = 0;
  return true;
}

void TakeMidiNoteIntoEventList() {
  if (!IsEditOpen()) return;
  uint8_t kind = gEventListEdit.copy[kEventStatus] & 0xF0;
  if (kind != kKindNote && kind != kKindPolyPressure) return;
  // The last key pressed on any input since the last poll.
  bool played = false;
  uint8_t last = 0;
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next) {
    uint8_t note = 0, velocity = 0;
    while (!IsInputPollSuspended() && ReadProcessorNote(p, &note, &velocity, nullptr)) {
      last = note;
      played = true;
    }
  }
  if (played) TakeNoteIntoEventList(last);
}

int32_t HandleEventListClick(AppWindow*, Point local, EventRecord* event) {
  if (IsEditOpen() && !PtInRect(local, &gEventListState.editRect)) CloseEventListEdit();
  EventListGeometry g = GetEventListGeometry();
  if (local.v < g.listTop) {
    ClickHeader(local, g);
    return 1;
  }
  int32_t row = (local.v - g.listTop) / g.lineHeight;
  uint8_t* shown = EventAtRow(row);
  if (row >= CountVisibleEventListRows() || !shown || SeqEventTime(shown) == 0) return 1;
  (void)event;
  bool twice = IsDoubleClick(&gLastClickTime) && row == gLastClickRow;
  gLastClickRow = row;
  bool inKind = local.h > gEventListState.columnLeft[kEventListKindColumn] &&
                local.h < gEventListState.columnLeft[kEventListChannelColumn];
  if (twice && (inKind || local.h < gEventListState.columnRight[kEventListMarkColumn])) ShowRowEventInEditor(row);
  else if (local.h < gEventListState.columnRight[kEventListMarkColumn]) TrackRowSelection(row);
  else if (inKind) ChooseNoteMuting(row);
  else EditEventListField(row, local.h);
  return 1;
}
