#include "media/movie/song_movie.h"

#include <vector>

#include "audio/engine/engine_play_state.h"
#include "base/error_report.h"
#include "media/import/audio_import.h"
#include "media/import/media_file_names.h"
#include "media/import/movie_references.h"
#include "media/import/source_movies.h"
#include "platform/files/catalog.h"
#include "platform/files/sidecars.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "media/movie/movie_media_marks.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/transport/sync_source.h"
#include "song/documents/recent_file_hooks.h"
#include "song/model/song_context.h"
#include "song/model/track_numbers.h"
#include "song/model/window_redraw.h"
#include "song/smf/smf_import.h"

Movie gCurrentMovie = 0;
MovieTimeBase gMovieTimeBase = 0;
int32_t gPendingMovieTime = 0;

namespace {

constexpr OSType kMovieFileType = FourCC("MooV");
constexpr OSType kMovieCreator = FourCC("TVOD");
constexpr OSType kProgramCreator = FourCC("V|ov");
constexpr OSType kMidiFileType = FourCC("Midi");
constexpr int32_t kReferenceMovieFlags = int32_t(0xC0000001u);  // replace, no movie made, active
constexpr int32_t kExportOnlyFlags = int32_t(0x80000004u);      // replace, export only, no dialog
constexpr uint8_t kReferenceExtension[] = "\x04.Mov";
constexpr uint8_t kSoundExtension[] = "\x04.AIF";
constexpr uint8_t kMidiExtension[] = "\x04.MID";
constexpr uint32_t kSyncValueFixed = 0x03E80000u;                // 1000.0 for the sync code

// Movies the engine was playing from when they were let go.
std::vector<Movie> gPendingDisposals;
uint32_t gMovieSyncValue = 0;

bool IsMovieFile(const FSSpec* file) {
  FInfo info{};
  return FSpGetFInfo(file, &info) == noErr && info.fdType == kMovieFileType;
}

// The reference movie beside the file; on success the movie is opened again from it.
OSErr MakeReferenceMovie(FSSpec* file, int16_t* resId, uint32_t* flags) {
  if (gMediaFolderVRefNum == 0) SetMediaDestinationFolder(file);  // beside the movie, unasked
  NewFileRecord name;
  MakeUniqueFileSpec(&name, kReferenceExtension, file->name);
  if (!name.valid) return UniqueNameError();
  OSErr err = CreateReferenceMovieFile(gCurrentMovie, &name.file, kMovieCreator, -1, kReferenceMovieFlags);
  if (err != noErr) return err;
  *file = name.file;
  *flags = kMovieOpenMadeFile | kMovieOpenDeleteFile;
  DisposeMovie(gCurrentMovie);
  gCurrentMovie = 0;
  if ((err = OpenSongMovieFile(file, resId)) != noErr) return err;
  return PrepareSongMovie(file, resId, false, flags);
}

// One track into a new file, exported without a settings dialog.
OSErr ConvertMovieTrack(MovieTrack track, const FSSpec* out, OSType type) {
  return ConvertMovieToFile(gCurrentMovie, track, out, type, kProgramCreator, -1, nullptr, kExportOnlyFlags, 0);
}

OSErr ImportSoundTrack(const FSSpec* movieFile, MovieTrack track, int32_t position, bool intoCurrentTrack) {
  NewFileRecord name;
  MakeUniqueFileSpec(&name, kSoundExtension, movieFile->name);
  if (!name.valid) return UniqueNameError();
  OSErr err = ConvertMovieTrack(track, &name.file, FourCC("AIFF"));
  if (err != noErr) return err;
  return ImportAudioFile(&name.file, position, intoCurrentTrack, true, false, 0, SetAudioImportUndoKind);
}

OSErr ImportMusicTrack(const FSSpec* movieFile, MovieTrack track) {
  NewFileRecord name;
  MakeUniqueFileSpec(&name, kMidiExtension, movieFile->name);
  if (!name.valid) return UniqueNameError();
  OSErr err = ConvertMovieTrack(track, &name.file, kMidiFileType);
  if (err == noErr) err = ImportStandardMidiFile(&name.file, 0, kUndoKindMidiImport);
  if (err == noErr) {
    RememberSongFile(movieFile);
    SetSongModified();
  }
  FSpDelete(&name.file);
  InvalidateTrackWindow();
  return err;
}

// Each enabled track of the media type through import, in order, to the first error.
template <typename Import>
OSErr ImportTracksOfType(OSType mediaType, Import import) {
  std::vector<MovieTrack> tracks;
  for (int32_t i = 1; i <= GetMovieTrackCount(gCurrentMovie); ++i) {
    MovieTrack t = GetMovieIndTrack(gCurrentMovie, i);
    if (GetTrackEnabled(t) && GetTrackMediaType(t) == mediaType) tracks.push_back(t);
  }
  for (MovieTrack t : tracks)
    if (OSErr err = import(t)) return err;
  return noErr;
}

bool HasEnabledVisualTrack(Movie movie) {
  for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    if (GetTrackEnabled(t) && TrackHasCharacteristic(t, kVisualCharacteristic)) return true;
  }
  return false;
}

