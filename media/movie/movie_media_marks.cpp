/*
 * Walks the alias-referenced media files of a movie's enabled visual tracks and applies one
 * callback to each, passing a MediaMarkRecord along the whole walk. Each of the four public entry
 * points sets up a fresh record and picks its callback: clear, write, read, or check and delete. A
 * callback stops the walk by leaving any status other than noErr.
 */
#include "media/movie/movie_media_marks.h"

#include "media/import/movie_references.h"
#include "media/movie/song_movie.h"

namespace {

constexpr OSErr kStopWalk = -128;

// The entry of the file in the referenced-file table, or null.
uint8_t* FileEntry(const FSSpec* file) {
  // Starts as not found, so the entry stays null unless the lookup clears this.
  int16_t notFound = 1;
  int32_t index = FindMovieReference(file, &notFound, 0);
  return notFound || index < 0 ? nullptr : GetMovieRef(index);
}

bool WalkTrackMedia(MovieTrack track, MediaFileProc proc, MediaMarkRecord* record) {
  for (int16_t i = 1, n = CountMediaDataRefs(track); i <= n; ++i) {
    FSSpec file{};
    OSType type = 0;
    // Data references count from 1. Those that fail to resolve or are not alias references are
    // skipped.
    if (GetMediaDataRefFile(track, i, &file, &type) != noErr || type != kAliasDataRefType) continue;
    proc(track, &file, false, record);
    // Any status but noErr ends the walk, kStopWalk included.
    if (record->status != noErr) return false;
  }
  return true;
}

}  // namespace

void ForEachMovieMediaFile(Movie movie, MediaFileProc proc, MediaMarkRecord* record) {
  // The track count is read again on every pass, because disposing of a short track makes it
  // smaller.
  for (int32_t i = 1; i <= GetMovieTrackCount(movie);) {
    MovieTrack t = GetMovieIndTrack(movie, i);
    if (!GetTrackEnabled(t) || !TrackHasCharacteristic(t, kVisualCharacteristic)) {
      ++i;
      continue;
    }
    if (GetTrackDuration(t) < 1) {
      DisposeMovieTrack(t);  // the next track takes its index
      continue;
    }
    // A stop inside one track's media ends the walk over the whole movie.
    if (!WalkTrackMedia(t, proc, record)) return;
    ++i;
  }
}

void ClearMediaMark(MovieTrack media, const FSSpec* file, bool, MediaMarkRecord* record) {
  const uint32_t zero[2] = {0, 0};
  SetMediaUserDataWords(media, kMediaMarkType, zero);
  uint8_t* entry = record->clearTemporary ? FileEntry(file) : nullptr;
  if (entry) SetMovieRefFlags(entry, uint16_t(GetMovieRefFlags(entry) & ~kMovieRefProgramMade));
}

void ReadMediaMark(MovieTrack media, const FSSpec*, bool, MediaMarkRecord* record) {
  uint32_t words[2] = {0, 0};
  if (GetMediaUserDataWords(media, kMediaMarkType, words) == noErr) record->value = words[1];
  // This is set whether or not a mark was found, so only the first media file visited is read.
  // When that file has no mark, value stays 0.
  record->status = kStopWalk;
}

void WriteMediaMark(MovieTrack media, const FSSpec* file, bool, MediaMarkRecord* record) {
  const uint8_t* entry = FileEntry(file);
  const uint32_t words[2] = {record->value, entry ? GetMovieRefFlags(entry) : 0u};
  record->status = SetMediaUserDataWords(media, kMediaMarkType, words);
}

void CheckMediaMarkAndDelete(MovieTrack media, const FSSpec* file, bool, MediaMarkRecord* record) {
  uint32_t words[2] = {0, 0};
  // Media with no mark, or with a mark of two zero words, are not counted.
  if (GetMediaUserDataWords(media, kMediaMarkType, words) != noErr || (words[0] == 0 && words[1] == 0)) return;
  ++record->noted;
  if (words[1] & kMovieRefProgramMade) FSpDelete(file);
}

void ClearMovieMediaMarks(Movie movie, bool clearTemporary) {
  MediaMarkRecord record;
  record.clearTemporary = clearTemporary;
  ForEachMovieMediaFile(movie, ClearMediaMark, &record);
}

void MarkMovieMediaFiles(Movie movie, uint32_t value) {
  MediaMarkRecord record;
  record.value = value;
  ForEachMovieMediaFile(movie, WriteMediaMark, &record);
}

uint32_t ReadMovieMediaMark(Movie movie) {
  MediaMarkRecord record;
  ForEachMovieMediaFile(movie, ReadMediaMark, &record);
  return record.value;
}

void ReleaseMarkedMovieMedia(Movie movie) {
  MediaMarkRecord record;
  ForEachMovieMediaFile(movie, CheckMediaMarkAndDelete, &record);
  if (record.noted > 0) DetachSongMovie(movie);
}
