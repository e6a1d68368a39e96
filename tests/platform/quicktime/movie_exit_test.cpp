// A process that drew a movie's picture and ends without closing the movie (the program's
// quit) ends cleanly: nothing the movie kept is released after the memory it lives in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/file_locations.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quicktime/movie_files.h"
#include "platform/quicktime/movie_tracks.h"
#include "tests/test_support.h"

namespace {

// A second of 32 x 32 pictures with sound, as ffmpeg writes it.
bool MakeMovie(const std::string& path) {
  return std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=32x32:r=25:d=1 -f lavfi -i "
                      "\"aevalsrc='sin(440*2*PI*t)':s=44100:d=1\" -c:v ffv1 -c:a pcm_s16le '" + path + "'")
                         .c_str()) == 0;
}

// In a child: opens the movie, draws its first picture into a picture of its own and ends
// the process as the program does at quit, the movie still open. Its exit status.
int DrawAndExit(const std::string& path) {
  FSSpec spec;
  int16_t ref = 0;
  Movie movie = 0;
  if (PathToSpec(path, &spec) != noErr || OpenMovieFile(&spec, &ref, fsRdPerm) != noErr) return 3;
  OSErr err = NewMovieFromFile(&movie, ref, nullptr, nullptr, kNewMovieActive, nullptr);
  CloseMovieFile(ref);
  if (err != noErr) return 4;
  Rect box{0, 0, 32, 32};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != noErr) return 5;
  SetGWorld(world, nullptr);
  if (!UpdateMovie(movie, &box)) return 6;
  std::fflush(nullptr);
  std::exit(0);
}

TEST(MovieExit, AProcessThatDrewAMovieEndsCleanlyWithTheMovieOpen) {
  zarin_test::TempFolder folder;
  const std::string path = folder.File("scene.mkv");
  if (!MakeMovie(path)) GTEST_SKIP() << "ffmpeg cannot make the movie";
  const std::string errors = folder.File("errors.txt");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) _exit(2);
    _exit(DrawAndExit(path));
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << "\n" << zarin_test::ReadWholeFile(errors);
}

}  // namespace
