/*
 * Forwards the song model's questions and notices to the clock through the function pointers in
 * gSongTransportHooks. Each wrapper tests its pointer first and, when it is null, gives a neutral
 * answer: false for the playing queries, 0 for the lock and the position, the passed code back
 * from unlock, kUnityTempoFactor for the tempo, and nothing for the notices. The model's calls
 * therefore work the same whether or not a clock has filled in the table.
 */
#include "song/model/transport_hooks.h"

#include "song/conductor/tempo_scaling.h"

SongTransportHooks gSongTransportHooks;

namespace {
// Const access only: the wrappers never change the table; they read an entry and call it.
const SongTransportHooks& Hooks() { return gSongTransportHooks; }
}  // namespace

bool IsClockPlayingSong(Handle song) { return Hooks().isClockPlayingSong ? Hooks().isClockPlayingSong(song) : false; }

bool IsCurrentSongPlaying() { return Hooks().isCurrentSongPlaying ? Hooks().isCurrentSongPlaying() : false; }

void DetachPlayingCopy() {
  if (Hooks().detachPlayingCopy) Hooks().detachPlayingCopy();
}

void ReattachPlayingCopy() {
  if (Hooks().reattachPlayingCopy) Hooks().reattachPlayingCopy();
}

// Without a hook, 0 reads as lock taken, so the caller goes on with its edit, and the matching
// UnlockClockForSong hands the same code back.
int32_t TryLockClockForSong(int32_t owner) { return Hooks().tryLockClock ? Hooks().tryLockClock(owner) : 0; }

int32_t UnlockClockForSong(int32_t code) { return Hooks().unlockClock ? Hooks().unlockClock(code) : code; }

uint32_t GetSongPositionTick() { return Hooks().songPositionTick ? Hooks().songPositionTick() : 0; }

void ResetTransportAfterEdit(bool prepare, bool sectionReset, bool keepPosition) {
  if (Hooks().resetAfterEdit) Hooks().resetAfterEdit(prepare, sectionReset, keepPosition);
}

// kUnityTempoFactor leaves any tempo scaled by it unchanged.
uint16_t GetClockTempoFactor() { return Hooks().tempoFactor ? Hooks().tempoFactor() : kUnityTempoFactor; }

void SetClockFrameRate(uint16_t framesPerSecond) {
  if (Hooks().setFrameRate) Hooks().setFrameRate(framesPerSecond);
}

void StopClockTimerForMode(int32_t mode) {
  if (Hooks().stopTimerForMode) Hooks().stopTimerForMode(mode);
}

void RestartIdleClockTimer() {
  if (Hooks().restartIdleTimer) Hooks().restartIdleTimer();
}

void NoteTrackPlaySettingsChanged(Handle song, int32_t index) {
  if (Hooks().trackPlaySettingsChanged) Hooks().trackPlaySettingsChanged(song, index);
}

void CacheSongListInTransport(Handle slots, Handle firstSong) {
  if (Hooks().cacheSongList) Hooks().cacheSongList(slots, firstSong);
}

void HoldClockNoteOutput(bool hold) {
  if (Hooks().holdNoteOutput) Hooks().holdNoteOutput(hold);
}

void FlushEveryNoteOffOwner() {
  if (Hooks().flushEveryNoteOffOwner) Hooks().flushEveryNoteOffOwner();
}

void NoteSongEndChanged(Handle song, uint32_t endTick) {
  if (Hooks().songEndChanged) Hooks().songEndChanged(song, endTick);
}

void NoteTrackListReplaced(Handle song, int32_t index) {
  if (Hooks().trackListReplaced) Hooks().trackListReplaced(song, index);
}

void UnlinkChildSongFromPlayback(Handle song) {
  if (Hooks().unlinkChildSong) Hooks().unlinkChildSong(song);
}
