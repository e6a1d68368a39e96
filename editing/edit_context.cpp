/*
 * Picks the editing context that menu commands act in from the front window's kind and answers
 * questions about it for the commands. SetEditContextKind maps the front window through
 * kWindowContexts, falling back for unlisted windows to the editor's notes or lane context by the
 * current view mode. For the song list it also makes the list's song current, selects every track
 * and spans the whole song, then installs the context's event filters. The predicates all read
 * gEditContextKind, so they describe the front window as of the last SetEditContextKind call, and
 * FinishEditCommand follows an edit.
 */
#include "editing/edit_context.h"

#include "editing/edit_window_hooks.h"
#include "editing/event_filters.h"
#include "editing/track_views.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/time_selection.h"
#include "song/model/child_sequences.h"
#include "song/model/linked_song_sync.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

// Written only by SetEditContextKind and ResetEditorViewForEdit; the predicates below read it.
uint32_t gEditContextKind = kContextEditorNotes;

namespace {

// The lane indexes whose edits count as conductor edits in IsConductorContext.
constexpr int16_t kTempoLane = 6;
constexpr int16_t kMasterVolumeLane = 13;
constexpr int16_t kVelocityLaneViewMode = 12;

struct WindowContext {
  int16_t kind;
  uint32_t context;
};

// Front-window kinds missing from this table are treated as editor windows by ContextOfWindow.
constexpr WindowContext kWindowContexts[] = {
    {kSongListKind, kContextSongList},          {kTrackWindowKind, kContextTrackWindow},
    {kInstrumentWindowKindId, kContextInstruments}, {kEventListKind, kContextEventList},
    {kConductorListKind, kContextConductorList}, {kRemoteControlKind, kContextRemote},
    {kNotepadKind, kContextNotepad},            {kMarkerListKind, kContextMarkers},
    {kMixerKind, kContextWindow14},             {kPluginWindowKind, kContextWindow15},
    {kSecondPluginWindowKind, kContextWindow16}, {kDialogAppWindowKind, kContextWindow21},
    {kJukeboxKind, kContextJukebox},
};

// Calls visit with the view mode of every shown track row of the current track.
template <typename Visit>
void ForEachVisibleRowOfCurrentTrack(Visit visit) {
  if (!HasValidCurrentTrack()) return;
  uint8_t number = gCurrentTrack[kTrackNumber];
  for (int16_t i = 0; i < gEditorPaneCount && i < kMaxEditorPanes; ++i) {
    const EditorPane& pane = gEditorPanes[i];
    // A row counts when its pane kind is below 1, it is not hidden and it shows the current
    // track's number.
    if (pane.kind < 1 && !(pane.flags & kPaneHidden) && pane.track == number) visit(pane.viewMode);
  }
}

// The song list edits all tracks of its song over the whole song: a child sequence opened
// from it hands its edits on and the song of the list becomes current again.
void PrepareSongListContext() {
  // A selected child sequence passes its edits on and the song of the list becomes current again
  // before tracks are selected.
  if (IsChildSequenceSelected()) {
    SyncSongEditedDuringPlayback();
    ActivateSelectedSong();
  }
  SelectAllTracks();
  // The range runs from tick 1 to the song's end tick, stored big-endian in the song header.
  if (gCurrentSong) SetTimeRange(1, ReadU32BE(gCurrentSong + kSongEndTick));
}

uint32_t ContextOfWindow(int16_t kind) {
  for (const WindowContext& entry : kWindowContexts)
    if (entry.kind == kind) return entry.context;
  return IsNoteDrumOrAudioView(gCurrentViewMode) ? kContextEditorNotes : kContextEditorLane;
}

}  // namespace

int32_t SetEditContextKind() {
  gEditContextKind = ContextOfWindow(GetFrontWindowKind());
  if (gEditContextKind == kContextSongList) PrepareSongListContext();
  // Outside the editor the pane slot is zeroed, so IsPluginPaneContext answers false.
  if (!IsEditorContext()) gCurrentPaneSlot = 0;
  return InstallContextFilters();
}

bool IsEditorContext() { return gEditContextKind == kContextEditorNotes || gEditContextKind == kContextEditorLane; }

bool IsConductorContext() {
  if (gEditContextKind == kContextConductorList) return true;
  if (gEditContextKind != kContextEditorLane) return false;
  int16_t lane = GetLaneViewIndex();
  // In a lane context only the tempo and master-volume lanes count as conductor edits.
  return lane == kTempoLane || lane == kMasterVolumeLane;
}

bool IsPluginPaneContext() { return gEditContextKind == kContextEditorLane && gCurrentPaneSlot >= 1; }

bool IsAudioAreaContext() {
  if (gEditContextKind == kContextTrackWindow || gEditContextKind == kContextSongList) return true;
  if (gEditContextKind != kContextEditorNotes || !HasValidCurrentTrack()) return false;
  bool events = false, audio = false;
  // In the notes context the audio area applies only when the current track shows its audio view.
  GetTrackShownViews(gCurrentTrack, &events, &audio);
  return audio;
}

bool IsVelocityLaneContext() {
  return gEditContextKind == kContextEditorNotes && gCurrentViewMode == kVelocityLaneViewMode;
}

void ResetEditorViewForEdit() {
  if (!IsEditorContext()) return;
  int32_t lowest = -1;
  // Collects the lowest view mode among the current track's shown rows; with modes 3 and 12 shown,
  // lowest becomes 3.
  ForEachVisibleRowOfCurrentTrack([&](uint8_t mode) {
    if (lowest < 0 || mode < lowest) lowest = mode;
  });
  // The context switches to notes and that mode only when the lowest mode is a note or drum view;
  // otherwise both stay as they were.
  if (IsNoteOrDrumView(int16_t(lowest))) {
    gEditContextKind = kContextEditorNotes;
    gCurrentViewMode = int16_t(lowest);
  }
}

void FinishEditCommand() {
  MarkEditorPanesDirty();
  // While the song plays, the transport is reset so playback picks up the edit.
  if (IsCurrentSongPlaying()) ResetTransportAfterEdit(false, false, true);
  RebuildTrackNumberMap();
}
