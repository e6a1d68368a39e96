/*
 * Forwards the song model's media requests to the function pointers in gSongMediaHooks. Where an
 * entry is null, it does nothing, answers false, or reports success.
 */
#include "song/model/media_hooks.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"

SongMediaHooks gSongMediaHooks;

void DisposeTrackMedia() {
  if (gSongMediaHooks.disposeTrackMedia) gSongMediaHooks.disposeTrackMedia();
}

void DisposeAlternateTrackAudio() {
  if (gSongMediaHooks.disposeAlternateAudio) gSongMediaHooks.disposeAlternateAudio();
}

bool IsTrackAudioReady() {
  return gSongMediaHooks.isTrackAudioReady && gSongMediaHooks.isTrackAudioReady();
}

bool IsAudioShown() { return gSongMediaHooks.isAudioShown && gSongMediaHooks.isAudioShown(); }

void StopJukeboxForTransport() {
  // Requires both the stop entry and the play-state entry. Without the play-state entry,
  // IsJukeboxPlaying answers false and nothing is stopped.
  if (gSongMediaHooks.stopJukebox && IsJukeboxPlaying()) gSongMediaHooks.stopJukebox();
}

void RemapJukeboxOutput() {
  if (gSongMediaHooks.remapJukeboxOutput) gSongMediaHooks.remapJukeboxOutput();
}

bool IsJukeboxPlaying() {
  return gSongMediaHooks.isJukeboxPlaying && gSongMediaHooks.isJukeboxPlaying();
}

void WaitForOverviewJobs() {
  if (gSongMediaHooks.waitForOverviewThread) gSongMediaHooks.waitForOverviewThread();
}

void CopyTrackAudioOverviewOf(Handle record, bool* failed) {
  // Without a hook, the word at +118 is cleared when the record is long enough to hold it. *failed
  // is left as it was.
  constexpr int32_t kOverviewAt = 118;
  if (gSongMediaHooks.copyTrackAudioOverview) {
    gSongMediaHooks.copyTrackAudioOverview(record, failed);
  } else if (GetHandleSize(record) >= kOverviewAt + 4) {
    WriteU32BE(HandleData(record) + kOverviewAt, 0);
  }
}

void NormalizeReadTrackRegions(uint8_t* entry) {
  if (gSongMediaHooks.normalizeReadTrackRegions) gSongMediaHooks.normalizeReadTrackRegions(entry);
}

OSErr RepeatTrackRegions(uint32_t from, uint32_t to, uint32_t period, int32_t copies) {
  // A missing hook counts as success, so callers carry on.
  if (!gSongMediaHooks.repeatTrackRegions) return noErr;
  return gSongMediaHooks.repeatTrackRegions(from, to, period, copies);
}
