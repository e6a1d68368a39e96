/*
 * Implements the event filters, each answering 1 or 0 for the event under the cursor, and the
 * rules that choose which ones fill the edit and copy slots. UpdateEventFilters picks by front
 * window, view and note range, then copies the copy filter into gSavedCopyFilterProc.
 * InstallContextFilters picks by edit context and falls back to UpdateEventFilters. Active
 * criteria narrow the note tests, and drum views select by row through the current track's drum
 * map.
 */
#include "editing/event_filters.h"

#include "editing/edit_context.h"
#include "editing/event_criteria.h"
#include "editing/event_cursor.h"
#include "editing/selection_spans.h"
#include "editors/timeline/click_state.h"
#include "platform/memory/memory.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/events/utility_event_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

uint8_t gFilterPolyKey = 60;
uint8_t gEventCriteriaFlags = 0;

namespace {

constexpr int16_t kCursorPointerMode3 = 3;
constexpr int16_t kCursorPointerMode4 = 4;

uint8_t CursorData1() { return gCurrentEvent ? gCurrentEvent[kEventData1] : 0; }

bool IsNoteOn() { return gEventCommand == kKindNote && gCurrentEvent != nullptr; }

bool NoteInRange(uint8_t note) { return note >= gFilterLowNote && note <= gFilterHighNote; }

bool CriteriaActive() { return gEventCriteriaFlags != 0; }


// The current track's drum map, null without one (or one too short to hold the tables).
const uint8_t* CurrentDrumMap() {
  return HasValidCurrentTrack() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
}

}  // namespace

// Entries are reached by position, so their order decides which filter an index selects.
const EventFilterProc kEventFilterTable[kEventFilterTableSize] = {
    LaneEventFilter,      VelocityLaneFilter, AcceptAllEvents, NoteOnFilter,
    UnflaggedEventFilter, CriteriaCopyFilter, NoteRangeFilter,
};

int32_t AcceptAllEvents() { return 1; }
int32_t RejectAllEvents() { return 0; }
int32_t NoteOnFilter() { return IsNoteOn() ? 1 : 0; }
int32_t NoteRangeFilter() { return IsNoteOn() && NoteInRange(CursorData1()) ? 1 : 0; }

int32_t UnflaggedEventFilter() {
  // Passes only events with none of the kEventMarks bits set in their flags byte.
  return gCurrentEvent != nullptr && (gCurrentEvent[kEventFlags] & kEventMarks) == 0 ? 1 : 0;
}

int32_t SelectedNoteFilter() { return IsNoteOn() && IsCursorEventSelected() ? 1 : 0; }
int32_t SelectedEventFilter() { return IsCursorEventSelected() ? 1 : 0; }

int32_t CriteriaNoteFilter() { return NoteRangeFilter() && TestEventCriteria() ? 1 : 0; }

int32_t CriteriaCopyFilter() {
  // Note-ons must pass the note range and the criteria; any other event only needs to be
  // unflagged.
  if (IsNoteOn()) return CriteriaNoteFilter();
  return UnflaggedEventFilter();
}

bool IsEventInSelectedRows(const uint8_t* event) {
  if (!event || SeqEventKind(event) != kKindNote) return false;
  // Masked to 0..127 before indexing the map.
  uint8_t note = event[kEventData1] & 0x7F;
  const uint8_t* map = CurrentDrumMap();
  if (!map) return NoteInRange(note);
  if (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows) return (map[kDrumMapNoteFlags + note] & kDrumNoteRowMarked) != 0;
  // A whole range takes every note, whether it has a row or not.
  if (gFilterLowNote == 0 && gFilterHighNote == 127) return true;
  // The rows clicked in the drum view: the notes of those rows, not those between the ends.
  if (int16_t clicked = TestClickDrumRow(map[kDrumMapRowOfNote + note]); clicked >= 0) return clicked == 1;
  // A narrowed range set otherwise takes only notes that have a row.
  return map[kDrumMapRowOfNote + note] != 0 && NoteInRange(note);
}

bool DrumMapSelectsMarkedRows() {
  const uint8_t* map = CurrentDrumMap();
  return map && (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows);
}

const uint8_t* MarkedRowsDrumMap() {
  return IsDrumViewMode(gCurrentViewMode) && DrumMapSelectsMarkedRows() ? CurrentDrumMap() : nullptr;
}

bool SelectsMarkedDrumRows() { return MarkedRowsDrumMap() != nullptr; }

int32_t IsCurrentEventInSelectedRows() {
  bool taken = IsNoteOn() && IsEventInSelectedRows(gCurrentEvent);
  // Criteria can only turn a taken note away, never take one.
  if (taken && CriteriaActive()) taken = TestEventCriteria() != 0;
  return taken ? 1 : 0;
}

int32_t VelocityLaneFilter() { return GetLaneViewIndex() == kLaneVelocity ? 1 : 0; }

int32_t PitchBendFilter() { return gEventCommand == kKindPitchBend ? 1 : 0; }
int32_t ChannelPressureFilter() { return gEventCommand == kKindChannelPressure ? 1 : 0; }
int32_t ProgramChangeFilter() { return gEventCommand == kKindProgram ? 1 : 0; }

