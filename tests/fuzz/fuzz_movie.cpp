// Movie file reader (container, sound description and pictures): a file that opens as a
// movie has a time scale and duration not below 0 and draws its first and middle pictures into
// a small offscreen world; one that does not gives an error and no movie. Either way every
// file the reader opened is closed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/files/forks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/quicktime/movie_files.h"
#include "platform/quicktime/movie_tracks.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GWorldPtr world = [] {
    Rect bounds{0, 0, 12, 16};
    GWorldPtr gw = nullptr;
    if (NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0) != noErr) std::abort();
    return gw;
  }();
  FSSpec file = WriteFuzzFile("clip.mov", data, size);
  int forks = CountOpenForks();
  int16_t ref = 0;
  if (OpenMovieFile(&file, &ref, fsRdPerm) != noErr) std::abort();
  Movie movie = 0;
  int16_t resId = 0;
  OSErr err = NewMovieFromFile(&movie, ref, &resId, nullptr, 0, nullptr);
  CloseMovieFile(ref);
  if (err != noErr) {
    if (movie != 0) std::abort();
  } else {
    if (movie == 0 || GetMovieTimeScale(movie) < 0 || GetMovieDuration(movie) < 0) std::abort();
    for (int32_t i = 1; i <= GetMovieTrackCount(movie); ++i) GetTrackDuration(GetMovieIndTrack(movie, i));
    int16_t width = 0, height = 0;
    GetMovieNaturalSize(movie, &width, &height);
    SetGWorld(world, nullptr);
    Rect box{0, 0, 12, 16};
    SetMovieTimeValue(movie, 0);
    UpdateMovie(movie, &box);
    SetMovieTimeValue(movie, GetMovieDuration(movie) / 2);
    UpdateMovie(movie, &box);
    DisposeMovie(movie);
  }
  if (CountOpenForks() != forks) std::abort();
  return 0;
}
