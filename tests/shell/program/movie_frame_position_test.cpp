// The song's movie against the song position in the real zarin program on a private X server:
// a movie whose pictures carry their own frame's number (numbered_movie.h) named on the command
// line becomes the song's movie, and the frame its video window shows, read from the screen,
// is the one at the song position within a frame: after a time typed into the counter's
// seconds located there (which also gives the song's ticks a second); while the song plays
// from its start, each reading of the screen taken between two readings of the song position
// from the state dump, so that the position at the reading lies between theirs (while the
// song's clock keeps to the clock on the wall: a loaded machine may hold its ticks back for a
// moment, and they catch up after); after Space
// stopped it, where the counter shows it stopped; and played again from where the first pass
// started, at once (the song once waited there, its clock still at the first pass's end,
// until the movie reached that time).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/numbered_movie.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr double kMovieSeconds = 20;
constexpr int kMovieWindowKind = 12, kInfoPanelKind = 3;
// How long the song plays while the screen is read: long enough for a clock that drifts from
// the movie's to show it.
constexpr double kPlaySeconds = 8;
constexpr int kLocateSeconds = 12;
constexpr int kCounterFramesPerSecond = 30;  // the counter's time code
// How far the song position may fall behind the time that passed on the wall before the
// song's clock counts as held back (two movie frames: the clock's own jitter and the rounding
// of the ticks a second measured at the locate), and how much farther than the wall it may run
// in a reading before it counts as catching up; how much longer the song plays at most for a
// clock held back at the pass's end to catch up.
constexpr double kHeldBackSeconds = 2.0 / kMovieFramesPerSecond;
constexpr double kCatchingUpSeconds = 0.01;
constexpr double kCatchUpSeconds = 2;

