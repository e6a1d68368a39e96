// The song's movie as the transport and the document opener reach it: the movie sync reads and
// sets the movie's clock as real time (the movie's time plus the song start offset), the
// movie starts at Play at the song position and, at Stop, stops where the song stopped and lets
// go of the movies kept while the engine ran.
#include "media/import/unused_media.h"
#include "media/movie/movie_media_marks.h"
#include "media/movie/movie_sound_channel.h"
#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"
#include "sequencer/transport/movie_sync_hooks.h"
#include "song/conductor/song_start_offset.h"
#include "song/documents/document_hooks.h"

namespace {

double StartOffsetSeconds() { return SubframesToSeconds(int64_t(gSongStartOffset)); }

bool HasSongMovie() { return gCurrentMovie != 0; }

bool ReadSongMovieTime(TimeValue* out) {
  double seconds = 0;
  if (!GetMovieSeconds(gCurrentMovie, &seconds)) return false;
  *out = SecondsToTimeValue(seconds + StartOffsetSeconds());
  return true;
}

void SetSongMovieClock(const TimeValue& time) { SetMovieSeconds(gCurrentMovie, TimeValueToSeconds(time) - StartOffsetSeconds()); }

void SetSongMovieRate(int32_t rate) {
  SetMoviePreferredRate(gCurrentMovie, rate == 0 ? kMovieNormalRate : rate);
  SetMovieRate(gCurrentMovie, rate);
}

// The movie stays where the song stopped; a Stop that relocates moves it through the locate.
// A movie let go while the engine ran is disposed now, also when none is attached any more.
void StopWithSong() {
  if (gCurrentMovie) {
    StopMovie(gCurrentMovie);
    SetMovieLoopSegment(false);
  }
  DisposePendingMovies();
}

void LoopMovieSegment(bool on) { SetMovieLoopSegment(on); }

uint32_t SongMovie() { return gCurrentMovie; }

// Each media file of the movie handed to the count's visit.
struct CountVisit {
  void (*visit)(const FSSpec* file, void* data);
  void* data;
};
CountVisit gCountVisit{};

void VisitMediaFile(MovieTrack, const FSSpec* file, bool, MediaMarkRecord*) { gCountVisit.visit(file, gCountVisit.data); }

void ForEachMediaFileOf(uint32_t movie, void (*visit)(const FSSpec* file, void* data), void* data) {
  gCountVisit = CountVisit{visit, data};
  MediaMarkRecord record;
  ForEachMovieMediaFile(movie, VisitMediaFile, &record);
}

}  // namespace

void InstallSongMovieHooks() {
  gDocumentHooks.openMovieDocument = OpenMovieAsDocument;
  gDocumentHooks.openReferencedMovie = ReopenSongMovie;
  gMovieSyncHooks.hasMovie = HasSongMovie;
  gMovieSyncHooks.readMovieTime = ReadSongMovieTime;
  gMovieSyncHooks.setMovieTime = SetSongMovieClock;
  gMovieSyncHooks.setMovieRate = SetSongMovieRate;
  gMovieSyncHooks.stopMovie = StopWithSong;
  gMovieSyncHooks.seekMovie = SeekMovieToPosition;
  gMovieSyncHooks.loopMovieSegment = LoopMovieSegment;
  gUnusedMovieHooks.songMovie = SongMovie;
  gUnusedMovieHooks.forEachMediaFile = ForEachMediaFileOf;
  gUnusedMovieHooks.detachMovie = DetachSongMovie;
  gUnusedMovieHooks.disposePendingMovies = DisposePendingMovies;
  InstallMovieSoundHooks();
}
