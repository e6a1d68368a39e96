/*
 * Runs the event list's insert and filter pop-ups beneath their buttons. The insert path builds a
 * record of the chosen kind, or copies the instrument's set-up events, and inserts it at the time
 * selection's start in one undoable step through InsertRecord. The filter path toggles bits of the
 * display mask, with Shift or Option first setting or clearing all of them. It can also open the
 * controller filter dialog. Both paths then rebuild or redraw the list and scroll to the selection
 * start.
 */
#include "editing/event_list/event_list_menus.h"

#include "editing/event_list/controller_filter_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/app_strings.h"
#include "base/modifier_keys.h"
#include "editing/event_list/controller_filter_dialog.h"
#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/assignment_sends.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/track_settings.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"

namespace {

// Undo kind set for every insert step.
constexpr int32_t kUndoKindInsert = 11;
constexpr uint8_t kReleaseVelocity = 64;
// Passed as the second byte of the kinds that carry one data byte.
constexpr uint8_t kNoSecondByte = 128;
// High byte of a new pitch bend; with a low byte of 0 it gives the centred value.
constexpr uint8_t kBendCentreHigh = 64;
constexpr uint8_t kNoProgramBit = 0x80;
// Used when the lane's controller lies outside 0..127.
constexpr int32_t kDefaultController = 7;
// Items of the general texts (GetAppString n - 1): the insert pop-up's title, the filter
// pop-up's titles plain, with Shift and with Option.
constexpr int16_t kInsertTitleText = 19;
constexpr int16_t kFilterTitleText = 20;
constexpr int16_t kFilterShiftTitleText = 21;
constexpr int16_t kFilterOptionTitleText = 22;
constexpr int16_t kFilterKinds = 8;
constexpr int16_t kControllerFilterItem = kFilterKinds + 2;  // after a separator

// What InsertRecord needs, passed through the undo runner's context pointer.
struct InsertRequest {
  int16_t kind;
  uint32_t tick;
  int32_t data1;
};

// A track whose program has the no-program bit is set to program 0 as a side effect, and the
// insert uses that.
uint8_t TrackProgramForInsert() {
  if (gCurrentTrack[kTrackProgram] & kNoProgramBit) gCurrentTrack[kTrackProgram] = 0;
  return gCurrentTrack[kTrackProgram];
}

// The record of the kind (14 or 8 bytes) into bytes; its length.
int32_t MakeInsertRecord(const InsertRequest& r, uint8_t channel, uint8_t bytes[kLongEventSize]) {
  std::memset(bytes, 0, kLongEventSize);
  uint8_t d1 = uint8_t(r.data1);
  switch (r.kind) {
    case kInsertNote:
      FillLongEvent(bytes, r.tick, uint8_t(kKindNote | channel), d1, uint8_t(gNoteEntryVelocity & 0x7F),
                    uint16_t(std::clamp(GetNoteValue(), 1, int32_t(kMaxNoteDuration))));
      bytes[kEventData3] = kReleaseVelocity;
      return kLongEventSize;
    case kInsertPolyPressure: FillShortEvent(bytes, r.tick, uint8_t(kKindPolyPressure | channel), d1, 0); break;
    case kInsertController: {
      int32_t controller = gLaneController > 127 || gLaneController < 0 ? kDefaultController : gLaneController;
      FillShortEvent(bytes, r.tick, uint8_t(kKindController | channel), uint8_t(controller), 0);
      break;
    }
    case kInsertProgram:
      FillShortEvent(bytes, r.tick, uint8_t(kKindProgram | channel), TrackProgramForInsert(), kNoSecondByte);
      break;
    case kInsertChannelPressure:
      FillShortEvent(bytes, r.tick, uint8_t(kKindChannelPressure | channel), 0, kNoSecondByte);
      break;
    case kInsertPitchBend: FillShortEvent(bytes, r.tick, uint8_t(kKindPitchBend | channel), 0, kBendCentreHigh); break;
    default: return 0;
  }
  return kShortEventSize;
}

// The set-up events at tick 1 behind the events there, channel events on the track's channel.
uint32_t InsertSetUpEvents(uint8_t channel) {
  Handle events = TrackSetUpEvents();
  if (!events) return 1;
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*events),
                             reinterpret_cast<const uint8_t*>(*events) + GetHandleSize(events));
  uint32_t last = 1;
  for (uint32_t at = 0; at < bytes.size();) {
    uint8_t* e = bytes.data() + at;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(bytes.size() - at));
    // Stops at a record whose length does not fit or whose time is 0, or when the list cannot
    // grow; records already inserted stay.
    if (length == 0 || SeqEventTime(e) == 0) break;
    SetSeqEventTime(e, 1);
    e[kEventFlags] &= uint8_t(~kEventSelected);
    if (SeqEventKind(e) >= kKindNote && SeqEventKind(e) <= kKindPitchBend) e[kEventStatus] = uint8_t(SeqEventKind(e) | channel);
    if (GrowEventList(int32_t(length)) != noErr) break;
    InsertEventBytes(1, e, int32_t(length));
    // Returns the latest tick any inserted record reaches, at least 1, so the track end can grow
    // to it.
    last = std::max(last, RecordLastTick(e));
    at += length;
  }
  return last;
}

