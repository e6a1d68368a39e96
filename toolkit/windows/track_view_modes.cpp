/*
 * Keeps the main editor's rows, or panes, consistent with the current track's view mode and the
 * track selection. A track row's mode is passed through UsableMode, which applies the editors'
 * allowed mode and falls back to the note view when a drum view has no drum data. The track stores
 * one view mode of its own. That stored mode is written only while exactly one row shows the
 * track, and it is read back into rows by restore, relayout and fit. The refresh functions then
 * rebuild gSelectedRowMask and invalidate the affected windows.
 */
#include "toolkit/windows/track_view_modes.h"

#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_pane_hooks.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_copies.h"

// Bit k is set when pane k is a track row whose track is in the track selection.
uint32_t gSelectedRowMask = 0;

namespace {

// Kinds below 1 are track rows; higher kinds are instrument or plug-in rows.
bool IsTrackRow(const EditorPane& pane) { return pane.kind < 1; }

// The track template never counts as a real current track.
bool HasRealCurrentTrack() {
  return gCurrentSong && HasValidCurrentTrack() && gCurrentTrack != gTrackTemplate;
}

int16_t CurrentTrackNumber() { return HasRealCurrentTrack() ? gCurrentTrack[kTrackNumber] : -1; }

int16_t PaneCount() {
  // The count is clamped to the range 0 through kMaxEditorPanes before it is used to index
  // gEditorPanes.
  return gEditorPaneCount < 0 ? 0 : gEditorPaneCount > kMaxEditorPanes ? kMaxEditorPanes : gEditorPaneCount;
}

// The mode a row of the current track takes for a request: the editors' allowed mode, and
// a drum view needs the track's drum data.
uint8_t UsableMode(uint8_t mode) {
  mode = uint8_t(GetAllowedTrackRowMode(mode));
  if (!IsDrumViewMode(mode)) return mode;
  // With no real track, or a track without drum data, a drum request becomes the note view.
  return HasRealCurrentTrack() && TrackEntryView(gCurrentTrack).DrumData() ? mode : kNoteViewMode;
}

}  // namespace

bool IsDrumViewMode(int16_t mode) { return mode == kDrumViewMode || mode == kWideDrumViewMode; }

bool IsEditorWindowInFront() { return GetFrontWindowKind() == kMainEditorWindowKind; }

void CountRowsShowingTrack(int16_t* all, int16_t* drum, int16_t* note) {
  *all = *drum = *note = 0;
  int16_t track = CurrentTrackNumber();
  // Without a real current track the counts stay zero.
  for (int16_t k = 0; track >= 0 && k < PaneCount(); ++k) {
    const EditorPane& pane = gEditorPanes[k];
    if (!IsTrackRow(pane) || pane.track != track) continue;
    ++*all;
    if (IsDrumViewMode(pane.viewMode)) ++*drum;
    else if (pane.viewMode == kNoteViewMode) ++*note;
  }
}

uint8_t GetRowViewModeForSlot(int16_t slot) {
  for (int16_t k = 0; k < PaneCount(); ++k) {
    // The slot is the pane's kind minus kPaneKindPluginBase; the first matching pane gives the
    // mode.
    if (gEditorPanes[k].kind >= kPaneKindPluginBase && gEditorPanes[k].kind - kPaneKindPluginBase == slot)
      return gEditorPanes[k].viewMode;
  }
  return kNoRowViewMode;
}

bool IsNoteOrDrumView(int16_t mode) { return mode == kNoteViewMode || IsDrumViewMode(mode); }

bool IsNoteDrumOrAudioView(int16_t mode) { return IsNoteOrDrumView(mode) || mode == kAudioViewMode; }

int16_t GetLaneViewIndex() {
  int16_t mode = gCurrentViewMode;
  // An instrument or plug-in row shows the mode its row allows.
  if (gCurrentPaneSlot >= 1 && gEditorPaneHooks.allowedSlotViewMode) mode = gEditorPaneHooks.allowedSlotViewMode(mode);
  if (mode == kWideDrumViewMode) mode = kDrumViewMode;
  // The wide drum view counts as the drum view, and modes below 2 give index 0; mode 5, for
  // instance, gives 3.
  return mode - 2 < 0 ? 0 : int16_t(mode - 2);
}

void RememberTrackViewMode(uint8_t mode, bool when) {
  if (!when || !HasRealCurrentTrack() || mode == kSpecialViewMode || mode == kMasterViewMode) return;
  int16_t all, drum, note;
  CountRowsShowingTrack(&all, &drum, &note);
  // The mode is stored only when a single row shows the track, so one of several rows cannot
  // overwrite the track's stored mode. The special and master modes are never stored.
  if (all == 1) gCurrentTrack[kTrackViewMode] = mode;
}

