// A sound media's samples as its file stores them: each call hands over one packet (an MP3
// frame, a FLAC frame, a run of PCM frames) of the movie's sound with its time and length in
// the media's time scale (the sound's frames), the time being the length of the packets
// before it (a time before the reader's place reads the file again from its start). A reader is opened and closed on the main
// thread and read from one thread at a time (the jukebox's decoding worker).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quicktime/movie_files.h"

struct MediaSampleReaderRecord;
using MediaSampleReader = MediaSampleReaderRecord*;

constexpr OSErr kNoMoreMediaSamples = -2017;   // the time lies past the last sample
constexpr OSErr kMediaSampleTooLarge = -2027;  // the sample is larger than maxSize

// A reader of the movie's sound, at its start; -2010 for a movie that is not open, the open's
// error (-2048) for a file that no longer holds the sound.
OSErr OpenMediaSampleReader(Movie movie, MediaSampleReader* reader);
void CloseMediaSampleReader(MediaSampleReader reader);
// The sample that holds `time` (or the first after it): its bytes into `data` (grown to
// them; at most maxSize bytes when maxSize > 0, else -2027 and nothing read), its size, the
// time it starts at, its frames as the duration per sample and a sample count of 1.
// -2017 past the last sample.
OSErr GetMediaSample(MediaSampleReader reader, Handle data, int32_t maxSize, int64_t time, int32_t* size,
                     int64_t* sampleTime, int32_t* durationPerSample, int32_t* sampleCount);
// True when no sample follows the one handed over last.
bool IsLastMediaSample(MediaSampleReader reader);
