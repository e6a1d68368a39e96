#include "media/movie/movie_paste.h"

#include <algorithm>

#include "base/error_report.h"
#include "media/import/source_movies.h"
#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"

namespace {

// The tick of the movie's end when its start lies at tick.
OSErr PastedMovieEnd(const FSSpec* file, uint32_t tick, uint32_t* endTick) {
  Movie movie = 0;
  if (OSErr err = OpenSourceMovie(file, &movie)) return err;
  RatedPosition at;
  int64_t end = int64_t(PositionToMovieTime(movie, &at, int32_t(tick))) + GetMovieDuration(movie);
  *endTick = std::max(tick, MovieTimeToTick(movie, int32_t(std::min<int64_t>(end, INT32_MAX))));
  DisposeMovie(movie);
  return noErr;
}

}  // namespace

OSErr PasteSongMovie(const FSSpec* file, uint32_t tick, uint32_t* endTick) {
  *endTick = tick;
  if (OSErr err = ImportMovieFile(file, 0, true, true, 0, int32_t(tick), true, true)) return err;
  // The end is found under the tempo the import leaves: its sound, a loop in a song of one
  // track, may have set the song's tempo.
  if (OSErr err = PastedMovieEnd(file, tick, endTick)) {
    ReportError(err);
    return err;
  }
  return noErr;
}
