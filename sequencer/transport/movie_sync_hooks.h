// What the sync of the song's movie asks of the movie a song has attached (media): whether one
// is attached, its time base's time, and setting its time and rate. Installed by the owner of
// the song movie; an entry not installed answers as a song without a movie.
// The clock task reads and sets the time; the main thread sets the rate.
#pragma once

#include <cstdint>

#include "sequencer/clock/time_code_values.h"

// 1.0 in 16.16.
constexpr int32_t kMovieNormalRate = 0x10000;

struct MovieSyncHooks {
  bool (*hasMovie)();
  // The movie's time base time as real time; false when it cannot be read.
  bool (*readMovieTime)(TimeValue* out);
  void (*setMovieTime)(const TimeValue& time);
  // The movie's rate and preferred rate (16.16).
  void (*setMovieRate)(int32_t rate);
  // At Stop (main thread), after its rate was cleared: the movie stops, its position is
  // synchronised again, the count-in gap comes out and its window is redrawn; the movies let
  // go while the engine ran are disposed. Called also when no movie is attached any more.
  void (*stopMovie)();
  // At Play (main thread): the movie to the tick; 0 when it got there, 1 when the tick lies
  // beyond its end. Then its loop segment: the cycle while cycle playback is on.
  int16_t (*seekMovie)(uint32_t tick);
  void (*loopMovieSegment)(bool on);
};
extern MovieSyncHooks gMovieSyncHooks;

// Without the hooks installed: no movie, nothing read, nothing set.
bool SongMovieAttached();
bool ReadMovieTime(TimeValue* out);
void SetMovieTimeValue(const TimeValue& time);
void SetMovieRate(int32_t rate);
// At every Stop, with or without a movie attached; not installed: nothing.
void StopSongMovie();
// At Play: the movie moved to the tick, looping the cycle when it is on, and started at the
// normal rate; nothing when the tick lies beyond the movie or none is attached.
void StartSongMovie(uint32_t tick);
