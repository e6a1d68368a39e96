// Which files go into the jukebox and what an entry learns of its file: how it plays, its
// format, duration, bit rate, dates, size, and its title, artist, album and year (ID3 tags,
// Ogg Vorbis comments, the movie's metadata or, failing those, the names of its folders).
// Edited tags are written back here too. Main thread.
#pragma once

#include <cstdint>

#include "media/jukebox/jukebox_entry.h"
#include "platform/files/file_types.h"
#include "platform/quicktime/movie_files.h"

// One add operation (several files, one walk): owned by the caller.
struct JukeboxAddSettings {
  uint32_t totalSeconds = 0;  // running total of the added durations
  int32_t insertRow = -1;     // where the next file goes; -1 appends
  uint64_t sinceDate = 0;     // seconds since 1904; 0 takes every file
};

// What the folder walk hands over for each file; result is read after each file, and a
// non-zero one (an error, or -128 once the program quits) ends the walk.
struct JukeboxFileIteration {
  OSType fileType = 0;
  uint32_t modified = 0;  // seconds since 1904
  FSSpec spec;
  JukeboxAddSettings* settings = nullptr;
  bool tryUntypedFiles = true;  // files of other types are tried as MPEG audio or movies
  int16_t result = 0;
};

// Sample formats an entry reads directly from its file's header.
bool IsDirectAudioFormat(OSType format);

void InitJukeboxAddSettings(JukeboxAddSettings* settings, uint32_t total, int32_t insertRow, uint32_t sinceHigh,
                            uint32_t sinceLow);
// Fills an iteration record for one file from its catalog information; fnfErr and the like.
OSErr MakeJukeboxFileIteration(const FSSpec* file, JukeboxAddSettings* settings, JukeboxFileIteration* iteration);
// Decides whether the file goes into the list and adds it; sets iteration->result.
void AddJukeboxFile(JukeboxFileIteration* iteration);
// Adds one record for the file (duration in seconds, bit rate in kbit/s, the movie opened while
// the file was looked at, or 0); 0 or an error. A header that cannot be read (-39, -54) leaves
// the file out and answers 0.
OSErr AddJukeboxEntry(const FSSpec* spec, OSType format, bool readHeader, JukeboxAddSettings* settings,
                      int32_t insertRow, float seconds, uint32_t bitRate, Movie movie);

// Reads the file's AIFF, AIFF-C or CAF header: format, channels, bits (a 28-byte sound
// description), frame count and rate.
OSErr ReadJukeboxFileHeader(JukeboxEntryView entry, uint8_t* description, uint64_t* frames, float* rate);
// Stores a duration above 0 and adds it to *total (when given); showTotal shows the total.
void SetJukeboxEntryDuration(JukeboxEntryView entry, uint32_t* total, bool showTotal, float seconds);
// Title, artist, album and year from the file's tags or its folders; dates and size when not
// known yet. 0 or the error of finding the file's path.
OSErr ReadJukeboxEntryTags(int32_t entry, Movie movie);
OSErr ReadJukeboxEntryTags(JukeboxEntryView entry, Movie movie);
// Writes the entry's title, artist, album and year into the file's ID3 tags.
OSErr WriteJukeboxEntryTags(int32_t entry);
// Writes an entry's title into its movie file's metadata (the file is replaced only by a
// whole copy); 0, fnfErr, or -2048 when the file cannot be read or written as a movie.
OSErr WriteMovieTitle(const FSSpec* file, ConstStr255Param title);
// The movie of a file, opened to read its sound (0 when it does not open or has no sound),
// and the sound's length in seconds. The caller disposes of it.
Movie OpenJukeboxMovie(const FSSpec* file, float* seconds);
// The kbit/s of a movie's sound.
uint32_t GetSoundBitRate(const FSSpec* file, Movie movie);
