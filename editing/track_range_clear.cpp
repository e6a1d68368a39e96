// The clear of whole tracks, of the selected tracks and panes as one undoable step, and the
// dispatcher that hands Clear to the window in front.
#include <cstring>

#include "editing/context_delete_hooks.h"
#include "editing/edit_context.h"
#include "editing/insert_remove_time.h"
#include "editing/event_filters.h"
#include "editing/time_range_clear.h"
#include "editing/track_views.h"
#include "editors/timeline/lane_values.h"
#include "editors/automation/automation_points.h"
#include "audio/regions/region_track_edits.h"
#include "base/error_report.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/events/event_sort.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_iterators.h"
#include "song/model/track_length.h"
#include "song/prefs/drum_list_rows.h"
#include "song/sections/track_sections.h"
#include "song/model/track_selection.h"
#include "song/model/track_settings.h"
#include "song/model/track_template.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kTrackEditCloseCode = 2;


// The track's audio in the selection: cut out when the rest moves up, else silenced.
void ClearTrackAudioRange(const ClearRequest& request) {
  if (SetRegionRangeAtTicks(gTimeSelection.start.tick, gTimeSelection.end.tick, request.shift != 0, false) != noErr)
    ReportError(memFullErr);
}

// A frozen track's rendered audio stays in line with its events whatever takes part; while it
// is the active list, this is its one cut (the active cut below passes it over).
void ClearAlternateAudioRange(const ClearRequest& request) {
  if (SetAlternateRegionRangeAtTicks(gTimeSelection.start.tick, gTimeSelection.end.tick, request.shift != 0) != noErr)
    ReportError(memFullErr);
}

// Whether a visible track pane of the current track shows a view other than an audio view.
bool CurrentTrackShowsEvents() {
  bool events = false, audio = false;
  GetTrackShownViews(gCurrentTrack, &events, &audio);
  return events;
}

// A frozen track plays its rendered audio; its events still go with a clear unless its
// instrument (or, without one, the track itself) plays through an output device of these kinds.
bool IsFrozenEventTrack() {
  static const uint8_t kAudioOutputKinds[] = {13, 14, 15, 16, 17, 19, 23, 24, 127};
  if (!IsAlternateRegionListActive()) return false;
  uint8_t device = GetTrackOutputDeviceKind();
  for (uint8_t kind : kAudioOutputKinds)
    if (device == kind) return false;
  return true;
}

}  // namespace

void AddSlotToScope(uint8_t* scope, int32_t slot) {
  if (slot < 0 || slot >= kMaxTrackNumbers) return;
  scope[kSelectionMask + (slot >> 3)] |= uint8_t(1 << (slot & 7));
  if (slot < scope[kSelectionFirstSlot]) scope[kSelectionFirstSlot] = uint8_t(slot);
  if (slot > scope[kSelectionLastSlot]) scope[kSelectionLastSlot] = uint8_t(slot);
}

void AddEmptyTracksToScope(uint8_t* scope) {
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (entry && IsEmptyTrack(entry)) AddSlotToScope(scope, entry[kTrackNumber]);
  }
}

bool EventsTakePartInClear() {
  if (IsFrozenEventTrack()) return true;
  return gEditContextKind != kContextEditorNotes || CurrentTrackShowsEvents();
}