int32_t LaneControllerFilter() {
  return gEventCommand == kKindController && int32_t(CursorData1()) == gLaneController ? 1 : 0;
}

int32_t PolyPressureKeyFilter() {
  return gEventCommand == kKindPolyPressure && CursorData1() == gFilterPolyKey ? 1 : 0;
}

int32_t LaneEventFilter() {
  switch (GetLaneViewIndex()) {
    case kLanePitchBend: return PitchBendFilter();
    case kLaneController: return LaneControllerFilter();
    case kLaneVelocity: return NoteRangeFilter();
    case kLaneChannelPressure: return ChannelPressureFilter();
    case kLaneProgram: return ProgramChangeFilter();
    case kLanePolyPressure: return PolyPressureKeyFilter();
    default: return 0;
  }
}

SavedEventFilters SaveEventFilters() { return {gEditFilterProc, gCopyFilterProc, gSavedCopyFilterProc}; }

void RestoreEventFilters(const SavedEventFilters& saved) {
  gEditFilterProc = saved.edit;
  gCopyFilterProc = saved.copy;
  gSavedCopyFilterProc = saved.savedCopy;
}

void SetDefaultEventFilters() {
  // Without criteria, edits touch note-ons and copies take every event.
  gEditFilterProc = CriteriaActive() ? CriteriaNoteFilter : NoteOnFilter;
  gCopyFilterProc = CriteriaActive() ? CriteriaCopyFilter : AcceptAllEvents;
}

void SetNoteRangeEditFilter() { gEditFilterProc = CriteriaActive() ? CriteriaNoteFilter : NoteRangeFilter; }

void SetLaneEditFilter() {
  // Drum views test rows; other views use the note range.
  if (IsDrumViewMode(gCurrentViewMode)) gEditFilterProc = IsCurrentEventInSelectedRows;
  else SetNoteRangeEditFilter();
}

void SetNoteRangeFilters() {
  SetNoteRangeEditFilter();
  // Copies leave out flagged events; with criteria, notes must also pass the criteria test.
  gCopyFilterProc = CriteriaActive() ? CriteriaCopyFilter : UnflaggedEventFilter;
}

bool IsNoteRangeEditActive() {
  if (!IsEditorWindowInFront()) return false;
  bool flag;
  // Active only in front editor windows showing notes or drums, and only when marked drum rows
  // select, pointer mode 3 or 4 is on, or pointer mode 0 has a narrowed note range such as 36..48.
  if (SelectsMarkedDrumRows()) flag = true;
  else if (gPointerMode == kCursorPointerMode3 || gPointerMode == kCursorPointerMode4) flag = true;
  else flag = gPointerMode == 0 && (gFilterHighNote != 127 || gFilterLowNote != 0);
  return flag && IsNoteOrDrumView(gCurrentViewMode);
}

bool IsWholeSongSelected() {
  if (!gCurrentSong) return false;
  // A start at tick 1 or earlier counts, since event headers are written with times of at least 1.
  return gTimeSelection.start.tick <= 1 && gTimeSelection.end.tick >= ReadU32BE(gCurrentSong + kSongEndTick);
}

void UpdateEventFilters() {
  int16_t front = GetFrontWindowKind();
  if (IsNoteRangeEditActive()) {
    SetLaneEditFilter();
    // Copies take exactly what edits take.
    gCopyFilterProc = gEditFilterProc;
  } else if (front == kMainEditorWindowKind && !IsNoteDrumOrAudioView(gCurrentViewMode)) {
    gEditFilterProc = VelocityLaneFilter;
    gCopyFilterProc = LaneEventFilter;
  } else if (front == kSongListKind || (front == kTrackWindowKind && IsWholeSongSelected())) {
    SetDefaultEventFilters();
  } else {
    SetNoteRangeFilters();
  }
  gSavedCopyFilterProc = gCopyFilterProc;
}

int32_t InstallContextFilters() {
  // Both start rejecting every event, so contexts that set nothing (remote, instruments, markers,
  // conductor list) take no events.
  gEditFilterProc = gCopyFilterProc = RejectAllEvents;
  gRemovedEventBytes = 0;
  switch (gEditContextKind) {
    case kContextEventList:
      // The event list first spans its selected events, then shares the selected-event filters
      // below.
      SpanSelectedEvents();
      [[fallthrough]];
    case kContextEditorNotes:
    case kContextEditorLane:
    case kContextWindow15:
      gEditFilterProc = SelectedNoteFilter;
      gCopyFilterProc = SelectedEventFilter;
      break;
    case kContextConductorList: SpanSelectedConductorRecords(); break;
    case kContextRemote:
    case kContextInstruments:
    case kContextMarkers: break;
    default: {
      // UpdateEventFilters overwrites the saved copy filter, so it is kept here and put back
      // afterwards.
      EventFilterProc saved = gSavedCopyFilterProc;
      UpdateEventFilters();
      gSavedCopyFilterProc = saved;
      break;
    }
  }
  return 0;
}