OSErr ExtractMovieSound(const FSSpec* file, int32_t position, bool intoCurrentTrack) {
  bool visual = HasEnabledVisualTrack(gCurrentMovie);
  if (visual) intoCurrentTrack = false;
  InstallImportProgress(gCurrentMovie, visual ? kMovieProgressVideoImport : kMovieProgressSoundImport);
  if (gMediaFolderVRefNum == 0) SetMediaDestinationFolder(file);
  OSErr err = ImportTracksOfType(kSoundMediaType, [&](MovieTrack t) {
    return ImportSoundTrack(file, t, position, intoCurrentTrack);
  });
  if (err == noErr) err = ImportTracksOfType(kMusicMediaType, [&](MovieTrack t) { return ImportMusicTrack(file, t); });
  RemoveTracksOfType(gCurrentMovie, kMusicMediaType);
  InstallImportProgress(gCurrentMovie, 0);
  return err;
}

// The reference movie made by the open leaves the disk (the movie stays in memory).
OSErr DeleteMadeMovieFile(const FSSpec* file) {
  ReleaseMovieRefAlias(file);
  return FSpDelete(file);
}

void TakeMovieTimeBase() {
  gMovieTimeBase = GetMovieTimeBase(gCurrentMovie);
  gMovieSyncValue = kSyncValueFixed;
  FixMovieTimeScale(gCurrentMovie);
}

// While a movie is attached the song follows it unless another sync source was chosen.
void FollowSongMovie() {
  if (GetSyncSource() == kSyncSourceInternal) SetSyncSource(kSyncSourceMovie);
}

// The movie entry of the referenced-file table whose open movie is this one; -1 for none.
int32_t FindSongMovieEntry(Movie movie) {
  for (int32_t i = 0; movie != 0 && i < CountMovieRefs(); ++i) {
    const uint8_t* entry = GetMovieRef(i);
    if (entry[kRefKind] == kRefKindMovie && !(GetMovieRefFlags(entry) & kMovieRefByMovieId) &&
        ReadU32BE(entry + kRefMovieId) == movie)
      return i;
  }
  return -1;
}

// The file the song's movie was opened from goes into the referenced-file table: the song is
// saved with it and opens it again. The user's own file, never deleted by the program. Always
// an entry of its own: an audio entry of the same file keeps serving its regions.
OSErr RememberSongMovieFile(const FSSpec* file) {
  constexpr int32_t kNewEntryNoFlags = int32_t(0x80000000u);
  int32_t index = -1;
  return AddMovieReference(gCurrentMovie, file, &index, kNewEntryNoFlags, float(GetMovieTimeScale(gCurrentMovie)));
}

}  // namespace

OSErr OpenSongMovieFile(const FSSpec* file, int16_t*) { return OpenSourceMovie(file, &gCurrentMovie); }

OSErr PrepareSongMovie(FSSpec* file, int16_t* resId, bool makeReference, uint32_t* flags) {
  TakeMovieTimeBase();
  if (makeReference && !IsMovieFile(file)) return MakeReferenceMovie(file, resId, flags);
  if (!HasSoundOrMusicTrack(gCurrentMovie)) {
    DisposeMovie(gCurrentMovie);
    gCurrentMovie = 0;
    return kNoSoundInMovieErr;
  }
  FollowSongMovie();
  SetSongModified();
  InstallImportProgress(gCurrentMovie, 0);
  return noErr;
}

OSErr ImportMovieFile(const FSSpec* source, int16_t resId, bool extractSound, bool makeReference, uint32_t flags,
                      int32_t position, bool intoCurrentTrack, bool report) {
  // A song has one movie: the one it has goes only once the new one has opened with sound,
  // so that a damaged file or one without sound leaves the song's movie and its entry alone.
  const Movie previous = gCurrentMovie;
  gCurrentMovie = 0;
  FSSpec file = *source;
  OSErr err = OpenSongMovieFile(&file, &resId);
  if (err == noErr) err = PrepareSongMovie(&file, &resId, makeReference, &flags);
  const bool opened = err == noErr;
  if (!opened) {
    if (gCurrentMovie) DisposeMovie(gCurrentMovie);
    gCurrentMovie = previous;
    if (previous) TakeMovieTimeBase();
  } else if (previous) {
    DetachSongMovie(previous);
  }
  RebuildTrackNumberMap();
  if (opened && extractSound) err = ExtractMovieSound(&file, position, intoCurrentTrack);
  if (opened && gCurrentMovie && RemoveTracksOfType(gCurrentMovie, kSoundMediaType) == 0)
    DetachSongMovie(gCurrentMovie);
  if (opened && gCurrentMovie && err == noErr) err = RememberSongMovieFile(source);
  if (flags & kMovieOpenDeleteFile) {
    OSErr deleted = DeleteMadeMovieFile(&file);
    if (err == noErr) err = deleted;
  }
  if (report && err != noErr) ReportFileError(err, source->name, kFileActionOpen);
  return err;
}

