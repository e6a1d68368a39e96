// The tempo dialog in the real program (Transform > Tempo Change… with the mouse, the tempo
// typed on the keyboard): a tempo out of 12.0..450.0 is refused with the range in an alert, the
// dialog staying open with what was typed and the song's tempo as it was; the tempo typed
// after it is taken.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr int kTempoField = 6;
constexpr int kFileTempo = 1200;  // the file's tempo (120 beats a minute) in tenths

// The transport's tempo in tenths (the third number of the "tempo" line); -1 without one.
int BaseTempo(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "tempo");
  int songFactor = 0, transportFactor = 0, base = -1;
  if (!lines.empty()) std::istringstream(lines[0]) >> songFactor >> transportFactor >> base;
  return base;
}

int Tracks(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "tracks");
  int n = 0;
  if (!lines.empty()) std::istringstream(lines[0]) >> n;
  return n;
}

bool TempoDialogShown(const std::string& dump) { return HasLine(dump, "dialog", "Tempo"); }

class TempoDialogProgram : public ProgramCase {};

TEST_F(TempoDialogProgram, ATempoOutOfRangeIsRefusedWithTheRangeAndTheNextOneTaken) {
  std::string dump;
  ASSERT_TRUE(StartProgram({zarin_test::FixturePath("smf/tempo_track_notes.mid")}, &dump, "")) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    return Tracks(d) > 0 && !Rectangle(d, "item 430 13 ").empty() && BaseTempo(d) == kFileTempo;
  });
  std::vector<int> title = Rectangle(dump, "menu 430 "), item = Rectangle(dump, "item 430 13 ");
  ASSERT_EQ(4u, title.size()) << dump << Errors();
  ASSERT_EQ(4u, item.size()) << dump;
  ASSERT_EQ(kFileTempo, BaseTempo(dump)) << "the song's tempo is not in force\n" << dump;
  const int alerts = AlertsShown(dump);
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
  dump = DumpUntil(program, dumpFile, TempoDialogShown);
  ASSERT_TRUE(TempoDialogShown(dump)) << "no tempo dialog\n" << dump;

  // The tempo field has the focus with its text selected: typed over, then Return.
  x.Type("500");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [alerts](const std::string& d) { return AlertsShown(d) > alerts; });
  ASSERT_EQ(alerts + 1, AlertsShown(dump)) << "no alert for a tempo out of range\n" << dump;
  EXPECT_TRUE(TempoDialogShown(dump)) << "the dialog closed\n" << dump;
  EXPECT_EQ("500", DialogItemText(dump, kTempoField)) << dump;
  EXPECT_EQ(kFileTempo, BaseTempo(dump)) << "the refused tempo was taken\n" << dump;

  // The alert answered; the field's text is selected again, so the next tempo types over it.
  x.Chord({}, "Return");
  x.Type("96");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return !TempoDialogShown(d) && BaseTempo(d) == 960; });
  EXPECT_FALSE(TempoDialogShown(dump)) << "OK did not close the dialog\n" << dump;
  EXPECT_EQ(960, BaseTempo(dump)) << dump;
  EXPECT_EQ(alerts + 1, AlertsShown(dump)) << dump;
  EXPECT_EQ(0, QuitDiscardingChanges(program, x, dumpFile)) << Errors();
}

}  // namespace