using WallClock = std::chrono::steady_clock;
double SecondsBetween(WallClock::time_point from, WallClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The time the counter shows in a dump (its time code at 30 frames a second); -1 without one.
double CounterSeconds(const std::string& dump) {
  const std::vector<std::string> lines = DumpLines(dump, "counter");
  int bar = 0, beat = 0, tick = 0, h = 0, m = 0, s = 0, f = 0;
  if (lines.empty() || std::sscanf(lines[0].c_str(), "%d:%d:%d %d:%d:%d:%d", &bar, &beat, &tick, &h, &m, &s, &f) != 7)
    return -1;
  return h * 3600 + m * 60 + s + double(f) / kCounterFramesPerSecond;
}

class MovieFramePosition : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    if (!MakeNumberedMovie(movie, kMovieSeconds)) GTEST_SKIP() << "ffmpeg cannot make the test's movie here";
    env = SessionEnvironment(x, home, dumpFile);
    env["ZARIN_AUDIO_DEVICE"] = "Null Output";
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  template <typename Pred>
  std::string Until(Pred pred, double seconds = kProgramWait) {
    return DumpUntil(program, dumpFile, pred, seconds);
  }
  // The frame the video window shows now (-1: none).
  int Frame() {
    const std::vector<uint32_t> pixels = x.Grab(video.left, video.top, video.left + kMovieWidth, video.top + kMovieHeight);
    return ShownMovieFrame(pixels, kMovieWidth, 0, 0);
  }
  // Polls the screen until the video window shows the frame (within one of it when near), at
  // most kProgramWait.
  bool WaitUntilFrame(double frame, int within = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProgramWait);
    for (;;) {
      if (std::abs(Frame() - std::floor(frame)) <= within) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      usleep(50000);
    }
  }
  // The movie's frame at a song position of the dump (ticks from 1).
  double FrameAt(int64_t position) const { return double(position - 1) / ticksPerSecond * kMovieFramesPerSecond; }
  // The info panel's place and one of its rectangles in the dump (panel coordinates): a click
  // in its middle.
  bool ClickPanel(const std::string& dump, const std::string& rectangle) {
    const WindowLine panel = WindowOfKind(dump, kInfoPanelKind);
    const std::vector<int> r = Rectangle(dump, rectangle);
    if (!panel.visible || r.size() != 4) return false;
    x.Click(panel.left + (r[0] + r[2]) / 2, panel.top + (r[1] + r[3]) / 2);
    return true;
  }
  // Types seconds into the counter's seconds and waits until the song stands somewhere new
  // (stopped); the dump then, "" when the field did not open or the song did not move.
  std::string LocateToSeconds(int seconds) {
    std::string dump = program.Dump(dumpFile);
    const int64_t from = Position(dump);
    if (!ClickPanel(dump, "counterfield seconds")) return "";
    Until([](const std::string& d) {
      std::vector<int64_t> open = Numbers(d, "counterfieldopen");
      return open.size() == 2 && open[0] == 1;
    }, 10);
    x.Type(std::to_string(seconds));
    x.Chord({}, "Return");
    dump = Until([&](const std::string& d) { return Position(d) != from && !Playing(d); }, 10);
    return Position(dump) != from ? dump : "";
  }

  // Space, and while the song plays on for `seconds`, each reading of the screen lies between
  // two readings of the position: the frame shown is never more than one ahead of the second,
  // nor more than one behind the first in two readings in a row (one such reading alone is the
  // machine holding the program's drawing back for a moment, not a picture that lags).
  // A reading judges the picture only while the song's clock keeps to the wall clock: its
  // position moves between the two dumps, no farther than the wall clock ran, and runs at least
  // as far as the time that passed since any earlier reading of it (the clock keeps its time
  // when a loaded machine holds its ticks back, and catches them up after: a position that
  // stood still or is still catching up is not the song's time then).
  // The clock must catch up, and five readings at least must judge: a song clock that drifts
  // behind the wall clock, and the movie's with it, fails.
  void PlayAndFollow(double seconds, const char* what) {
    x.Chord({}, "space");
    const std::string dump = Until([](const std::string& d) { return Playing(d); }, 10);
    const WallClock::time_point playing = WallClock::now();
    ASSERT_TRUE(Playing(dump)) << what << ": Space does not play\n" << Errors();
    const double from = FrameAt(Position(dump));
    // The song's least time (seconds) at a moment: a position read before then, and the time
    // that passed on the wall since.
    double leastAt = from / kMovieFramesPerSecond;
    WallClock::time_point leastFrom = playing;
    auto least = [&](WallClock::time_point now) { return leastAt + SecondsBetween(leastFrom, now); };
    auto keepLeast = [&](double frame, WallClock::time_point readBy) {
      if (frame / kMovieFramesPerSecond > least(readBy)) leastAt = frame / kMovieFramesPerSecond, leastFrom = readBy;
    };
    std::ostringstream readings;
    int taken = 0, judged = 0, heldAtEnd = 0, lagging = 0, ahead = 0, behindInARow = 0;
    const double end = from + seconds * kMovieFramesPerSecond, latest = end + kCatchUpSeconds * kMovieFramesPerSecond;
    for (double last = from; last < end || (heldAtEnd && last < latest); ++taken) {
      const WallClock::time_point beforeAsked = WallClock::now();
      const std::string before = program.Dump(dumpFile, 2);
      const WallClock::time_point beforeRead = WallClock::now();
      const int shown = Frame();
      const WallClock::time_point afterAsked = WallClock::now();
      const std::string after = program.Dump(dumpFile, 2);
      const WallClock::time_point afterRead = WallClock::now();
      ASSERT_TRUE(Playing(before) && Playing(after)) << what << ": the song stopped by itself\n" << readings.str();
      const double low = FrameAt(Position(before)), high = FrameAt(Position(after));
      ASSERT_GE(high, last) << what << ": the song position went back";
      last = high;
      keepLeast(low, beforeRead);
      const double ran = (high - low) / kMovieFramesPerSecond;
      const bool heldBack = ran == 0 || ran > SecondsBetween(beforeAsked, afterRead) + kCatchingUpSeconds ||
                            high / kMovieFramesPerSecond < least(afterAsked) - kHeldBackSeconds;
      keepLeast(high, afterRead);
      readings << shown << " in [" << low << ", " << high << "]" << (heldBack ? " held back " : " ");
      heldAtEnd = heldBack ? heldAtEnd + 1 : 0;
      if (heldBack) continue;
      ++judged;
      behindInARow = shown < std::floor(low) - 1 ? behindInARow + 1 : 0;
      if (behindInARow >= 2) ++lagging;
      if (shown > std::floor(high) + 1) ++ahead;
    }
    EXPECT_EQ(0, heldAtEnd) << what << ": the song's clock fell behind the wall clock: " << readings.str();
    EXPECT_GE(judged, 5) << what << ": " << readings.str();
    EXPECT_EQ(0, lagging) << what << ": the picture lags behind the song: " << readings.str();
    EXPECT_EQ(0, ahead) << what << ": the picture runs ahead of the song: " << readings.str();
  }

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::string movie = home.File("scene.mkv");
  std::map<std::string, std::string> env;
  Program program;
  WindowLine video;
  double ticksPerSecond = 0;
};

