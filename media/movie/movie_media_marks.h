// Movie media marks: a two-word user-data item of type 'V|ov' in the media of a movie's visual
// tracks tells that the media's data file was written by the program; its second word carries
// that file's media-reference flags (kMovieRefProgramMade: a temporary file). The walk over a
// movie's media files and its four callbacks; the entries of song loading, the movie clipboard
// and the release of a track's media. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/files.h"
#include "platform/quicktime/movie_tracks.h"

constexpr OSType kMediaMarkType = FourCC("V|ov");

// What a walk carries: the first error a callback leaves (the walk stops there; -128 only
// stops it), the value written or read, whether the files stop being temporary, and how many
// marked media were seen.
struct MediaMarkRecord {
  OSErr status = noErr;
  uint32_t value = 0;
  bool clearTemporary = false;
  int32_t noted = 0;
};
using MediaFileProc = void (*)(MovieTrack media, const FSSpec* file, bool aliasChanged, MediaMarkRecord* record);

// Each enabled visual track's media files ('alis' data references, resolved): a track shorter
// than one unit is disposed on the way.
void ForEachMovieMediaFile(Movie movie, MediaFileProc proc, MediaMarkRecord* record);
// The mark cleared to two zero words; with clearTemporary the file's entry loses
// kMovieRefProgramMade.
void ClearMediaMark(MovieTrack media, const FSSpec* file, bool aliasChanged, MediaMarkRecord* record);
// The mark's second word into record->value; the walk stops (-128).
void ReadMediaMark(MovieTrack media, const FSSpec* file, bool aliasChanged, MediaMarkRecord* record);
// The mark written as (record->value, the file's entry flags).
void WriteMediaMark(MovieTrack media, const FSSpec* file, bool aliasChanged, MediaMarkRecord* record);
// A marked media is noted, and its file deleted when the mark says it is temporary.
void CheckMediaMarkAndDelete(MovieTrack media, const FSSpec* file, bool aliasChanged, MediaMarkRecord* record);

// Song loading: every mark cleared (and, when asked, the files are no longer temporary).
void ClearMovieMediaMarks(Movie movie, bool clearTemporary);
// The movie clipboard: every media file marked as the program's, with its entry's flags.
void MarkMovieMediaFiles(Movie movie, uint32_t value);
// The flags word of the movie's first marked media; 0 when none is marked.
uint32_t ReadMovieMediaMark(Movie movie);
// A track's media released: temporary marked files deleted, and a movie with marked media
// detached from the song.
void ReleaseMarkedMovieMedia(Movie movie);
