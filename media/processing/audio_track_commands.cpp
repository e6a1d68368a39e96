/*
 * Shared drivers for the processing commands: an edit run as an undoable step, an iteration over
 * the selected tracks that keeps the first failing status, and a check that the current track has
 * audio regions. For commands that add tracks, the step covers every track, while
 * RunWithUserSelection puts the user's saved selection in force only while the edit runs.
 */
#include "media/processing/audio_track_commands.h"

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "base/iteration_abort.h"
#include "media/track_audio/track_audio.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/model/track_iterators.h"

void RunAudioTrackCommand(UndoableEdit edit) {
  RunUndoableEdit(edit);
  SetSongModified();
}

namespace {

// The edit and the track selection captured before the step widened its scope.
struct SelectionEdit {
  UndoableEdit edit = nullptr;
  uint8_t selection[kTrackSelectionBytes] = {};
};

// The step's scope holds every track; the edit works on the tracks the user selected.
int32_t RunWithUserSelection(void* arg) {
  auto* s = static_cast<SelectionEdit*>(arg);
  uint8_t scope[kTrackSelectionBytes];
  SaveTrackSelection(scope);
  RestoreTrackSelection(s->selection);
  int32_t result = s->edit(nullptr);
  // The step's own scope is restored, so the step finishes with the selection it set.
  RestoreTrackSelection(scope);
  return result;
}

}  // namespace

void RunAudioTrackCommandAddingTracks(UndoableEdit edit) {
  SelectionEdit s;
  s.edit = edit;
  SaveTrackSelection(s.selection);
  RunUndoableEditOverAllTracks(RunWithUserSelection, &s);
}

OSErr ForEachSelectedAudioTrack(TrackCallback callback, void* arg, const OSErr* status) {
  // The abort flag is cleared before and after, so a stop left by an earlier iteration cannot cut
  // this one short and this one's stop does not carry on to later ones.
  gIterationAbort = 0;
  ForEachSelectedTrack(callback, arg);
  gIterationAbort = 0;
  // With no status pointer the result is always noErr.
  return status ? *status : OSErr(noErr);
}

int32_t KeepFirstStatus(void* arg, OSErr status) {
  OSErr* kept = static_cast<OSErr*>(arg);
  // Only the first failure is kept; the status is still returned, so the iteration can stop on it.
  if (kept && *kept == noErr) *kept = status;
  return status;
}

bool IsCurrentTrackAudioReady() {
  TrackAudioView v = ViewTrackAudio(CurrentTrackAudio());
  return v && v.Regions();
}

