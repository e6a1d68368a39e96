/*
 * Forwards song-model requests to the track editors through gSongEditorHooks, checking each entry
 * when it is called. A missing entry does nothing or answers false, except the row-mode query,
 * which keeps its own rule for audio tracks.
 */
#include "song/model/editor_hooks.h"

#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

SongEditorHooks gSongEditorHooks;

namespace {

// Without the editors an audio track shows its waveform for the note, drum and lane modes.
constexpr int16_t kNotInstalledWaveformLimit = 8;
// E.g. an audio track asking for mode 3 is given mode 9, while a request of 8, 9 or -1 passes
// through unchanged.
constexpr int16_t kNotInstalledWaveformMode = 9;

}  // namespace

bool ArmNewTrack(bool skipArm, bool refresh) {
  // Short-circuits to false when the entry is missing, so nothing is armed.
  return gSongEditorHooks.armNewTrack && gSongEditorHooks.armNewTrack(skipArm, refresh);
}

void LowerEditorEntryIndexesAbove(int32_t index) {
  if (gSongEditorHooks.lowerEntryIndexesAbove) gSongEditorHooks.lowerEntryIndexesAbove(index);
}

void MarkEditorRowsForRedraw() {
  if (gSongEditorHooks.markRowsForRedraw) gSongEditorHooks.markRowsForRedraw();
}

void InvalidateCurrentTrackRow() {
  if (gSongEditorHooks.invalidateCurrentTrackRow) gSongEditorHooks.invalidateCurrentTrackRow();
}

bool IsCurrentTrackInDrumView() {
  return gSongEditorHooks.isCurrentTrackInDrumView && gSongEditorHooks.isCurrentTrackInDrumView();
}

void RescaleCurrentTrackEventTimes(int32_t oldResolution, int32_t newResolution) {
  if (gSongEditorHooks.rescaleCurrentTrackEventTimes)
    gSongEditorHooks.rescaleCurrentTrackEventTimes(oldResolution, newResolution);
}

bool RunWindowKeyActions(uint32_t tick, uint32_t kindMask) {
  if (!gSongEditorHooks.runWindowKeyActions) return false;
  // The entry returns nothing, so true only means the editors handled the locate; the caller
  // locates by itself only on false.
  gSongEditorHooks.runWindowKeyActions(tick, kindMask);
  return true;
}

int16_t GetAllowedTrackRowMode(int16_t mode) {
  if (gSongEditorHooks.allowedTrackViewMode) return gSongEditorHooks.allowedTrackViewMode(mode);
  // Counts as audio only when a real song track is current and its output kind is audio; every
  // other track keeps its request.
  bool audio = IsSongTrackCurrent() && TrackEntryView(gCurrentTrack).OutputKind() == kAudioTrackOutputKind;
  return audio && mode >= 0 && mode < kNotInstalledWaveformLimit ? kNotInstalledWaveformMode : mode;
}

void ForgetControllerNames(Handle list) {
  // A null list is not passed on, so the editors are told only of real lists.
  if (list && gSongEditorHooks.controllerNamesDisposed) gSongEditorHooks.controllerNamesDisposed(list);
}
