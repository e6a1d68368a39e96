// What the information dialog of one jukebox entry shows: the file's path, its compression,
// sample rate, bits and channels. Gathering it also fills in an entry's missing format and
// its bit rate when the file tells them.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct JukeboxEntryInfo {
  Str255 path = {0};         // HFS path of the file
  Str63 compression = {0};   // "Uncompressed", "Ogg Vorbis Audio File", ...
  double rate = 0;           // Hz, 0 until known
  int16_t bits = 16;
  int16_t channels = 2;
};

// 0 or the error met before anything could be shown (the entry gone, its file unreadable).
OSErr GetJukeboxEntryInfo(int32_t entry, JukeboxEntryInfo* info);
// The name of a sample format's compression ("Uncompressed" for plain samples).
void GetCompressionName(OSType format, StringPtr name);
