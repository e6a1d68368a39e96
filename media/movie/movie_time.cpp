#include "media/movie/movie_time.h"

#include "media/movie/song_movie.h"
#include "platform/quicktime/movie_tracks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"

namespace {

constexpr float kTickRate = 48000.0f;  // the rate a movie time goes through on its way to a tick

}  // namespace

uint32_t MovieTimeToTick(Movie movie, int32_t time) {
  int64_t scale = GetMovieTimeScale(movie);
  if (scale <= 0 || time < 0) return SamplePositionToTick(0, kTickRate);
  int64_t thousandths = int64_t(time) * 1000;
  int64_t ms = thousandths / scale;
  uint64_t fraction = uint64_t(thousandths - ms * scale) * 4294967296ull / uint64_t(scale);
  uint64_t fixedMs = (uint64_t(ms) << 32) | uint32_t(fraction);
  double samples = MillisecondsToSamples(fixedMs, kTickRate);
  return SamplePositionToTick(int64_t(samples + 0.5), kTickRate);
}

int32_t PositionToMovieTime(Movie movie, RatedPosition* position, int32_t tick) {
  RescalePositionForRate(position, tick, float(GetMovieTimeScale(movie)));
  return int32_t(uint32_t(position->position));
}

void SetSongMovieTime(Movie movie, int32_t time) {
  SetMovieTimeValue(movie, time);
  if (movie == gCurrentMovie) gPendingMovieTime = time;
}

int16_t SeekMovieToPosition(uint32_t tick) {
  if (!gCurrentMovie) return 1;
  RatedPosition position;
  int32_t time = PositionToMovieTime(gCurrentMovie, &position, int32_t(tick));
  if (time >= 0 && time < GetMovieDuration(gCurrentMovie)) {
    SetSongMovieTime(gCurrentMovie, time);
    return 0;
  }
  gPendingMovieTime = time;
  return 1;
}

// The last unit is stretched so that the movie ends at time: it then lasts time - duration + 1
// units. A movie that already reaches time is left as it is (stretching its last unit to
// time - duration units would shorten it).
void ExtendMovieToTime(Movie movie, int32_t time) {
  int32_t duration = GetMovieDuration(movie);
  if (duration == 0 || duration >= time) return;
  ScaleMovieSegment(movie, duration - 1, 1, time - duration + 1);
}

void SetMovieLoopSegment(bool on) {
  if (!gCurrentMovie) return;
  if (on && gCycleMode) {
    RatedPosition from, to;
    int32_t start = PositionToMovieTime(gCurrentMovie, &from, int32_t(gCycleStartPoint.tick));
    int32_t end = PositionToMovieTime(gCurrentMovie, &to, int32_t(gCycleStopPoint.tick));
    ExtendMovieToTime(gCurrentMovie, end);
    SetMovieActiveSegment(gCurrentMovie, start, end - start);
    SetTimeBaseFlags(gMovieTimeBase, kLoopTimeBase);
    return;
  }
  SetMovieActiveSegment(gCurrentMovie, -1, 0);
  SetTimeBaseFlags(gMovieTimeBase, 0);
}
