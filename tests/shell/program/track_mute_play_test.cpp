// Muting a track while it plays, in the real zarin program with its MIDI on the running JACK
// server: the song's track holds one note for eight seconds; a click on the track's M in the
// track window while the note sounds brings its note-off to the test's capture client at once,
// not at the note's own end.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/shell/program/capture_program.h"

namespace {

using namespace program_test;

constexpr uint32_t kDivision = 480;
constexpr uint8_t kKey = 60;
constexpr uint32_t kHeldQuarters = 16;  // eight seconds at 120 a minute
// In the track window: the M cell of a row (x 31..42) and the rows of 16 pixels below the
// header's 31.
constexpr int kMuteCellX = 36, kListTop = 31, kRowHeight = 16;

class TrackMutePlay : public CaptureProgramTest {
 protected:
  std::string SongBytes() const override { return HeldNoteSong(kDivision, kKey, kHeldQuarters); }
};

TEST_F(TrackMutePlay, ClickingMWhileANoteSoundsEndsItAtOnce) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;
  std::string dump = Until([](const std::string& d) { return WindowOfKind(d, kTrackWindowKind).visible; });
  const WindowLine content = WindowOfKind(dump, kTrackWindowKind);
  ASSERT_TRUE(content.visible) << dump;
  capture.KeepOnly(programClient);

  auto started = [&](size_t from) {
    std::vector<CapturedEvent> events = capture.Events();
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].size == 3 && (events[i].bytes[0] & 0xF0) == 0x90 && events[i].bytes[1] == kKey && events[i].bytes[2] > 0)
        return true;
    return false;
  };
  const size_t before = capture.Events().size();
  x.Chord({}, "space");
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return started(before); }, 5)) << "the held note did not start\n" << Errors();

  const size_t atClick = capture.Events().size();
  const int32_t stalls = capture.Stalls();
  x.Click(content.left + kMuteCellX, content.top + kListTop + kRowHeight / 2);
  // The note would end by itself eight seconds after it started: three seconds tell the two.
  bool ended = zarin_test::WaitUntil([&] {
    std::vector<CapturedEvent> events = capture.Events();
    for (size_t i = atClick; i < events.size(); ++i)
      if (IsNoteOffOf(events[i], kKey)) return true;
    return false;
  }, 3);
  // Whether the clock still holds the note's end: a note-off it sent and the server lost in an
  // overrun is told from one it never sent.
  const std::string afterClick = program.Dump(dumpFile);
  const std::vector<int64_t> pending = Numbers(afterClick, "noteoffs");
  x.Chord({}, "space");
  ASSERT_EQ(pending.size(), 1u) << afterClick;
  if (!ended && pending[0] == 0 && capture.Stalls() > stalls)
    GTEST_SKIP() << "the server overran after the click: the note-off sent was lost";
  EXPECT_EQ(pending[0], 0) << "the muted track's note is still to end";
  EXPECT_TRUE(ended) << "the muted track's note sounded on\n" << Errors();
  program.Terminate();
}

}  // namespace
