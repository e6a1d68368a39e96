// A part of a movie written as a movie file of its own: what a copy of a movie's selection
// and a scaled paste make. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"
#include "platform/quicktime/movie_files.h"

// A part of no length, or a movie of none.
constexpr OSErr kEmptyMoviePartErr = -43;

// Writes the movie's part from start for length (units of its time scale) into a new movie
// file (a QuickTime container: pictures as lossless key frames, sound as linear PCM at the
// movie's own rate and channels), lasting duration units: the part scaled, its pictures held
// longer or shorter and its sound resampled to the new length (its pitch moves, as a movie
// played faster does). The part is read from the movie's file, every track it has. An
// existing file is replaced; any failure deletes the new file: kEmptyMoviePartErr for a part
// of no length, -2048 when the movie's file cannot be read or written.
OSErr WriteMoviePartFile(Movie movie, int32_t start, int32_t length, int32_t duration, const FSSpec* file);
