// Undo and Redo of the edits a user makes on whole tracks in the real program's track window,
// with a real MIDI file (Debian's planetblupi-music-midi), stopped and while the song plays:
// a track's output chosen in the Track Output dialog (an Option-click on its name cell), and Clear and
// Cut of all tracks by their keys and by the Edit menu. Each edit is one step the Edit menu
// names ("Undo Edit", "Undo Clear", "Undo Cut"); Undo gives the tracks back as they were and
// Redo takes the edit again, and the program plays on and quits cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const std::string kSong = "/usr/share/planetblupi/music/music000.mid";  // planetblupi-music-midi
constexpr int kEditMenu = 429;
constexpr int kClearItem = 8, kCutItem = 4;
constexpr int kListTop = 31, kRowMiddle = 8;  // the track list's first row
constexpr int kNameCellX = 100;
// The Track Output dialog opens beside the clicked cell: its output pop-up, with the current
// output (the built-in synth) under the pointer, and the last of the MIDI outputs (the test's
// own ports) one item above it.
// The menu, not the pop-up's own highlight, is drawn once this many pixels changed.
constexpr size_t kMenuPixels = 4000;
constexpr int kOutputPopUpX = 318, kOutputPopUpY = 110, kMenuItemHeight = 21;
constexpr int kMidiX = 230, kMidiY = kOutputPopUpY - kMenuItemHeight;

// The text of the Edit menu's item as the dump lists it (after its rectangle).
std::string EditItem(const std::string& dump, int item) {
  const std::string start = std::to_string(kEditMenu) + " " + std::to_string(item) + " ";
  for (const std::string& line : DumpLines(dump, "item")) {
    if (line.rfind(start, 0) != 0) continue;
    size_t at = start.size();
    for (int k = 0; k < 4; ++k) at = line.find(' ', at) + 1;
    return line.substr(at);
  }
  return "?";
}

// The dump's lines that begin with the word, joined: what the tracks hold or play.
std::string Lines(const std::string& dump, const std::string& word) {
  std::string out;
  for (const std::string& line : DumpLines(dump, word)) out += line + "\n";
  return out;
}

class UndoTrackPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSong)) GTEST_SKIP() << kSong << " is not installed";
    std::string why;
    if (!x.Start(&why)) GTEST_SKIP() << why;
    if (!midi.Open("zundoA")) GTEST_SKIP() << "no JACK server runs";
    env = SessionEnvironment(x, home, dumpFile);
    env["JACK_NO_START_SERVER"] = "1";
    env["ZARIN_MIDI_DRIVERS"] = "jack";
    env["ZARIN_AUDIO_DEVICE"] = "Null Output";
  }
  void TearDown() override {
    if (program.Alive()) program.Terminate();
  }
  std::string Errors() { return zarin_test::ReadWholeFile(home.File("errors.txt")); }
  std::string Until(const std::function<bool(const std::string&)>& pred) { return DumpUntil(program, dumpFile, pred); }
  // Waits until the Edit menu's Undo and Redo items read so (undo "": whatever it reads) and
  // what the `word` lines say is `state`.
  void Expect(const std::string& step, const std::string& undo, const std::string& redo, const std::string& word,
              const std::string& state) {
    std::string d = Until([&](const std::string& s) {
      return (undo.empty() || EditItem(s, 1) == undo) && EditItem(s, 2) == redo && Lines(s, word) == state;
    });
    if (!undo.empty()) {
      EXPECT_EQ(undo, EditItem(d, 1)) << "after " << step;
    }
    EXPECT_EQ(redo, EditItem(d, 2)) << "after " << step;
    EXPECT_EQ(state, Lines(d, word)) << "after " << step;
  }
  // The Edit menu's item chosen with the mouse.
  void ChooseEditItem(int item) {
    const std::string d = program.Dump(dumpFile);
    ASSERT_TRUE(ChooseMenuItem(x, d, kEditMenu, item)) << d;
  }

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt");
  std::map<std::string, std::string> env;
  Program program;
  MidiCapture midi;
};

