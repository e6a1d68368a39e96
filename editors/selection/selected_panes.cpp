/*
 * Turns the main editor's selected panes (the bits of gPaneVisitMask) into the track selection. It
 * also supplies the two stored pane procedures, which select or clear the events of a track pane's
 * track.
 */
#include "editors/selection/selected_panes.h"

#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/stored_pane_procedures.h"
#include "song/events/utility_event_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/track_selection.h"

namespace {

// The visit mask has one bit per pane, so only panes 0..31 can ever count as selected.
constexpr int16_t kMaskedPanes = 32;

bool IsSelectedTrackPane(int16_t k) {
  // Checking k first keeps the shift inside the mask's width, and kind 0 limits the test to track
  // panes.
  return k < kMaskedPanes && ((gPaneVisitMask >> k) & 1) && gEditorPanes[k].kind == 0;
}

}  // namespace

void ApplySelectedPanes() {
  ClearTrackSelectionMask();
  for (int16_t k = 0; k < gEditorPaneCount; ++k)
    if (IsSelectedTrackPane(k)) SelectTrackSlot(gEditorPanes[k].track);
  RecomputeSelectionBounds(gTrackSelection, true);
}

namespace {

// Only a track pane shows a track's events (the tempo, master and plug-in panes name none).
bool IsTrackPaneCurrent() { return gEditorPanes[gCurrentPaneIndex].kind == 0 && IsSongTrackCurrent(); }

// The existing selection is cleared first, so only the events in the time range end up selected.
void SelectPaneRange() {
  if (!IsTrackPaneCurrent()) return;
  ClearEventSelection();
  SelectEventsInRange();
}

void ClearPaneSelection() {
  if (IsTrackPaneCurrent()) ClearEventSelection();
}

}  // namespace

void InstallStoredPaneProcedures() {
  gStoredPaneProcedure = SelectPaneRange;
  gSecondStoredPaneProcedure = ClearPaneSelection;
}
