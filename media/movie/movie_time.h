// The song's movie in step with the song: movie times as song ticks and song positions as movie
// times, moving the movie to a song position (a time beyond its end is kept pending), holding
// its last picture longer, and looping the cycle in the movie. Main thread.
#pragma once

#include <cstdint>

#include "platform/quicktime/movie_files.h"
#include "song/conductor/sample_position.h"

// A movie time as a song tick, through 32.32 milliseconds.
uint32_t MovieTimeToTick(Movie movie, int32_t time);
// A song position as a movie time: the record rescaled to the movie's time scale (a record
// without a rate takes the tick's position), its low 32 bits.
int32_t PositionToMovieTime(Movie movie, RatedPosition* position, int32_t tick);
// Sets the movie's time; for the song's movie also gPendingMovieTime.
void SetSongMovieTime(Movie movie, int32_t time);
// The song's movie to the tick: 0 when set, 1 when the time lies beyond the movie's end (kept
// pending) or there is no movie.
int16_t SeekMovieToPosition(uint32_t tick);
// A movie that ends before time has its last time unit stretched so that it ends at time.
void ExtendMovieToTime(Movie movie, int32_t time);
// With on and cycle playback on, the movie plays and loops the cycle; otherwise the whole
// movie, without looping.
void SetMovieLoopSegment(bool on);