TEST_F(UndoTrackPaths, EachEditIsOneNamedStepStoppedAndWhilePlaying) {
  ASSERT_TRUE(program.Start({kSong}, env, home.File("errors.txt")));
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << Errors();
  std::string dump = Until([](const std::string& d) {
    return HasLine(d, "tracks", "8") && WindowOfKind(d, kTrackWindowKind).visible && DumpLines(d, "trackoutput").size() == 8;
  });
  const WindowLine list = WindowOfKind(dump, kTrackWindowKind);
  ASSERT_TRUE(list.visible) << dump;
  const std::string outputs = Lines(dump, "trackoutput"), events = Lines(dump, "events");
  ASSERT_EQ(8u, DumpLines(dump, "trackoutput").size()) << dump;
  std::string emptied;
  for (int track = 1; track <= 8; ++track) emptied += std::to_string(track) + " 0\n";

  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "stopped");
    if (playing) {
      x.Chord({}, "space");
      dump = Until([](const std::string& d) { return HasLine(d, "transport", "1 "); });
      ASSERT_TRUE(HasLine(dump, "transport", "1 ")) << "the song does not play\n" << dump;
    }
    // The first track's output: an Option-click on its name cell opens the Track Output dialog
    // (the track plays an output of its own), its pop-up chooses another output, Return confirms.
    x.Drag(list.left + kNameCellX, list.top + kListTop + kRowMiddle, list.left + kNameCellX,
           list.top + kListTop + kRowMiddle, {"Alt_L"});
    dump = Until([](const std::string& d) { return HasLine(d, "nibdialog", "Track Output"); });
    ASSERT_TRUE(HasLine(dump, "nibdialog", "Track Output")) << dump;
    ASSERT_TRUE(x.PopUpDrag(kOutputPopUpX, kOutputPopUpY, kMidiX, kMidiY, kProgramWait, kMenuPixels)) << "the output pop-up was not drawn";
    x.Chord({}, "Return");
    dump = Until([&](const std::string& d) { return !HasLine(d, "nibdialog", "Track Output") && Lines(d, "trackoutput") != outputs; });
    const std::string chosen = Lines(dump, "trackoutput");
    ASSERT_NE(outputs, chosen) << "no other output was chosen\n" << dump;
    Expect("the output chosen", "Undo Edit", "Redo ", "trackoutput", chosen);
    x.Chord({"Control_L"}, "z");
    Expect("Undo of the output", "", "Redo Edit", "trackoutput", outputs);
    x.Chord({"Control_L", "Shift_L"}, "z");
    Expect("Redo of the output", "Undo Edit", "Redo ", "trackoutput", chosen);
    x.Chord({"Control_L"}, "z");
    Expect("a second Undo of the output", "", "Redo Edit", "trackoutput", outputs);

    // Clear and Cut of every track over the whole song, by key and by menu.
    const struct {
      const char* path;
      const char* name;
      std::vector<std::string> modifiers;
      const char* key;  // "" : the Edit menu's item
      int item;
    } cases[] = {{"the Backspace key", "Clear", {}, "BackSpace", 0},
                 {"Edit > Clear", "Clear", {}, "", kClearItem},
                 {"Control-X", "Cut", {"Control_L"}, "x", 0},
                 {"Edit > Cut", "Cut", {}, "", kCutItem}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      const std::string name = c.name;
      x.Chord({"Control_L"}, "a");
      if (*c.key) x.Chord(c.modifiers, c.key);
      else ChooseEditItem(c.item);
      Expect(c.path, "Undo " + name, "Redo ", "events", emptied);
      x.Chord({"Control_L"}, "z");
      Expect("its Undo", "", "Redo " + name, "events", events);
      x.Chord({"Control_L", "Shift_L"}, "z");
      Expect("its Redo", "Undo " + name, "Redo ", "events", emptied);
      x.Chord({"Control_L"}, "z");
      Expect("a second Undo", "", "Redo " + name, "events", events);
    }
    if (playing) {
      EXPECT_TRUE(HasLine(program.Dump(dumpFile), "transport", "1 ")) << "the song stopped";
      x.Chord({}, "space");
    }
  }
  EXPECT_EQ(0, QuitDiscardingChanges(program, x, dumpFile)) << Errors();
}

}  // namespace