namespace {

void CutFocusedAutomation(const ClearRequest& request, bool audio) {
  AutomationListRef ref = GetFocusedAutomationListRef();
  Handle list = GetReferencedPointList(ref);
  if (!list) return;
  if (gEditContextKind == kContextEditorLane && gCurrentViewMode - kLaneViewModeOffset >= kFirstAutomationLane) {
    ClearLaneRange(request.shift);
  } else if (audio || IsVelocityLaneContext() || request.shift != 0) {
    CutPointListRange(list, gTimeSelection.start.sample, gTimeSelection.end.sample, request.shift != 0,
                      kAllPointKinds, kNoPluginIndex);
  } else {
    return;
  }
  RefreshAutomationPlayback(ref.rack);
}

// With a shift the track is as long as before less the removed time (or ends at the range
// start when the range reached beyond it); without one its end is recomputed (over the
// records the clear's walk did not pass ahead of the range).
void UpdateLengthAfterClear(const ClearRequest& request) {
  int32_t shift = request.shift;
  uint32_t start = gTimeSelection.start.tick;
  uint32_t end = gTimeSelection.end.tick;
  uint32_t length = GetTrackLength();
  if (shift == 0) {
    ComputeTrackEnd(request.before.bytes > 0 ? &request.before : nullptr);
    return;
  }
  if (start >= length) return;
  int64_t changed = int64_t(length) + shift - 1;
  if (end > length) changed += end - length;
  SortTrackEvents();
  if (changed > 1) SetTrackLength(uint32_t(changed));
  // A playing clock places a sectioned track in its moved sections again.
  if (GetTrackSectionList(gCurrentTrack)) NoteTrackListReplaced(gCurrentSongHandle, GetCurrentTrackIndex());
}

void ForgetTrackName() { std::memset(gCurrentTrack + kTrackName, ' ', kTrackNameLength); }

struct TracksClear {
  ClearRequest* request;
  int16_t undoKind;
  bool paneContext;
};

int32_t ClearOneTrack(void* arg) {
  auto* request = static_cast<ClearRequest*>(arg);
  if (request->abort) return 0;
  ClearTrackRange(request);
  return 0;
}

void ClearVisiblePanes(ClearRequest* request) {
  int16_t savedPane = gCurrentPaneIndex;
  for (int16_t k = 0; k < gEditorPaneCount && !request->abort; ++k) {
    if (gEditorPanes[k].flags & kPaneHidden) continue;
    SelectEditorPaneIndex(k);
    SelectTrackNumber(gEditorPanes[k].track);
    ClearPaneRange(request);
  }
  if (gEditorPaneCount > 0) SelectEditorPaneIndex(savedPane);
}

// The same whole-song rule as the time operations: a clear limited by the note range is not
// one (the conductor map and markers stay; only the tracks it leaves empty go).
bool IsWholeSongClear() {
  TrackSelectionRequest request;
  FillTrackSelectionRequest(&request, false);
  return request.wholeSong != 0;
}

// The tracks the step keeps: the selected ones, those the visible panes show, and every empty
// track (the clear removes empty tracks at its end).
void BuildClearScope(bool paneContext, uint8_t* scope) {
  SaveTrackSelection(scope);
  if (paneContext)
    for (int16_t k = 0; k < gEditorPaneCount; ++k)
      if (!(gEditorPanes[k].flags & kPaneHidden)) AddSlotToScope(scope, gEditorPanes[k].track);
  AddEmptyTracksToScope(scope);
}

bool IsPluginPaneVisible() {
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (!(gEditorPanes[k].flags & kPaneHidden) && gEditorPanes[k].kind >= kPaneKindPluginBase) return true;
  return false;
}

int32_t RunTracksClear(void* arg) {
  auto* clear = static_cast<TracksClear*>(arg);
  if (clear->undoKind > 0) SetCurrentUndoKind(clear->undoKind);
  // The racks' states (their point lists) go into the step before a plug-in pane's clear.
  if (clear->undoKind > 0 && clear->paneContext && IsPluginPaneVisible()) {
    OSErr err = KeepInstrumentTableInUndo();
    if (err != noErr) {
      ReportError(err);
      return 0;
    }
  }
  bool wholeSong = IsWholeSongClear();
  if (clear->paneContext) {
    ClearVisiblePanes(clear->request);
  } else {
    ForEachSelectedTrackBusy(ClearOneTrack, clear->request);
  }
  if (wholeSong) {
    ShiftConductorRecords(0);
    ShiftMarkersInSelection(0);
    StoreConductorEndTick();
  }
  RemoveEmptyTracks();
  return 0;
}

struct KeptTracksEdit {
  UndoableEdit edit;
  void* context;
  uint8_t selection[kTrackSelectionSize];
};

int32_t RunWithUserSelection(void* arg) {
  auto* kept = static_cast<KeptTracksEdit*>(arg);
  RestoreTrackSelection(kept->selection);
  return kept->edit(kept->context);
}

}  // namespace

