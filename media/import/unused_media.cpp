#include "media/import/unused_media.h"

#include "audio/recording/record_arming.h"
#include "base/app_state.h"
#include "media/import/movie_references.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"
#include "song/undo/undo_ring.h"

namespace {

// Whether the uses being counted are those of a song that no undo step holds.
bool gCountingLiveSong = false;

void CountEntryUse(uint8_t* entry) {
  WriteU32BE(entry + kMovieRefUseCount, ReadU32BE(entry + kMovieRefUseCount) + 1);
  if (gCountingLiveSong) SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) | kMovieRefUsedBySong));
}

// A region's missing mark follows its file's entry: set while the file is missing or cannot
// be resolved, cleared once it is there (a mark, never the stored silent flag).
void MarkRegionOfEntry(uint8_t* region, const uint8_t* entry) {
  uint16_t flags = uint16_t(RegionFlags(region) & ~kRegionFlagMissing);
  if (GetMovieRefFlags(entry) & (kMovieRefMissing | kMovieRefUnresolved)) flags |= kRegionFlagMissing;
  WriteU16BE(region + kRegionFlagsAt, flags);
}

void DropOverviewAlias(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  Handle alias = v.OverviewAlias();
  v.SetOverviewAlias(Handle());
  if (alias && IsValidHandle(alias)) DisposeHandle(alias);
}

void CountTrackAudioRefs(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  Handle list = v ? v.Regions() : Handle();
  if (!list || !IsValidHandle(list)) return;
  for (int32_t i = 0, n = GetHandleSize(list) / kRegionSize; i < n; ++i) {
    uint8_t* region = reinterpret_cast<uint8_t*>(HandleData(list)) + i * kRegionSize;
    // A record still waiting with its file's alias names no entry yet.
    if (IsSilentRegion(region) || ReadU32BE(region + kRegionAliasAt) != 0) continue;
    uint8_t* entry = GetMovieRef(ReadU16BE(region + kRegionFileIndexAt));
    if (!entry) continue;
    if (GetMovieRefFlags(entry) & kMovieRefChanged) DropOverviewAlias(record);
    if (GetMovieRefAlias(entry)) CountEntryUse(entry);
    MarkRegionOfEntry(region, entry);
  }
}

int32_t CountTrackMediaRefs(void*) {
  if (!gCurrentTrack) return 0;
  CountTrackAudioRefs(Handle(ReadU32BE(gCurrentTrack + kTrackRegionList)));
  CountTrackAudioRefs(Handle(ReadU32BE(gCurrentTrack + kTrackRegionList2)));
  return 0;
}

int32_t CountSongMediaRefs(SongVisitRecord*) {
  gCountingLiveSong = !IsHandleInUndoRing(gCurrentSongHandle) && !IsSongHeldByUndo(gCurrentSongHandle);
  IterateTracks(CountTrackMediaRefs, nullptr);
  return 0;
}

int32_t CountSnapshotMediaRefs(void*) {
  gCountingLiveSong = false;
  IterateTracks(CountTrackMediaRefs, nullptr);
  return 0;
}

void ResetUseCounts() {
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    uint8_t* entry = GetMovieRef(i);
    WriteU32BE(entry + kMovieRefUseCount, 0);
    SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) & ~kMovieRefUsedBySong));
  }
}

void CountAllMediaRefs() {
  uint8_t abort = gIterationAbort;
  gIterationAbort = 0;
  SongVisitRecord visit;
  visit.callback = CountSongMediaRefs;
  visit.flags = kVisitClipboardSong;
  ForEachSongAndChild(&visit);
  ForEachUndoSnapshotHandle(CountSnapshotMediaRefs, nullptr);
  gCountingLiveSong = false;
  gIterationAbort = abort;
}

// The file an entry's alias itself names (never one found by its name elsewhere).
bool ResolveEntryFile(const uint8_t* entry, FSSpec* file) {
  AliasHandle alias(GetMovieRefAlias(entry).id);
  Boolean changed = false;
  return ResolveAlias(nullptr, alias, file, &changed) == noErr;
}

// An entry no one uses is freed (its fork closed, its alias disposed); the program's own file
// goes with it.
void ReleaseUnusedEntry(int32_t i) {
  uint8_t* entry = GetMovieRef(i);
  uint16_t flags = GetMovieRefFlags(entry);
  SetMovieRefFlags(entry, uint16_t(flags & ~kMovieRefChanged));
  if ((flags & kMovieRefKept) || ReadU32BE(entry + kMovieRefUseCount) != 0) return;
  // A movie's uses (a track's movie, the files a movie refers to) are not counted here yet:
  // its entry stays.
  if (entry[kRefKind] == kRefKindMovie) return;
  Handle alias = GetMovieRefAlias(entry);
  if (!alias || !IsValidHandle(alias)) return;  // a free entry
  FSSpec file{};
  bool remove = (flags & kMovieRefProgramMade) && ResolveEntryFile(entry, &file);
  FreeMovieRef(i);
  if (remove) FSpDelete(&file);
}

}  // namespace

void DeleteUnusedMediaFile() {
  Handle table = GetReferencedFileTable();
  if (!table || CountMovieRefs() == 0) return;
  int8_t state = HGetState(table);
  HLock(table);
  ResetUseCounts();
  CountAllMediaRefs();
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    uint8_t* entry = GetMovieRef(i);
    entry[kMovieRefInUse] = (ReadU32BE(entry + kMovieRefUseCount) != 0 || (GetMovieRefFlags(entry) & kMovieRefKept)) ? 1 : 0;
  }
  for (int32_t i = 0; i < CountMovieRefs(); ++i) ReleaseUnusedEntry(i);
  HSetState(table, state);
}

void DeleteMediaOfDroppedUndoSteps() {
  if (!gUndoSnapshotsDropped || (gAppState[4] & kAppWord4Loading) || IsTransportPlayingOrRecording()) return;
  gUndoSnapshotsDropped = 0;
  DeleteUnusedMediaFile();
}

