// Step input into the event list in the real program: with a note's velocity field open, a key
// played on a JACK keyboard of the test's own (the program's MIDI input, chosen in its set-up)
// opens that row's note field holding the key (EventListField 4), and Return writes it into
// that note alone.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/event_list_view.h"

namespace {

using namespace program_test;

class EventListStepInput : public CaptureProgramTest {
 protected:
  // Four quarter notes, a ramp of keys from C3, at 480 ticks a quarter.
  std::string SongBytes() const override { return RampSong(480, 4, 60, {{0, 500000}}); }
};

TEST_F(EventListStepInput, AKeyPlayedIntoAnOpenFieldBecomesThatNotesPitch) {
  MidiKeyboard keyboard;
  ASSERT_TRUE(keyboard.Open("listkeys"));
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why, &keyboard)) << why;
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  std::string dump = Until([](const std::string& d) { return !DumpLines(d, "menu").empty(); });
  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = Until([](const std::string& d) { return ParseList(d).cells.size() >= 5; });
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no event list shown\n" << dump;
  ASSERT_GE(list.cells.size(), 5u) << dump;
  const std::string second = list.cells[1];
  WindowLine w = WindowOfKind(dump, kEventListKind);

  ClickCell(x, w, list, 1, 9);  // the second note's velocity
  dump = Until([](const std::string& d) { return OpenField(d).first == 5; });
  ASSERT_EQ(5, OpenField(dump).first) << "no velocity field opened\n" << dump;
  keyboard.Send(0x90, 71, 90);
  keyboard.Send(0x80, 71, 0);
  dump = Until([](const std::string& d) { return OpenField(d).first == 4; });
  ASSERT_EQ(std::make_pair(4, 71), OpenField(dump)) << "the key did not open the note field\n" << dump << Errors();
  x.Chord({}, "Return");
  dump = Until([](const std::string& d) {
    ListPlaces p = ParseList(d);
    return p.cells.size() > 1 && p.cells[1].find("|B3|") != std::string::npos;
  });
  list = ParseList(dump);
  ASSERT_GT(list.cells.size(), 2u) << dump;
  EXPECT_NE(std::string::npos, list.cells[1].find("|B3|")) << "key 71 with middle C as C3\n" << dump;
  EXPECT_EQ(second.substr(0, second.find("Note|")), list.cells[1].substr(0, list.cells[1].find("Note|"))) << "the time stays";
  EXPECT_EQ(std::string::npos, list.cells[0].find("|B3|")) << "the first note stays";
  EXPECT_EQ(std::string::npos, list.cells[2].find("|B3|")) << "the third note stays";
  program.Terminate();
}

}  // namespace