int32_t InsertRecord(void* context) {
  const auto* r = static_cast<const InsertRequest*>(context);
  if (EnsureTrackEventList() != noErr || BeginTrackEdit() != noErr) return 0;
  SetCurrentUndoKind(kUndoKindInsert);
  // Picks the track channel before gShownTrackChannel is read below.
  ChooseTrackChannel();
  uint32_t last = r->tick;
  if (r->kind == kInsertDataEvent) {
    // Inserts a minimal system-exclusive message for the data-event kind.
    const uint8_t empty[3] = {0xF0, 0x00, 0xF7};  // the empty message, two data bytes after its F0
    InsertDataEventAt(r->tick, empty, sizeof empty);
  } else if (r->kind == kInsertSetUpEvents) {
    last = InsertSetUpEvents(uint8_t(gShownTrackChannel & 0x0F));
  } else {
    uint8_t bytes[kLongEventSize];
    int32_t n = MakeInsertRecord(*r, uint8_t(gShownTrackChannel & 0x0F), bytes);
    // If the list cannot grow, nothing is inserted, but the step still ends and reports 1.
    if (n > 0 && GrowEventList(n) == noErr) {
      InsertEventBytes(r->tick, bytes, n);
      last = RecordLastTick(bytes);
    }
  }
  EndTrackEdit();
  TrackLengthAtLeast(last);
  return 1;
}

Point BelowButton(const Rect& button) {
  // The button's bottom-left corner in global coordinates, where the pop-up opens.
  gScratchRect = button;
  LocalToGlobalScratchRect();
  return Point{gScratchRect.bottom, gScratchRect.left};
}

void AddTitle(int16_t text) {
  AddPopUpItem(GetAppString(text));
  // The title is item 0 and disabled, so the items added after it are numbered from 1.
  DisablePopUpItem(0);
}

}  // namespace

// The current track's instrument bank messages, or null when there is no track, no assignment,
// fewer bytes than one short record, or a first record of time 0.
Handle TrackSetUpEvents() {
  if (!gCurrentTrack) return Handle{};
  int32_t entry = FindTrackInstrumentAssignment(gCurrentTrack);
  Handle events = entry >= 0 ? AssignmentHandle(entry, kAssignmentBankMessages) : Handle{};
  if (!events || GetHandleSize(events) < kShortEventSize) return Handle{};
  return SeqEventTime(reinterpret_cast<const uint8_t*>(*events)) != 0 ? events : Handle{};
}

OSErr InsertEventOfKind(int16_t kind, uint32_t tick, int32_t data1) {
  // Any data1 outside 0..127, negative ones included, is reported as too large.
  if (data1 > 127 || data1 < 0) return kInsertValueTooLarge;
  if (kind < kInsertNote || kind > kInsertSetUpEvents || !gCurrentSong) return paramErr;
  InsertRequest request{kind, std::max<uint32_t>(tick, 1), data1};
  // A step that did not run still returns noErr, but skips the modified mark and redraws.
  if (!RunUndoableEditForCurrentTrack(InsertRecord, &request)) return noErr;
  SetSongModified();
  UpdateSongEnd();
  InvalidateEditorWindow();
  RedrawEventListWindow();
  return noErr;
}

