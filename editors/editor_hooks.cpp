#include "editors/automation/parameter_recording.h"
#include "editors/automation/recorded_mix_points.h"
#include "editors/editor_hooks.h"
#include "editors/selection/selected_panes.h"
#include "editors/lanes/lane_columns.h"
#include "editors/panes/drum_list_names.h"
#include "editors/panes/drum_list_width.h"
#include "editors/panes/grid_lines.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/panes/timeline_zoom.h"

#include "editors/editor_key_routes.h"
#include "editors/follow/step_input.h"
#include "editors/key_command_hooks.h"
#include "editors/lanes/lane_scale.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/lanes/lane_tools.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_values.h"
#include "editors/note_moves/bar_line_drag.h"
#include "editors/note_moves/note_body_clicks.h"
#include "editors/note_moves/note_durations.h"
#include "editors/note_moves/note_velocity.h"
#include "editors/scale_time/scale_time.h"
#include "editors/note_entry/keyboard_audition.h"
#include "editing/transforms/transform_menu.h"
#include "editors/toolbar/toolbar_clicks.h"
#include "editors/views/pane_header_clicks.h"
#include "editors/selection/event_hit_test.h"
#include "editors/selection/selection_hooks.h"
#include "editors/selection/selection_tracker.h"
#include "sequencer/clock/sequencer_clock.h"
#include "base/event_records.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/editor_pane_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/window_sizing.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/window_activation.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/documents/document_hooks.h"
#include "editors/track_window_clicks.h"
#include "editors/transport_keys.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "editors/views/view_modes.h"
#include "editors/tracklist/track_list_keys.h"
#include "song/model/window_redraw.h"

namespace {

// Marks the track armed (bit 0x10 of its type byte). The recording record's input flag and the
// count of armed inputs belong to audio recording, which asks nothing of this step: the flag is
// left as it is and the answer is false.
bool ArmTrackForRecording(bool skipArm, bool) {
  if (!skipArm && gCurrentTrack) gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
  return false;
}

// No open window keeps an entry index: the list windows name their track by its number and
// the insert racks live in their tracks' records, so nothing is lowered.
void LowerEntryIndexes(int32_t) {}

// The panes drop the place their note drawing last started from and the editor is redrawn.
void MarkRowsForRedraw() {
  MarkEditorPanesDirty();
  InvalidateEditorWindow();
}

// The track window shows the current track's name and number on its row: it is redrawn.
void InvalidateTrackRow() { InvalidateTrackWindow(); }

// The note values follow the new resolution, the panes are laid out again and the editor
// redrawn.
void RefreshViewsAfterResolutionChange() {
  RecomputeNoteValuesForResolution();
  MarkEditorPanesDirty();
  InvalidateEditorAndLanes();
}

// The grid's tuplet bits: those of the grid value when it has one of its own, else those of
// the note value.
uint32_t NoteValueGridFlags() {
  return gNoteValueState.gridValue != 0 ? gNoteValueState.gridMask : gNoteValueState.noteMask;
}

// The ruler shows time code while the counter does (its mode 1).
bool IsCounterInTimeCode() { return GetCounterMode() == 1; }

// The main editor took a new size: its panes share the height it has now and their scroll
// ranges follow the rows each shows.
void FollowEditorSize(AppWindow*) {
  PlaceEditorPanes();
  UpdateAllPaneScrollers();
}

// A row of the editor shows the current track in a drum view.
bool IsTrackInDrumView() {
  int16_t all = 0, drum = 0, note = 0;
  CountRowsShowingTrack(&all, &drum, &note);
  return drum > 0;
}

}  // namespace