TEST_F(MovieFramePosition, TheShownFrameIsTheSongPositionsAfterALocateWhilePlayingAfterAStopAndPlayedAgain) {
  ASSERT_TRUE(program.Start({movie}, env, home.File("errors.txt"))) << Errors();
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kMovieWindowKind).visible != 0; });
  video = WindowOfKind(dump, kMovieWindowKind);
  ASSERT_TRUE(video.visible) << "no video window\n" << dump << Errors();
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << Errors();
  ASSERT_TRUE(WaitUntilFrame(0)) << "the first frame is not shown: " << Frame() << "\n" << Errors();

  // Located to a time: the frame of the time the counter shows; the song's one tempo gives
  // its ticks a second.
  dump = LocateToSeconds(kLocateSeconds);
  const double located = CounterSeconds(dump);
  ASSERT_GT(located, 1.0) << "the counter's seconds did not locate\n" << dump << Errors();
  ticksPerSecond = double(Position(dump) - 1) / located;
  EXPECT_TRUE(WaitUntilFrame(located * kMovieFramesPerSecond, 1)) << "after the locate to " << located << " s: " << Frame();
  // The panel's button that goes to the song's start.
  ASSERT_TRUE(ClickPanel(program.Dump(dumpFile), "counterbutton 3"));
  ASSERT_EQ(1, Position(Until([](const std::string& d) { return Position(d) == 1; }, 10)));
  ASSERT_TRUE(WaitUntilFrame(0)) << "the located start is not shown: " << Frame();

  // Played from the start, then stopped: the frame where the counter shows the song stopped.
  ASSERT_NO_FATAL_FAILURE(PlayAndFollow(kPlaySeconds, "the first pass"));
  x.Chord({}, "space");
  dump = Until([](const std::string& d) { return !Playing(d); }, 10);
  ASSERT_FALSE(Playing(dump)) << "Space does not stop";
  ASSERT_TRUE(x.Settle());
  dump = program.Dump(dumpFile);
  const double stopped = CounterSeconds(dump) * kMovieFramesPerSecond;
  const int shown = Frame();
  EXPECT_GE(shown, std::floor(stopped) - 1) << "after the stop at frame " << stopped << "\n" << dump;
  EXPECT_LE(shown, std::floor(stopped + double(kMovieFramesPerSecond) / kCounterFramesPerSecond) + 1)
      << "after the stop at frame " << stopped << "\n" << DumpLines(dump, "counter")[0] << Errors();

  // Played again, from where the first pass started: the song runs with the movie at once.
  ASSERT_NO_FATAL_FAILURE(PlayAndFollow(2, "the second pass"));
}

}  // namespace