void RunEventListInsertMenu(const Rect& button) {
  Point where = BelowButton(button);
  BeginPopUpMenu();
  AddTitle(kInsertTitleText);
  for (int16_t item = kInsertNote; item <= kInsertDataEvent; ++item) AddPopUpItem(GetEventListText(item));
  AddPopUpItem(GetEventListText(kEventListSetUpText));
  // The set-up item is disabled when the instrument has no set-up events.
  if (!TrackSetUpEvents()) DisablePopUpItem(kInsertSetUpEvents);
  if (!PopUpMenuAtPoint(where.v, where.h, -1) || gPopUpChoice < kInsertNote || gPopUpChoice > kInsertSetUpEvents) return;
  uint32_t tick = std::max<uint32_t>(gTimeSelection.start.tick, 1);
  // The 60 serves as the note number for notes and polyphonic pressure; the other kinds take their
  // first byte elsewhere.
  InsertEventOfKind(int16_t(gPopUpChoice), tick, 60);
  ScrollEventListToTime(tick);
}

void ApplyEventListFilterChoice(int16_t item, bool shift, bool option) {
  if (item < 1 || item > kFilterKinds) return;
  uint16_t& mask = gEventListState.displayMask;
  uint16_t before = mask;
  // Shift alone shows every kind, then the toggle hides the chosen one. Option alone hides every
  // kind, so the toggle leaves only the chosen one shown.
  if (shift && !option) mask = 0xFFFF;
  if (option && !shift) mask = 0;
  mask ^= uint16_t(1u << (item - 1));
  // The controller numbers follow the controller kind whenever it is turned on or off.
  constexpr uint16_t kControllerBit = 0x04;
  // The 16 bytes hold one bit per controller number, all set or all cleared together.
  if ((before ^ mask) & kControllerBit) std::memset(gEventListState.controllerMask, (mask & kControllerBit) ? 0xFF : 0x00, 16);
  ClearHiddenEventSelection();
  gEventListState.rebuild = 1;
}

void RunEventListFilterMenu(const Rect& button) {
  // Modifiers are read before the menu opens, so the title and the choice match the keys held
  // then.
  bool shift = IsShiftModifierDown(), option = IsOptionModifierDown();
  Point where = BelowButton(button);
  BeginPopUpMenu();
  AddTitle(shift ? kFilterShiftTitleText : option ? kFilterOptionTitleText : kFilterTitleText);
  for (int16_t item = 1; item <= kFilterKinds; ++item) {
    AddPopUpItem(GetEventListText(item));
    // A mark means the kind's display bit is clear, so that kind is hidden.
    if (!(gEventListState.displayMask & (1u << (item - 1)))) MarkPopUpItem(item);
  }
  AddPopUpItem(reinterpret_cast<ConstStr255Param>("\001-"));
  DisablePopUpItem(kFilterKinds + 1);
  AddPopUpItem(GetEventListText(kEventListControllerFilterText));
  // Cancelling or choosing the separator or title returns without touching the list.
  if (!PopUpMenuAtPoint(where.v, where.h, -1) || gPopUpChoice < 1 || gPopUpChoice > kControllerFilterItem) return;
  if (gPopUpChoice == kControllerFilterItem) {
    RunControllerFilterDialog();
    ClearHiddenEventSelection();
    gEventListState.rebuild = 1;
  } else {
    ApplyEventListFilterChoice(int16_t(gPopUpChoice), shift, option);
  }
  // The scroller is updated before scrolling, since the row count may have changed.
  UpdateEventListScroller(GetWindowForKind(kEventListKind));
  ScrollEventListToTime(std::max<uint32_t>(gTimeSelection.start.tick, 1));
  RedrawEventListWindow();
}
