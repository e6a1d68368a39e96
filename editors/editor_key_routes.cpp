#include "editors/editor_key_routes.h"

#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editors/adjacent_marker.h"
#include "editors/lanes/lane_columns.h"
#include "editors/follow/step_input.h"
#include "editors/key_command_hooks.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "plugins/host/plugin_editor_windows.h"
#include "editors/panes/pane_stack.h"
#include "editors/panes/timeline_scrolling.h"
#include "editors/views/track_switches.h"
#include "editors/views/view_modes.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/context_help.h"
#include "toolkit/windows/counter_fields.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_lists.h"
#include "song/events/time_selection.h"
#include "song/model/window_redraw.h"

namespace {

// The key's own command state chooses the grid: the key may be up again by the time its event
// is taken.
void ToggleDottedFromKey(bool grid) { ToggleTupletBitFor(kTupletDotted, grid); }

void GoToAdjacentMarkerFromKey(bool backward) { GoToAdjacentMarker(backward); }

// 'R' and the tool bar's 'R' button: the event template loses its kind and starts again at the
// time selection's start.
void ResetEventTemplate() {
  gEventCommand = 0;
  InitSeqEventHeader(gEventTemplate, gTimeSelection.start.tick);
  InvalidateEditorWindow();
}

// Step input swings as the pencil does: by the swing percentage where the note value takes it.
int32_t SwungStepTicks(int32_t tick) { return SwingOffset(tick, SwingForGrid(GetNoteValue())); }
int32_t StepEnteredNoteLength(int32_t tick) { return EnteredNoteLength(tick); }

// Option-S and option-M: what a click in the solo or the mute column does to the selected
// tracks, shift making it exclusive as option does in the column.
void TrackColumnFromKey(uint8_t column, bool shift) {
  if (column == 'S') SoloSelectedTracks(shift);
  else MuteOrSoloSelectedTracks(shift);
}

}  // namespace

// After a pane's view changed: the tools and the edit filters follow the view.
void FollowViewModeChange() {
  if (!IsNoteDrumOrAudioView(gCurrentViewMode)) ResetLaneDragState();
  ApplyViewModeTools();
  UpdateEventFilters();
  InvalidateEditorWindow();
}

void SelectViewModeFromKey(int16_t mode) {
  if (mode < 0 || mode > 8 || gEditorPaneCount <= 0) return;
  SetEditorViewMode(mode);
  RememberTrackViewMode(uint8_t(gCurrentViewMode), gCurrentPaneSlot == 0 && gEditorPanes[gCurrentPaneIndex].kind < 1);
  FollowViewModeChange();
}

void SetNoteValueFromKey(int16_t fraction, bool keepOthers) {
  for (int16_t k = 0; k <= 4; ++k)
    if (fraction == (1 << k)) return NoteValueKey(k, keepOthers);
}

void ToggleTupletFromKey(int16_t tuplet, bool grid) {
  switch (tuplet) {
    case 3: return ToggleTupletBitFor(kTupletTriplet, grid);
    case 5: return ToggleTupletBitFor(kTupletQuintuplet, grid);
    case 7: return ToggleTupletBitFor(kTupletSeptuplet, grid);
    default: return;
  }
}

void ScrollEditorFromKey(int16_t part) {
  if (!gMainEditorRecord.window) return;
  BeginTimelineDraw();
  ScrollHorizontalAction(gMainEditorRecord.hScrollBar, ControlPartCode(part));
}

void InstallEditorKeyRoutes() {
  gKeyCommandHooks.showCounterAtLocateBar = EditCounterBarFieldAtBarStart;
  gKeyCommandHooks.selectViewMode = SelectViewModeFromKey;
  gKeyCommandHooks.passKeyToPluginWindow = PassKeyToPluginWindow;
  gViewModeChangedProc = FollowViewModeChange;
  gKeyCommandHooks.selectEditTool = SelectEditTool;
  gKeyCommandHooks.setNoteValue = SetNoteValueFromKey;
  gKeyCommandHooks.toggleTuplet = ToggleTupletFromKey;
  gKeyCommandHooks.toggleDotted = ToggleDottedFromKey;
  gKeyCommandHooks.scrollEditor = ScrollEditorFromKey;
  gKeyCommandHooks.goToAdjacentMarker = GoToAdjacentMarkerFromKey;
  gKeyCommandHooks.resetEventTemplate = ResetEventTemplate;
  gKeyCommandHooks.trackColumnKey = TrackColumnFromKey;
  gKeyCommandHooks.showContextHelp = ShowContextHelp;
  gStepInputHooks.noteValueTicks = GetNoteValue;
  gStepInputHooks.swungStepTicks = SwungStepTicks;
  gStepInputHooks.enteredNoteLength = StepEnteredNoteLength;
  gStepInputHooks.playNotesInRange = AuditionNotesInRange;
}
