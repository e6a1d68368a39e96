/*
 * Rebuilds the song table as one empty song for a new document, and compacts memory around the
 * song blocks that are kept locked high. ResetSongDatabase makes sure song 0 exists and is
 * current, disposes its contents, disposes the other slots and clears their cells, and then gives
 * song 0 one track and fresh lists. CompactSongMemory compacts with the blocks locked first. If
 * that does not free enough, it unlocks every song and child, including the clipboard song,
 * compacts again, and relocks them high before refreshing the current pointers.
 */
#include "song/model/song_database.h"

#include "platform/memory/memory.h"
#include "base/fatal_stop.h"
#include "base/memory_reserve.h"
#include "song/events/event_index.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_slots.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_template.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"

namespace {

// Song 0 exists and is current; a fresh block is made when the slot is empty.
void EnsureFirstSong() {
  if (!gSongHandles) SetSongSlotCount(kNewDocumentSongSlots);
  if (GetSongHandleAt(0)) {
    SelectSongIndex(0);
    SelectSong(GetSongHandleAt(0));
    return;
  }
  Handle song = NewHandleClearWithReserve(kFirstSongBlockSize);
  // Without a first song the program cannot go on, so a failed allocation stops it. It uses the
  // last memory error, or memFullErr when none is recorded.
  if (!song) FatalMemoryStop(gLastMemError ? gLastMemError : OSErr(memFullErr));
  SetSongHandleAt(0, song);
  gCurrentSongIndex = 0;
  gCurrentChildIndex = -1;
  InitFirstSong(song);
  SelectSongIndex(0);
  SelectSong(song);
  ResetTrackTemplate();
}

// Disposes every song in slots 1 and up, so that clearing the table leaks nothing.
void DisposeOtherSongs() {
  // Slot 0 is skipped; ResetSongDatabase clears that song in place.
  for (int32_t slot = 1; slot < gSongCount; ++slot) {
    if (!GetSongHandleAt(slot)) continue;
    SelectSongIndex(slot);
    SelectSong(GetSongHandleAt(slot));
    DisposeSong();
  }
}

int32_t UnlockSongVisit(SongVisitRecord*) {
  if (gCurrentSongHandle) HUnlock(gCurrentSongHandle);
  return 0;
}

int32_t LockSongVisit(SongVisitRecord*) {
  LockCurrentSongHigh();
  return 0;
}

}  // namespace

void ResetSongDatabase() {
  EnsureFirstSong();
  DisposeAllEventIndexes();
  // Runs on song 0, which EnsureFirstSong left current.
  ForEachTrack(DisposeTrackContents, nullptr);
  DisposeSongLists();
  InitSongHeader();
  SetSongSlotCount(kNewDocumentSongSlots);
  DisposeOtherSongs();
  SelectSongIndex(0);
  // DisposeOtherSongs selected each song in turn, so song 0 is made current again.
  SelectSong(GetSongHandleAt(0));
  // The cells are cleared only after disposal, because DisposeOtherSongs reads the handles from
  // them.
  for (int32_t slot = 1; slot < gSongCount; ++slot) SetSongHandleAt(slot, Handle());
  CreateSongTracks(1, 1);
  NewSongLists();
  RebuildTrackNumberMap();
}

void CompactSongMemory(Size size) {
  if (gSectionMode) return;
  // The compaction with the blocks locked is enough when it frees size bytes in one piece.
  if (CompactMem(size) >= size) return;
  SongVisitRecord unlock;
  unlock.callback = UnlockSongVisit;
  unlock.flags = kVisitClipboardSong;
  ForEachSongAndChild(&unlock);
  // With the song blocks unlocked they can move, so the second compaction may free more. The
  // relock pass moves them high again, and the current pointers are re-read because the current
  // block may have moved.
  CompactMem(size);
  SongVisitRecord lock;
  lock.callback = LockSongVisit;
  lock.flags = kVisitClipboardSong;
  ForEachSongAndChild(&lock);
  RefreshCurrentSongPtr();
}
