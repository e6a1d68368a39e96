// The MIDI destination chosen for a track in the track list's channel column of the real
// program: two JACK capture clients of the test's own are among the destinations; the first
// track of a real MIDI file is given one of them by clicks (the column menu shows the channel
// column, the channel pop-up chooses the client), Space plays, and the track's notes reach
// that client alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/main_editor_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi

// In the track window: the column box of the header, the channel column's cells once shown,
// the rows of 16 pixels below the header's 31.
constexpr int kColumnBoxX = 9, kColumnBoxY = 25, kColumnBoxBottom = 31;
constexpr int kChannelX = 380;
constexpr int kListTop = 31, kRowHeight = 16;
// A menu opened at a point: its first item's middle below it, and the items' height; the rows
// of a pop-up the program draws itself.
constexpr int kFirstItem = 14, kMenuItemHeight = 21, kPopUpRowHeight = 16;

class TrackDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    if (!chosen.Open("zpdestB") || !other.Open("zpdestA")) GTEST_SKIP() << "no JACK server runs";
    env = SessionEnvironment(x, home, dumpFile);
    env["JACK_NO_START_SERVER"] = "1";
    env["ZARIN_MIDI_DRIVERS"] = "jack";
    env["ZARIN_AUDIO_DEVICE"] = "Null Output";
  }
  void TearDown() override {
    if (program.Alive()) program.Terminate();
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  // A click at a point of the track window's content, then the program settled.
  void ClickInTrackWindow(int x0, int y0) { x.Click(content.left + x0, content.top + y0); }

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::map<std::string, std::string> env;
  Program program;
  MidiCapture chosen, other;
  WindowLine content;
};

TEST_F(TrackDestination, TheDestinationChosenInTheChannelColumnIsWhereTheTrackPlays) {
  int division = 0;
  std::vector<FileTrack> fileTracks;
  if (!ReadMidiFileNotes(kSong, &division, &fileTracks)) GTEST_SKIP() << kSong << " is not installed";
  auto melody = std::find_if(fileTracks.begin(), fileTracks.end(), [](const FileTrack& t) { return t.name == "Melody-1"; });
  ASSERT_NE(melody, fileTracks.end());
  ASSERT_FALSE(melody->notes.empty());
  std::set<int> pitches;
  for (const FileNote& n : melody->notes) pitches.insert(n.pitch);

  ASSERT_TRUE(program.Start({kSong}, env, home.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << Errors();
  // The destinations are listed in the port table's order at a first start.
  std::string dump = DumpUntil(program, dumpFile, [&](const std::string& d) {
    return PortOf(d, chosen.Name()) >= 0 && PortOf(d, other.Name()) >= 0 && WindowOfKind(d, kTrackWindowKind).visible;
  });
  const int destination = PortOf(dump, chosen.Name());
  ASSERT_GE(destination, 0) << dump;
  content = WindowOfKind(dump, kTrackWindowKind);
  ASSERT_TRUE(content.visible) << dump;

  // The column menu of the header's box shows the channel column (its fourth item).
  ClickInTrackWindow(kColumnBoxX, kColumnBoxY);
  ClickInTrackWindow(kColumnBoxX + 20, kColumnBoxBottom + kFirstItem + 3 * kMenuItemHeight);
  // The channel pop-up of the first row opens with its first item under the pointer: None,
  // a line, then the MIDI destinations.
  const int row = content.top + kListTop + kRowHeight / 2;
  ASSERT_TRUE(x.PopUpDrag(content.left + kChannelX, row, content.left + kChannelX, row + (2 + destination) * kPopUpRowHeight)) << "the pop-up was not drawn";
  ASSERT_TRUE(x.Settle()) << Errors();
  x.Chord({}, "space");
  constexpr size_t kHeard = 6;
  bool heard = false;
  DumpUntil(program, dumpFile, [&](const std::string&) { return heard = NoteOns(chosen.Events()).size() >= kHeard; });
  ASSERT_TRUE(heard) << "the chosen client heard " << NoteOns(chosen.Events()).size() << " notes\n" << Errors();
  x.Chord({}, "space");
  ASSERT_TRUE(chosen.WaitForCycles(4, kProgramWait));
  for (const CapturedEvent& e : NoteOns(chosen.Events())) {
    EXPECT_EQ(melody->notes[0].channel, e.bytes[0] & 0x0F) << "a note of another track";
    EXPECT_TRUE(pitches.count(e.bytes[1])) << "a key the track does not play: " << int(e.bytes[1]);
  }
  EXPECT_TRUE(other.Events().empty()) << other.Events().size() << " messages reached the other client";
}

}  // namespace
