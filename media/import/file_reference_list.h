// The song's media files as the file-references dialog lists them: the entries of the
// referenced-file table of kind 0 (audio file) or 1 (movie) that have an alias, and, when
// asked, the movie entries known only by their movie id (flag kMovieRefByMovieId, no alias).
// Row n is the n-th such entry in table order. Also the byte sizes the dialog and the jukebox
// show, and pointing an audio file's reference at another file.
#pragma once

#include <cstdint>

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

bool HasRefAlias(const uint8_t* entry);
bool IsIdOnlyMovieRef(const uint8_t* entry);
bool IsListedRef(const uint8_t* entry, bool includeIdOnly);
int32_t CountListedRefs(bool includeIdOnly);
int32_t CountAllListedRefs();
// The table index of row (id-only movies included), -1 past the last; *alias gets the entry's
// alias for kinds 0 and 1 (0 for an id-only movie).
int32_t GetListedRef(int32_t row, Handle* alias);

// Appends a byte count to s (at most 255 characters): up to 1024 the number alone, up to
// 1048576 the whole kilobytes and "KB", above the whole megabytes, a point and the first
// decimal when it is not 0, and "MB".
void AppendByteSize(uint64_t bytes, Str255 s);

// The entry's file is not of the same sample layout as the file it replaces (data offset,
// sample size or channels differ): its regions would read the wrong bytes.
constexpr OSErr kRelinkFormatDiffers = -206;
// Points the audio-file entry index at file: the new file's header must give the same data
// offset, sample size and channels; then the old file is closed and its alias released, the
// entry takes an alias of file, opens it again and is flagged changed (kMovieRefChanged).
// paramErr for an entry that is not an audio file; on any error the entry is left as it was.
OSErr RelinkAudioReference(int32_t index, const FSSpec* file);
