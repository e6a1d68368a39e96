#include "media/import/unused_media.h"

#include <vector>

#include "audio/recording/record_arming.h"
#include "base/app_state.h"
#include "media/import/movie_references.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/trash.h"
#include "audio/engine/engine_play_state.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"
#include "song/undo/undo_ring.h"

UnusedMovieHooks gUnusedMovieHooks;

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

uint32_t EntryMovie(const uint8_t* entry) {
  return entry[kRefKind] == kRefKindMovie && !(GetMovieRefFlags(entry) & kMovieRefByMovieId)
             ? ReadU32BE(entry + kMovieRefMovie)
             : 0;
}

// The movie the song shows is a use of its entry.
void CountSongMovie() {
  uint32_t movie = gUnusedMovieHooks.songMovie ? gUnusedMovieHooks.songMovie() : 0;
  for (int32_t i = 0; movie != 0 && i < CountMovieRefs(); ++i)
    if (EntryMovie(GetMovieRef(i)) == movie) CountEntryUse(GetMovieRef(i));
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
  gCountingLiveSong = true;  // the movie shown belongs to the open songs
  CountSongMovie();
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

// The program's own file leaves the disk; when it cannot be deleted the desktop is asked to
// take it (its trash), whatever that answers.
void DeleteProgramFile(const FSSpec* file) {
  if (FSpDelete(file) == noErr) return;
  FSRef ref;
  if (FSpMakeFSRef(file, &ref) == noErr) FSMoveObjectToTrashSync(&ref, nullptr, 0);
}

// An entry no one uses is freed (its fork closed, its alias disposed); the program's own file
// goes with it.
void ReleaseUnusedEntry(int32_t i, const std::vector<bool>& moviesLetGo) {
  uint8_t* entry = GetMovieRef(i);
  uint16_t flags = GetMovieRefFlags(entry);
  SetMovieRefFlags(entry, uint16_t(flags & ~kMovieRefChanged));
  if ((flags & kMovieRefKept) || ReadU32BE(entry + kMovieRefUseCount) != 0) return;
  // A movie entry without its movie (not found, or known by its id) is the song's reference.
  if (entry[kRefKind] == kRefKindMovie && !moviesLetGo[size_t(i)]) return;
  Handle alias = GetMovieRefAlias(entry);
  if (!alias || !IsValidHandle(alias)) return;  // a free entry
  FSSpec file{};
  bool remove = (flags & kMovieRefProgramMade) && ResolveEntryFile(entry, &file);
  FreeMovieRef(i);
  if (remove) DeleteProgramFile(&file);
}

// The entry of a file a movie in use refers to (never the movie's own) takes a use, or is
// kept with a kept movie; a movie of the open songs makes it theirs too.
struct MovieFileVisit {
  int32_t movieEntry = -1;
};

void CountMovieRefEntry(const FSSpec* file, void* data) {
  auto* visit = static_cast<MovieFileVisit*>(data);
  int16_t notFound = 1;
  int32_t index = FindMovieReference(file, &notFound, 0);
  if (notFound || index < 0 || index == visit->movieEntry) return;
  const uint8_t* movie = GetMovieRef(visit->movieEntry);
  uint8_t* entry = GetMovieRef(index);
  uint16_t movieFlags = GetMovieRefFlags(movie), flags = GetMovieRefFlags(entry);
  if (movieFlags & kMovieRefKept) flags |= kMovieRefKept;
  else WriteU32BE(entry + kMovieRefUseCount, ReadU32BE(entry + kMovieRefUseCount) + 1);
  if (movieFlags & kMovieRefUsedBySong) {
    entry[kMovieRefCopied] = movie[kMovieRefCopied];
    flags |= kMovieRefUsedBySong;
  }
  SetMovieRefFlags(entry, flags);
}

// Movie entries: in use when their movie is there and used or kept; the files of the movies in
// use counted; a movie no one uses let go (disposed now unless the engine plays), its entry
// noted in moviesLetGo.
void CountMovieEntries(std::vector<bool>* moviesLetGo) {
  moviesLetGo->assign(size_t(CountMovieRefs()), false);
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    uint8_t* entry = GetMovieRef(i);
    if (entry[kRefKind] != kRefKindMovie) continue;
    bool used = ReadU32BE(entry + kMovieRefUseCount) != 0 || (GetMovieRefFlags(entry) & kMovieRefKept);
    entry[kMovieRefInUse] = EntryMovie(entry) != 0 && used ? 1 : 0;
  }
  for (int32_t i = 0; i < CountMovieRefs() && gUnusedMovieHooks.forEachMediaFile; ++i) {
    if (!GetMovieRef(i)[kMovieRefInUse]) continue;
    MovieFileVisit visit{i};
    gUnusedMovieHooks.forEachMediaFile(EntryMovie(GetMovieRef(i)), CountMovieRefEntry, &visit);
  }
  for (int32_t i = 0; i < CountMovieRefs(); ++i) {
    uint8_t* entry = GetMovieRef(i);
    uint32_t movie = EntryMovie(entry);
    bool unused = ReadU32BE(entry + kMovieRefUseCount) == 0 && !(GetMovieRefFlags(entry) & kMovieRefKept);
    if (movie == 0 || !unused) continue;
    WriteU32BE(entry + kMovieRefMovie, 0);
    (*moviesLetGo)[size_t(i)] = true;
    if (gUnusedMovieHooks.detachMovie) gUnusedMovieHooks.detachMovie(movie);
  }
  if (gAudioEnginePlayState == 0 && gUnusedMovieHooks.disposePendingMovies) gUnusedMovieHooks.disposePendingMovies();
}

}  // namespace

void DeleteUnusedMediaFile() {
  Handle table = GetReferencedFileTable();
  if (!table || CountMovieRefs() == 0) return;
  int8_t state = HGetState(table);
  HLock(table);
  ResetUseCounts();
  CountAllMediaRefs();
  std::vector<bool> moviesLetGo;
  CountMovieEntries(&moviesLetGo);
  for (int32_t i = 0; i < CountMovieRefs(); ++i) ReleaseUnusedEntry(i, moviesLetGo);
  HSetState(table, state);
}

void DeleteMediaOfDroppedUndoSteps() {
  if (!gUndoSnapshotsDropped || (gAppState[4] & kAppWord4Loading) || IsTransportPlayingOrRecording()) return;
  gUndoSnapshotsDropped = 0;
  DeleteUnusedMediaFile();
}

