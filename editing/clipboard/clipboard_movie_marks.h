// The clipboard's marks on the song's media-file entries (media/import/movie_references.h): an
// entry whose file or movie the clipboard holds carries kMovieRefKept, so that the clean-up of
// unused media files (media/import/unused_media.h) never releases it, nor deletes the
// program's own file, while a paste may still need it. An entry's copied byte (+53) is the id
// of the mark: 0 for the marks of the program's own clipboard. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quicktime/movie_files.h"

// Clears the mark of every entry (id -1) or of the entries whose id byte is id.
void ClearClipboardMovieMarks(int16_t id);
// The marks of id 0 cleared, then every entry the clipboard holds marked again: the file of
// each audible region of the clipboard song's tracks (both region lists; the file its kept
// alias resolves to, without asking the user) and the movie of the clipboard's movie part.
void MarkClipboardMovies();
// Marks the entry of the movie: the one that holds it, else the one of its file.
void MarkMovieUsed(Movie movie);
// Marks entry index of the current table (nothing for a free entry or one out of range).
void MarkMovieRefUsed(int32_t index);