int32_t RunUndoableEditKeepingTracks(const uint8_t* scope, UndoableEdit edit, void* context) {
  KeptTracksEdit kept{edit, context, {}};
  SaveTrackSelection(kept.selection);
  RestoreTrackSelection(scope);
  int32_t ran = RunUndoableEdit(RunWithUserSelection, &kept);
  if (ran) KeepSelectionForUndo(kept.selection);  // Undo shows the user's tracks, not the scope
  RestoreTrackSelection(kept.selection);
  return ran;
}

void ClearTrackRange(ClearRequest* request) {
  ClearRequest none;
  if (!request) request = &none;
  if (!HasValidCurrentTrack()) return;
  bool opened = (request->flags & kClearOwnUndoStep) != 0;
  if (opened && BeginTrackEditChecked() != noErr) {
    request->abort = 1;
    return;
  }
  ResetEditorViewForEdit();
  bool events = EventsTakePartInClear();
  bool audio = IsAudioAreaContext();
  CutFocusedAutomation(*request, audio);
  ClearAlternateAudioRange(*request);
  if ((audio || events) && !IsAlternateRegionListActive() && CurrentTrackHasAudibleRegions())
    ClearTrackAudioRange(*request);
  request->before = KnownEventRun();  // the request goes from track to track
  if (events) ClearTimeRangeInTrack(request);
  if (!(request->flags & kClearKeepLength)) UpdateLengthAfterClear(*request);
  if (GetTrackLength() == 0 && !(request->flags & kClearKeepName)) ForgetTrackName();
  // The track edit closes whenever it was opened above, whatever the other flags say.
  if (opened) EndTrackEditWithCode(kTrackEditCloseCode);
  MarkEditorPanesDirty();
}

void ClearSelectedTracksRange(ClearRequest* request, int16_t undoKind, bool paneContext) {
  ClearRequest own;
  if (!request) request = &own;
  *request = ClearRequest();
  request->flags = undoKind == kUndoKindClear ? kClearFlagsClear
                   : undoKind > 0             ? kClearFlagsCut
                                              : kClearFlagsNoUndoKind;
  TracksClear clear{request, undoKind, paneContext};
  if (undoKind > 0) {
    uint8_t scope[kTrackSelectionSize];
    BuildClearScope(paneContext, scope);
    RunUndoableEditKeepingTracks(scope, RunTracksClear, &clear);
  } else {
    RunTracksClear(&clear);
  }
}

void ClearInContext(ClearRequest* request, int16_t undoKind) {
  StoreConductorEndTick();
  switch (gEditContextKind) {
    case kContextEditorNotes:
    case kContextEditorLane:
      ClearSelectedTracksRange(request, undoKind, true);
      break;
    case 1:
    case kContextTrackWindow:
    case kContextEventList:
      ClearSelectedTracksRange(request, undoKind, false);
      break;
    case kContextWindow15:
      ClearSelectedTracksRange(request, undoKind, false);
      RunContextTextCommand(kTextCommandClear);
      break;
    default:
      DeleteInOtherWindow(undoKind);
      break;
  }
  if (gEditContextKind != kContextJukebox) UpdateSongEnd();
  RedrawAll(0);
}

namespace {


// Whether the editor's drum list has selected rows of the current track: Clear then also
// takes the current row out of the list.
bool ClearsDrumRow() {
  if (gEditContextKind != kContextEditorNotes || !IsSongTrackCurrent()) return false;
  const uint8_t* map = MarkedRowsDrumMap();
  return map && map[kDrumMapRowCount] > 0;
}

}  // namespace

void ClearSelection() {
  int32_t drumTrack = ClearsDrumRow() ? GetCurrentTrackIndex() : -1;
  ClearInContext(nullptr, kUndoKindClear);
  if (drumTrack < 0) return;
  SetCurrentTrackIndex(drumTrack);
  if (!DeleteCurrentDrumRow()) return;
  UpdateEventFilters();
  MarkEditorPanesDirty();
  InvalidateEditorWindow();
}
