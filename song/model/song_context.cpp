/*
 * Holds the main thread's current-song state and the stack that saves and restores it.
 * SetCurrentSong turns a handle into its block address, SelectSong then re-resolves the current
 * track, and SelectSongIndex reads the handle from the song table without touching gCurrentTrack.
 * The song table is a block of 4-byte big-endian handle ids, bounded both by gSongCount and by the
 * table's real size. PushSongContext and PopSongContext keep up to 16 saved contexts in a fixed
 * array. Each saved track is stored as a byte offset into its song, and popping checks that offset
 * against the song's current size.
 */
#include "song/model/song_context.h"

#include "platform/memory/memory.h"
#include "song/model/songs.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"

Handle gCurrentSongHandle;
uint8_t* gCurrentSong = nullptr;
int32_t gCurrentSongIndex = 0;
int32_t gCurrentChildIndex = -1;
// Starts on the template record, so the current track has a record to point at before any song is
// selected.
uint8_t* gCurrentTrack = gTrackTemplate;
uint8_t* gCurrentEvent = nullptr;
uint8_t gCurrentEventKind = 0;
uint8_t gCurrentEventChannel = 0;
uint8_t gSongModified = 0;
uint32_t gSongEditCount = 0;
uint8_t gFollowSongLinks = 1;

namespace {

// One saved context. The track is kept as an offset into the song block (-1: the
// template), so that it survives the block moving while the context is saved.
struct SongContextEntry {
  Handle song;
  int32_t slot = 0;
  int32_t child = -1;
  int32_t trackOffset = -1;
  uint16_t entryIndex = 0;
};

SongContextEntry gContextStack[kSongContextDepth];
int32_t gContextStackTop = 0;

}  // namespace

void SetCurrentSong(Handle song) {
  gCurrentSongHandle = song;
  gCurrentSong = song ? reinterpret_cast<uint8_t*>(HandleData(song)) : nullptr;
  // When the handle yields no block, the handle is cleared as well, so the handle and gCurrentSong
  // are empty together.
  if (!gCurrentSong) gCurrentSongHandle = Handle();
}

void SelectSong(Handle song) {
  SetCurrentSong(song);
  UpdateCurrentTrackPtr();
}

void SelectSongIndex(int32_t n) {
  gCurrentSongIndex = n;
  SetCurrentSong(GetSongHandleAt(n));
  // Marks a top-level song. gCurrentTrack still points into the previous song; callers follow this
  // with UpdateCurrentTrackPtr, as AttachSongAsChild does.
  gCurrentChildIndex = -1;
}

void RefreshCurrentSongPtr() {
  SetCurrentSong(gCurrentSongHandle);
  UpdateCurrentTrackPtr();
}

void LockCurrentSongHigh() {
  if (!gCurrentSongHandle) return;
  // Moves the block high only while it is unlocked. The pointers are refreshed after the lock
  // because the move may have shifted the block.
  if (!IsHandleLocked(gCurrentSongHandle)) MoveHHi(gCurrentSongHandle);
  HLock(gCurrentSongHandle);
  RefreshCurrentSongPtr();
}

void UnlockCurrentSong() {
  if (gCurrentSongHandle) HUnlock(gCurrentSongHandle);
}

Size GetCurrentSongSize() { return gCurrentSongHandle ? GetHandleSize(gCurrentSongHandle) : 0; }

uint8_t* GetSongHandleCell(int32_t n) {
  if (!gSongHandles || n < 0 || n >= gSongCount) return nullptr;
  // Each cell is 4 bytes, so slot 3 needs a table of at least 16 bytes.
  if (Size(n * 4 + 4) > GetHandleSize(gSongHandles)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(gSongHandles)) + n * 4;
}

uint8_t* GetCurrentSongHandleCell() { return GetSongHandleCell(gCurrentSongIndex); }

Handle GetSongHandleAt(int32_t n) {
  uint8_t* cell = GetSongHandleCell(n);
  return cell ? Handle(ReadU32BE(cell)) : Handle();
}

void SetSongHandleAt(int32_t n, Handle song) {
  uint8_t* cell = GetSongHandleCell(n);
  if (cell) WriteU32BE(cell, song.id);
}

OSErr PushSongContext() {
  // A full stack is left unchanged and the caller gets the error.
  if (gContextStackTop >= kSongContextDepth) return kContextStackFull;
  SongContextEntry& e = gContextStack[gContextStackTop++];
  e.song = gCurrentSongHandle;
  e.slot = gCurrentSongIndex;
  e.child = gCurrentChildIndex;
  // For example, a track at gCurrentSong + 404 + 264 is saved as 668. The template, or a context
  // with no song, is saved as -1.
  e.trackOffset = (gCurrentSong && gCurrentTrack != gTrackTemplate)
                      ? int32_t(gCurrentTrack - gCurrentSong)
                      : -1;
  e.entryIndex = gCurrentSong ? ReadU16BE(gCurrentSong + kSongCurrentEntry) : 0;
  return noErr;
}

void PopSongContext() {
  if (gContextStackTop <= 0) return;
  // The slot and child index are restored before SelectSong. SelectSong resolves a track from the
  // song's own entry index, and the lines below then overwrite that track.
  const SongContextEntry& e = gContextStack[--gContextStackTop];
  gCurrentSongIndex = e.slot;
  gCurrentChildIndex = e.child;
  SelectSong(e.song);
  if (!gCurrentSong) {
    gCurrentTrack = gTrackTemplate;
    return;
  }
  WriteU16BE(gCurrentSong + kSongCurrentEntry, e.entryIndex);
  // The offset must lie past the 404-byte header and leave a whole 264-byte record inside the
  // block. With two tracks the block is 932 bytes, so 668 passes (668 + 264 = 932). A saved -1
  // fails the first test and falls back to the template.
  bool inside = e.trackOffset >= kSongHeaderSize &&
                e.trackOffset + kTrackEntrySize <= GetCurrentSongSize();
  gCurrentTrack = inside ? gCurrentSong + e.trackOffset : gTrackTemplate;
}

void DropSongContext() {
  if (gContextStackTop > 0) --gContextStackTop;
}

int32_t GetSongContextDepth() { return gContextStackTop; }

void SetSongModified() {
  gSongModified = 1;
  // Counts every call, so comparing two readings shows whether any edit happened between them.
  ++gSongEditCount;
}

void SplitCurrentEventStatus() {
  // Byte 5 is the status byte; a null event splits to kind 0, channel 0. For example, 0x93 gives
  // kind 0x90 and channel 3.
  uint8_t status = gCurrentEvent ? gCurrentEvent[5] : 0;
  gCurrentEventKind = status & 0xF0;
  gCurrentEventChannel = status & 0x0F;
}
