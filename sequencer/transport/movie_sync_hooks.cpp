/*
 * Wraps the movie hooks so that each call checks its function pointer first, and with the
 * zero-initialised table nothing is attached, read or set. StartSongMovie loops the segment and
 * sets the normal rate only when a movie is attached and the seek answers 0.
 */
#include "sequencer/transport/movie_sync_hooks.h"

MovieSyncHooks gMovieSyncHooks = {};

bool SongMovieAttached() { return gMovieSyncHooks.hasMovie && gMovieSyncHooks.hasMovie(); }

bool ReadMovieTime(TimeValue* out) {
  return SongMovieAttached() && gMovieSyncHooks.readMovieTime && gMovieSyncHooks.readMovieTime(out);
}

void SetMovieTimeValue(const TimeValue& time) {
  if (SongMovieAttached() && gMovieSyncHooks.setMovieTime) gMovieSyncHooks.setMovieTime(time);
}

void SetMovieRate(int32_t rate) {
  if (SongMovieAttached() && gMovieSyncHooks.setMovieRate) gMovieSyncHooks.setMovieRate(rate);
}

void StopSongMovie() {
  if (gMovieSyncHooks.stopMovie) gMovieSyncHooks.stopMovie();
}

void StartSongMovie(uint32_t tick) {
  if (!SongMovieAttached() || !gMovieSyncHooks.seekMovie || gMovieSyncHooks.seekMovie(tick) != 0) return;
  if (gMovieSyncHooks.loopMovieSegment) gMovieSyncHooks.loopMovieSegment(true);
  SetMovieRate(kMovieNormalRate);
}
