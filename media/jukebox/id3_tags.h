// ID3 tags (versions 1 and 2) of a file: title, artist, album and year, through id3lib.
#pragma once

#include <cstdint>

// Reads the four texts into buffers of size bytes each (cleared first; a missing frame leaves
// its buffer empty). ID3v2 tags with a compressed frame (which the library cannot read safely
// when damaged) are passed over: only the ID3v1 tag is read.
// -43 for an empty path, -192 when no tag object can be made, else 0.
int16_t ReadID3Tags(const char* path, char* title, char* artist, char* album, char* year, int32_t size);
// Replaces each non-empty text in the file's tags: ID3v1 when the file has one, ID3v2 when it
// has one, ID3v1 alone when it has neither. A text longer than ID3v1 holds (30 characters)
// adds an ID3v2 tag, the ID3v1 one still written so that it never keeps the old texts. An
// ID3v2 tag passed over when read is left as it is (and none added).
void WriteID3Tags(const char* path, const char* title, const char* artist, const char* album, const char* year);
