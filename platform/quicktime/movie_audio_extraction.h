// Movie audio extraction: a movie's sound decoded from a time on, at a rate, sample size and
// channel count the caller sets, as packed integers or floats (big-endian when the description
// has kAudioFormatFlagIsBigEndian, else the host's order), a run of frames per fill. The session's time is where the next fill starts (sample-exact after a set). Any one
// thread at a time per session; opening and ending on the main thread.
#pragma once

#include <cstdint>

#include "platform/coreaudio/audio_types.h"
#include "platform/quicktime/movie_files.h"

using MovieAudioExtractionRef = uint32_t;  // 0 none

// Fill flags: the movie's sound has ended.
constexpr uint32_t kQTMovieAudioExtractionComplete = 1u << 0;

OSStatus MovieAudioExtractionBegin(Movie movie, uint32_t flags, MovieAudioExtractionRef* out);
OSStatus MovieAudioExtractionEnd(MovieAudioExtractionRef session);
// The session's time (seconds of the movie) and setting it ('xmov', 'time').
OSStatus MovieAudioExtractionGetCurrentTime(MovieAudioExtractionRef session, double* seconds);
OSStatus MovieAudioExtractionSetCurrentTime(MovieAudioExtractionRef session, double seconds);
// The stream description ('xaud', 'asbd'): the movie's own channels and rate as packed floats
// until set; a set takes the rate, the channels (1 or 2) and packed integers of 8 to 32 bits or
// 32-bit floats (paramErr otherwise).
OSStatus MovieAudioExtractionGetStreamDescription(MovieAudioExtractionRef session, AudioStreamBasicDescription* out);
OSStatus MovieAudioExtractionSetStreamDescription(MovieAudioExtractionRef session,
                                                  const AudioStreamBasicDescription* description);
// Up to *frames frames into the list's one buffer (at most its byte size); *frames says how many
// came, and *flags carries kQTMovieAudioExtractionComplete once the sound has ended.
OSStatus MovieAudioExtractionFillBuffer(MovieAudioExtractionRef session, uint32_t* frames, AudioBufferList* list,
                                        uint32_t* flags);