OSErr OpenMovieAsDocument(const FSSpec* file) { return ImportMovieFile(file, 0, true, true, 0, 0, false, false); }

OSErr ReopenSongMovie(int32_t entryIndex, const FSSpec* file) {
  uint8_t* entry = GetMovieRef(entryIndex);
  if (!entry || entry[kRefKind] != kRefKindMovie) return paramErr;
  if (gCurrentMovie) DetachSongMovie(gCurrentMovie);
  Movie movie = 0;
  if (OSErr err = OpenSourceMovie(file, &movie)) return err;
  // Its sound is in the song's tracks already: only the pictures stay.
  if (CountAudibleTracks(movie) > 0) RemoveTracksOfType(movie, kSoundMediaType);
  RemoveTracksOfType(movie, kMusicMediaType);
  if (GetMovieTrackCount(movie) == 0) {
    DisposeMovie(movie);
    return kNoMovieFoundErr;
  }
  gCurrentMovie = movie;
  TakeMovieTimeBase();
  FollowSongMovie();
  WriteU32BE(GetMovieRef(entryIndex) + kRefMovieId, movie);
  ClearMovieMediaMarks(movie, true);
  return noErr;
}

void DetachSongMovie(Movie movie) {
  if (movie == 0) return;
  if (int32_t entry = FindSongMovieEntry(movie); entry >= 0) FreeMovieRef(entry);
  if (movie == gCurrentMovie) {
    gCurrentMovie = 0;
    gMovieTimeBase = 0;
    if (GetSyncSource() == kSyncSourceMovie) SetSyncSource(kSyncSourceInternal);
  }
  DisposeSongMovie(movie);
  RedrawAll(0);
  SetSongModified();
}

void DisposeSongMovie(Movie movie) {
  if (gAudioEnginePlayState != 0) {
    gPendingDisposals.push_back(movie);
    return;
  }
  DisposeMovie(movie);
}

void DisposePendingMovies() {
  for (Movie movie : gPendingDisposals) DisposeMovie(movie);
  gPendingDisposals.clear();
}

bool HasSoundOrMusicTrack(Movie movie) {
  for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    OSType type = GetTrackMediaType(t);
    if (GetTrackEnabled(t) && (type == kSoundMediaType || type == kMusicMediaType)) return true;
  }
  return false;
}

int32_t CountAudibleTracks(Movie movie) {
  int32_t count = 0;
  for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    if (GetTrackEnabled(t) && TrackHasCharacteristic(t, kAudibleCharacteristic) && GetTrackDuration(t) > 0) ++count;
  }
  return count;
}

int32_t RemoveTracksOfType(Movie movie, OSType mediaType) {
  for (int32_t i = 1; i <= GetMovieTrackCount(movie);) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    bool remove = GetTrackEnabled(t) && GetTrackMediaType(t) == mediaType && GetTrackMediaHandler(t) != kMpegMediaHandler;
    if (remove) DisposeMovieTrack(t);  // the next track takes its index
    else ++i;
  }
  return GetMovieTrackCount(movie);
}

void FixMovieTimeScale(Movie movie) {
  if (GetMovieTrackCount(movie) != 1) return;
  MovieTrack t = GetMovieIndTrack(movie, 1);
  if (!GetTrackEnabled(t) || !TrackHasCharacteristic(t, kVisualCharacteristic)) return;
  int32_t scale = GetTrackMediaTimeScale(t);
  if (scale > 0 && scale != GetMovieTimeScale(movie)) SetMovieTimeScale(movie, scale);
}

Handle GetMovieSoundDescription(Movie movie) {
  for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    if (GetTrackMediaType(t) != kSoundMediaType) continue;
    Handle description = NewHandle(0);
    if (!description) return Handle();
    if (GetMediaSampleDescription(t, 1, description) == noErr) return description;
    DisposeHandle(description);
    return Handle();
  }
  return Handle();
}

int16_t SkipMovieCheck() { return 0; }
