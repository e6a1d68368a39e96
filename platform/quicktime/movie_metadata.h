// Writing a movie file's title: the file is copied stream for stream (nothing decoded) with the
// new title into a temporary file beside it, which then replaces it; the file is untouched
// until the copy is whole.
#pragma once

#include <string>

#include "platform/files/file_types.h"

// 0, fnfErr for a missing file, -2048 when the file cannot be read or written as a movie.
OSErr WriteMovieFileTitle(const FSSpec* file, const std::string& utf8Title);