namespace {

// A drag in a pane with the arrow or the rectangle tool: the selection tracker, from the click
// (the second press of a double-click opens a note's or a sequence block's dialog).
void TrackSelectionFromClick(Point where, EventRecord* event) {
  gLastMousePoint = where;
  TrackEditorSelection(event ? event->modifiers : 0, gLastClickCount >= 2);
}

// The main editor coming to the front while stopped with the audition tool takes step input
// afresh: notes played meanwhile and keys held then are forgotten.
void MainEditorActivated(AppWindow*, bool active) {
  if (active && !IsClockTaskPlaying() && gNoteTool == kAuditionTool) ResetStepInput();
}

// The velocity tool's press on a velocity handle (in a drum view, on a note) drags the
// velocity; any other press is not taken.
bool DragVelocityHandle(Point where, EventRecord*) {
  gLastMousePoint = where;
  if (!HandleNoteAreaClick()) return false;
  if (!DragDrumNoteVelocity()) DragNoteVelocity();
  return true;
}

void DragBarLineFromClick(int32_t bar, Point where) {
  gLastMousePoint = where;
  DragBarLine(bar);
}

void StepVelocitiesFromKey(int16_t delta) { StepSelectedVelocities(delta); }

// The note moves, velocity and length edits and bar-line drags take their clicks and keys.
void InstallNoteMoveRoutes() {
  gEditorClickRoutes.velocityHandleClick = DragVelocityHandle;
  gEditorClickRoutes.dragBarLine = DragBarLineFromClick;
  gSelectionHooks.clickNoteBody = ClickNoteBody;
  gSelectionHooks.dragBlockEvent = DragBlockEvent;
  gSelectionHooks.dragBlockLength = DragBlockLength;
  gKeyCommandHooks.changeSelectedDurations = NudgeSelectedDurations;
  gKeyCommandHooks.changeSelectedVelocities = StepVelocitiesFromKey;
}

}  // namespace

void InstallEditorHooks() {
  InstallParameterRecordingHooks();
  InstallRecordedMixPointHooks();
  gSongEditorHooks.armNewTrack = ArmTrackForRecording;
  gSongEditorHooks.lowerEntryIndexesAbove = LowerEntryIndexes;
  gSongEditorHooks.markRowsForRedraw = MarkRowsForRedraw;
  gSongEditorHooks.invalidateCurrentTrackRow = InvalidateTrackRow;
  gSongEditorHooks.isCurrentTrackInDrumView = IsTrackInDrumView;
  gSongEditorHooks.rescaleCurrentTrackEventTimes = ScaleCurrentTrackToResolution;
  gTransformMenuHooks.runScaleTimeDialog = OpenScaleTimeDialog;
  gSongEditorHooks.allowedTrackViewMode = GetAllowedTrackViewMode;
  gSongEditorHooks.controllerNamesDisposed = ForgetControllerNameList;
  gSongEditorHooks.runWindowKeyActions = [](uint32_t tick, uint32_t mask) {
    LocateAndShowInWindows(tick, mask == kAllWindowKinds ? kEditorWindowKindsMask : mask);
  };
  gConductorRefreshHooks.refreshAfterResolutionChange = RefreshViewsAfterResolutionChange;
  gDocumentHooks.applyNoteValues = ApplyStoredNoteValues;
  gDocumentHooks.storeNoteValues = StoreNoteValues;
  InstallEditorClicks();
  InstallPaneHeaderClicks();
  InstallTrackWindowClicks();
  InstallTrackListActivation();
  gEditorClickRoutes.selectionTracker = TrackSelectionFromClick;
  InstallStoredPaneProcedures();
  InstallEditorKeyRoutes();
  SetWindowActivateProc(kMainEditorWindowKind, MainEditorActivated);
  InstallNoteMoveRoutes();
  gEditorClickRoutes.laneClick = HandleLaneClick;
  gEditorClickRoutes.laneTitleClick = HandleLaneTitleClick;
  gSelectionHooks.trackKeyboardAudition = TrackKeyboardAudition;
  gEditorClickRoutes.drumKeyClick = ClickInDrumKeys;
  gSelectionHooks.clickProgramEvent = [](int16_t h, int16_t v) { return OpenProgramEventAtClick(Point{v, h}); };
  InstallToolbarClicks();
  InstallLaneScaleHooks();
  gEditorPaneHooks.selectLaneController = SelectLaneController;
  gEditorPaneHooks.allowedSlotViewMode = GetAllowedViewMode;
  gEditorPaneHooks.drumListRows = GetDrumListRows;
  gEditorPaneHooks.followPaneViews = UpdateDrumListWidth;
  gZoomHooks.rebuildBendReference = BuildBendReferenceColumns;
  SetGridFlagsSource(NoteValueGridFlags);
  SetTimeCodeDisplaySource(IsCounterInTimeCode);
  SetWindowScrollerProc(kMainEditorWindowKind, FollowEditorSize);
  gEditorClickRoutes.resetEventTemplate = [] {
    if (gKeyCommandHooks.resetEventTemplate) gKeyCommandHooks.resetEventTemplate();
  };
}
