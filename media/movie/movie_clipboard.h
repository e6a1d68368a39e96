// The song movie's part that a copy of a time range takes along on the program's clipboard:
// kept as a movie of its own (opened again on the song movie's file), so that it outlives the
// song's movie, and written as a movie file's bytes when the program hands its clipboard to
// the desktop. Each part belongs to one clipboard (its header handle's id). Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/quicktime/movie_files.h"
#include "song/events/time_selection.h"

// Keeps the song movie's part of the song's range from start to end (their sample positions)
// for the clipboard owner, in place of one it had; false (nothing kept) when the song has no
// movie or the range holds none of it.
bool KeepSongMoviePart(uint32_t owner, const TimePosition& start, const TimePosition& end);
// The clipboard's part as a movie of its own (on the song movie's file), 0 when it has none.
Movie GetMoviePart(uint32_t owner);
// Lets the clipboard's part go (owner 0: every part).
void ReleaseMovieParts(uint32_t owner);
// The clipboard's part as a movie file's bytes; false when it has none, or the part could not
// be written (reported).
bool MoviePartBytes(uint32_t owner, std::string* bytes);
// A file of the temporary folder for a movie on its way to or from the desktop: the name
// with the process's number, so that programs running side by side never share one.
OSErr MakeTemporaryMovieSpec(const char* name, FSSpec* file);
