// The punch points in the real program: a contextual click (the right-hand button) on the info
// panel's Punch indicator opens the punch dialog, bar 2 to bar 3 typed into its fields by Tab,
// and Return stores them: the dump shows the punch range, punching enabled, and the current
// song's own copy of the points with its enable bit; saved and opened again in a new run, the
// song puts its points in force again. Storing points changes the song: Quit asks to save.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;


struct Punch {
  bool valid = false;
  long in = 0, out = 0, options = 0, songIn = 0, songOut = 0, songEnabled = 0;
};

Punch ParsePunch(const std::string& dump) {
  Punch p;
  std::vector<std::string> lines = DumpLines(dump, "punch");
  if (lines.empty()) return p;
  std::istringstream(lines[0]) >> p.in >> p.out >> p.options >> p.songIn >> p.songOut >> p.songEnabled;
  p.valid = true;
  return p;
}

class PunchPoints : public ProgramCase {
 protected:
  // A contextual click (the right-hand button) on the info panel's Punch indicator, bar 2 to
  // bar 3 typed into the dialog's fields by Tab, and Return; the dump once the song's copy of
  // the points is enabled.
  std::string StoreBarTwoToThree(std::string dump) {
    dump = DumpUntil(program, dumpFile, [](const std::string& d) {
      return WindowOfKind(d, kInfoPanelKind).visible && Rectangle(d, "counterindicator 1 ").size() == 4;
    });
    WindowLine panel = WindowOfKind(dump, kInfoPanelKind);
    std::vector<int> punch = Rectangle(dump, "counterindicator 1 ");
    EXPECT_EQ(4u, punch.size()) << dump;
    if (punch.size() != 4) return dump;
    const int px = panel.left + (punch[0] + punch[2]) / 2, py = panel.top + (punch[1] + punch[3]) / 2;
    x.Drag(px, py, px, py, {}, 0, 3);
    dump = DumpUntil(program, dumpFile, NibDialogUp);
    EXPECT_TRUE(NibDialogUp(dump)) << "no punch dialog\n" << dump << Errors();
    // The punch-in bar has the focus: bar 2, beat 1, tick 0; Tab on to the punch-out: bar 3.
    for (const char* text : {"2", "\t", "1", "\t", "0", "\t", "3", "\t", "1", "\t", "0"}) {
      if (std::string(text) == "\t") x.Chord({}, "Tab");
      else x.Type(text);
    }
    x.Chord({}, "Return");
    return DumpUntil(program, dumpFile, [](const std::string& d) { return !NibDialogUp(d) && ParsePunch(d).songEnabled == 1; });
  }
};

TEST_F(PunchPoints, TheDialogsPointsReachTheRangeAndTheSongsCopy) {
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 80, 80, 80})}, &dump))
      << dump;
  Punch before = ParsePunch(dump);
  ASSERT_TRUE(before.valid) << dump;
  EXPECT_EQ(0, before.songEnabled);

  dump = StoreBarTwoToThree(dump);
  Punch p = ParsePunch(dump);
  ASSERT_TRUE(p.valid) << dump;
  EXPECT_EQ(1, p.songEnabled) << dump;
  EXPECT_EQ(1, p.options & 1) << "punching enabled";
  EXPECT_GT(p.in, 1) << "bar 2";
  EXPECT_EQ(p.in - 1, p.out - p.in) << "bar 2 to bar 3: one bar";
  EXPECT_EQ(p.in, p.songIn) << "the song's copy";
  EXPECT_EQ(p.out, p.songOut);
}

// The points are saved with the song: storing them changes it, and Quit asks to save (Escape
// keeps the program and its song; Don't Save quits).
TEST_F(PunchPoints, StoredPointsAreAChangeQuitAsksToSave) {
  env["ZARIN_NAV_REPLY"] = home.File("Saved Song");
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 80, 80, 80})}, &dump))
      << dump;
  // Saved first: the imported file counts as a change of its own.
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump << Errors();
  dump = StoreBarTwoToThree(dump);
  ASSERT_EQ(1, ParsePunch(dump).songEnabled) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "1"); });
  EXPECT_TRUE(HasLine(dump, "modified", "1")) << "new points change the song\n" << dump;
  // The alerts line: how many were shown, the last one's id (511 asks to save changes).
  auto asked = [](const std::string& d, long count) {
    std::vector<std::string> lines = DumpLines(d, "alerts");
    long shown = 0, id = 0;
    if (!lines.empty()) std::istringstream(lines[0]) >> shown >> id;
    return shown >= count && id == 511;
  };
  std::vector<std::string> lines = DumpLines(dump, "alerts");
  long before = 0;
  if (!lines.empty()) std::istringstream(lines[0]) >> before;
  x.Chord({"Control_L"}, "q");
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return asked(d, before + 1); });
  ASSERT_TRUE(asked(dump, before + 1)) << "Quit did not ask to save\n" << dump << Errors();
  x.Chord({}, "Escape");
  x.Chord({"Control_L"}, "q");
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return asked(d, before + 2); });
  EXPECT_TRUE(asked(dump, before + 2)) << "Cancel kept the program and its change: Quit asks again\n" << dump;
  x.Chord({}, "d");
  EXPECT_EQ(0, program.Wait(kProgramWait)) << Errors();
}

// The song saved with its points and opened again in a new run: the points are the punch
// range again as soon as the song is current, and the song's copy holds them; punching is not
// armed by the file (the song's enable bit is not kept).
TEST_F(PunchPoints, ASavedSongBringsItsPointsBackWhenOpenedAgain) {
  const std::string document = home.File("Punched Song.msd");
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 80, 80, 80})}, &dump))
      << dump;
  dump = StoreBarTwoToThree(dump);
  const Punch stored = ParsePunch(dump);
  ASSERT_EQ(1, stored.songEnabled) << dump;
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document)) << Errors();
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "document", "Punched Song"); });
  ASSERT_TRUE(HasLine(dump, "document", "Punched Song")) << dump << Errors();
  x.Chord({"Control_L"}, "q");
  ASSERT_EQ(0, program.Wait(kProgramWait)) << Errors();

  Program second;
  ASSERT_TRUE(second.Start({document}, env, home.File("errors2.txt")));
  dump = DumpUntil(second, dumpFile, [](const std::string& d) {
    return HasLine(d, "document", "Punched Song") && ParsePunch(d).songIn > 1;
  });
  Punch p = ParsePunch(dump);
  EXPECT_EQ(stored.in, p.in) << dump << zarin_test::ReadWholeFile(home.File("errors2.txt"));
  EXPECT_EQ(stored.out, p.out);
  EXPECT_EQ(stored.in, p.songIn) << "the song's copy, read from the file";
  EXPECT_EQ(stored.out, p.songOut);
  EXPECT_EQ(0, p.songEnabled) << "reading clears the song's enable bit";
  EXPECT_EQ(0, p.options & 1) << "and the range takes it";
  second.Terminate();
}

}  // namespace