void ApplyViewMode(uint8_t mode) {
  if (PaneCount() == 0) return;
  // An index at or beyond the pane count falls back to the first pane.
  EditorPane& pane = gEditorPanes[gCurrentPaneIndex < PaneCount() ? gCurrentPaneIndex : 0];
  pane.viewMode = UsableMode(mode);
  gCurrentViewMode = pane.viewMode;
  RememberTrackViewMode(pane.viewMode, true);
  InvalidateEditorWindow();
}

void RestoreRowViewMode(bool flag) {
  if (!flag || !HasRealCurrentTrack() || PaneCount() == 0) return;
  EditorPane& pane = gEditorPanes[gCurrentPaneIndex < PaneCount() ? gCurrentPaneIndex : 0];
  if (!IsTrackRow(pane)) return;
  pane.viewMode = UsableMode(gCurrentTrack[kTrackViewMode]);
  gCurrentViewMode = pane.viewMode;
}

// On return, index is written only when a row is found; it is left untouched otherwise.
bool FindRowForTrack(int16_t track, int16_t* index) {
  for (int16_t k = 0; k < PaneCount(); ++k) {
    if (IsTrackRow(gEditorPanes[k]) && gEditorPanes[k].track == track) {
      *index = k;
      return true;
    }
  }
  return false;
}

void UpdateSelectedRowMask() {
  uint32_t mask = 0;
  for (int16_t k = 0; k < PaneCount(); ++k) {
    const EditorPane& pane = gEditorPanes[k];
    if (IsTrackRow(pane) && IsSlotInSelection(gTrackSelection, pane.track)) mask |= 1u << k;
  }
  gSelectedRowMask = mask;
}

void SyncEditorPaneSelection() {
  int16_t index;
  int16_t track = CurrentTrackNumber();
  bool onOtherTrack = gCurrentPaneIndex >= 0 && gCurrentPaneIndex < PaneCount() &&
                      gEditorPanes[gCurrentPaneIndex].track != track;
  // The current pane moves only when it shows another track and a row for the current track
  // exists; it goes to the first such row.
  if (track >= 0 && onOtherTrack && FindRowForTrack(track, &index)) SelectEditorPaneIndex(index);
  RefreshEditorRows();
}

void RelayoutRowsForTrack(bool relayout) {
  int16_t track = CurrentTrackNumber();
  if (track < 0) return;
  // Every row of the current track takes the track's stored mode, made usable.
  uint8_t mode = UsableMode(gCurrentTrack[kTrackViewMode]);
  for (int16_t k = 0; k < PaneCount(); ++k) {
    if (IsTrackRow(gEditorPanes[k]) && gEditorPanes[k].track == track) gEditorPanes[k].viewMode = mode;
  }
  if (relayout) LayoutEditorPanes();
  RefreshEditorRows();
}

void FitRowsToTrackKinds() {
  // The song context is pushed because SelectTrackWithNumber changes the current track for each
  // row; popping it brings the caller's track back.
  if (!gCurrentSong || PushSongContext() != noErr) return;
  bool changed = false;
  for (int16_t k = 0; k < PaneCount(); ++k) {
    EditorPane& pane = gEditorPanes[k];
    if (!IsTrackRow(pane) || !SelectTrackWithNumber(pane.track)) continue;
    // Rows whose mode is still usable keep it, and only rows that are no longer valid take the
    // track's stored mode.
    if (UsableMode(pane.viewMode) == pane.viewMode) continue;
    pane.viewMode = UsableMode(gCurrentTrack[kTrackViewMode]);
    changed = true;
  }
  PopSongContext();
  if (!changed) return;
  // The current view mode follows the current pane's new mode, but only when that pane is a track
  // row.
  if (gCurrentPaneIndex >= 0 && gCurrentPaneIndex < PaneCount() && IsTrackRow(gEditorPanes[gCurrentPaneIndex]))
    gCurrentViewMode = gEditorPanes[gCurrentPaneIndex].viewMode;
  LayoutEditorPanes();
  InvalidateEditorWindow();
}

void RefreshEditorRows() {
  UpdateSelectedRowMask();
  InvalidateEditorWindow();
}

void RefreshTrackListControl(int16_t track, bool relayout) {
  // The track is selected first, because the relayout and the row invalidation act on the current
  // track.
  SelectTrackNumber(track);
  InvalidateTrackWindow();
  if (relayout) RelayoutRowsForTrack(true);
  else RefreshEditorRows();
  InvalidateEditorAndLanes();
}

void RefreshTrackListRow(int16_t track, bool rows, bool relayout) {
  SelectTrackNumber(track);
  InvalidateCurrentTrackRow();
  if (rows && relayout) RelayoutRowsForTrack(true);
  else if (rows) RefreshEditorRows();
  InvalidateEditorAndLanes();
}
