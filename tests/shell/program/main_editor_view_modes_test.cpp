// The view modes of the real program's editor panes, switched as a user does: a view key
// ('K', the controller lane) and the view-mode pop-up of the pane header's mode field, whose
// current row lies under the pointer, so that a release some rows below chooses another mode;
// and the row pop-up of the header's lane field, which chooses what the pane shows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/shell/program/main_editor_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

const char kSongFile[] = "/usr/share/planetblupi/music/music007.mid";

class MainEditorViewModes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kSongFile, R_OK) != 0) GTEST_SKIP() << kSongFile << " (planetblupi-music-midi) is missing";
    std::string why;
    if (!x_.Start(&why)) GTEST_SKIP() << why;
    dumpFile_ = home_.File("state.txt");
    std::map<std::string, std::string> env = SessionEnvironment(x_, home_, dumpFile_);
    ASSERT_TRUE(program_.Start({kSongFile}, env, home_.File("errors.txt")));
    view_ = ParseEditorView(ViewUntil([](const EditorView& v) { return v.panes.front().track > 0; }));
    ASSERT_TRUE(view_.valid) << Errors();
    ASSERT_TRUE(x_.FindProgramWindow(kScreenWidth, kScreenHeight));
    Click((view_.window.right - view_.window.left) / 2, -6);  // the editor to the front
    view_ = WaitForDrawnView(x_, program_, dumpFile_);
    ASSERT_TRUE(view_.valid);
  }
  void TearDown() override { program_.Terminate(); }

  // Saves the song (Control-S; the first one names it in the save dialog), so that what
  // follows starts from a song with no changes; true once the program says so.
  bool SaveUnchanged() {
    if (!SongUntitled(program_.Dump(dumpFile_))) x_.Chord({"Control_L"}, "s");
    else if (!AnswerFileDialog(x_, {"Control_L"}, "s", home_.File("Viewed Song.msd"))) return false;
    return HasLine(DumpUntil(program_, dumpFile_, [](const std::string& d) {
                     return HasLine(d, "document", "Viewed Song") && HasLine(d, "modified", "0");
                   }),
                   "modified", "0");
  }
  bool ModifiedUntil(const char* state) {
    return HasLine(DumpUntil(program_, dumpFile_, [state](const std::string& d) { return HasLine(d, "modified", state); }),
                   "modified", state);
  }

  std::string Errors() const { return zarin_test::ReadWholeFile(home_.File("errors.txt")); }
  template <typename Pred>
  std::string ViewUntil(Pred pred, double seconds = kProgramWait) {
    return DumpUntil(
        program_, dumpFile_,
        [&](const std::string& d) {
          EditorView v = ParseEditorView(d);
          return v.valid && pred(v);
        },
        seconds);
  }
  int ModeOfFirstPane(double seconds, int wanted) {
    EditorView v = ParseEditorView(ViewUntil([&](const EditorView& w) { return w.panes.front().viewMode == wanted; }, seconds));
    return v.valid ? v.panes.front().viewMode : -1;
  }
  void Click(int x, int y) {
    x_.Drag(view_.window.left + x, view_.window.top + y, view_.window.left + x, view_.window.top + y);
  }
  // The first pane's mode field; the pop-up's row height and margin.
  std::vector<int> Field() {
    std::string dump = program_.Dump(dumpFile_);
    std::vector<std::string> lines = DumpLines(dump, "viewmodefield");
    std::vector<int> f(4);
    if (lines.empty() || sscanf(lines.front().c_str(), "%*d %d %d %d %d", &f[0], &f[1], &f[2], &f[3]) != 4) return {};
    return f;
  }
  // Polls until the pop-up has been laid out once (0 when it never was).
  int PopUpRowHeight() {
    for (int tries = 0; tries < 30; ++tries) {
      std::vector<std::string> lines = DumpLines(program_.Dump(dumpFile_), "popuprows");
      int height = 0, margin = 0;
      if (!lines.empty() && sscanf(lines.front().c_str(), "%d %d", &height, &margin) == 2 && height > 0) return height;
      usleep(200000);
    }
    return 0;
  }
  // Press on the mode field and release `rows` rows below the current mode's row (above it
  // for a negative count).
  void ChooseRowsBelow(const std::vector<int>& f, int rows, int height) {
    int x = f[0] + 8;
    x_.Drag(view_.window.left + x, view_.window.top + f[1] + 3, view_.window.left + x + 4,
            view_.window.top + f[1] + rows * height + height / 2, {}, 1.0);
  }
  // The first pane's row: its kind and lane field (left, top, right, bottom); empty when none.
  std::vector<int> PaneRow(const std::string& dump) {
    std::vector<std::string> lines = DumpLines(dump, "panerow");
    std::vector<int> r(6);
    if (lines.empty() || sscanf(lines.front().c_str(), "%*d %d %d %d %d %d %d", &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]) != 6)
      return {};
    return {r[0], r[2], r[3], r[4], r[5]};
  }
  // Waits for the first pane's kind to satisfy pred; its kind and view mode (-1 when never).
  template <typename Pred>
  std::pair<int, int> RowUntil(Pred pred) {
    for (int tries = 0; tries < 40; ++tries) {
      std::string dump = program_.Dump(dumpFile_);
      std::vector<int> row = PaneRow(dump);
      EditorView v = ParseEditorView(dump);
      if (!row.empty() && v.valid && pred(row[0])) return {row[0], v.panes.front().viewMode};
      usleep(250000);
    }
    return {-1, -1};
  }

  XServer x_;
  zarin_test::TempFolder home_;
  std::string dumpFile_;
  Program program_;
  EditorView view_;
};

TEST_F(MainEditorViewModes, AViewKeySwitchesThePaneAndTheModeFieldOpensThePopUp) {
  ASSERT_EQ(0, view_.panes.front().viewMode);
  x_.Chord({}, "k");
  ASSERT_EQ(3, ModeOfFirstPane(10, 3)) << "'K' shows the controller lane" << Errors();
  std::vector<int> field = Field();
  ASSERT_EQ(4u, field.size());
  ASSERT_LT(field[0], field[2]);
  // A press and release on the current row keeps the mode and lays the pop-up out.
  ChooseRowsBelow(field, 0, 1);
  ASSERT_GT(PopUpRowHeight(), 0) << "the pop-up showed";
  EXPECT_EQ(3, ModeOfFirstPane(3, 3));
  x_.Chord({}, "n");
  EXPECT_EQ(0, ModeOfFirstPane(10, 0));
}

// The note view's pop-up lists Notes, Drums, Drum Map, Pitch Bend, Controller, Velocity...: a
// release five rows below the current one chooses the velocity lane.
TEST_F(MainEditorViewModes, ReleasingOnAnotherRowOfThePopUpChoosesThatMode) {
  ASSERT_EQ(0, view_.panes.front().viewMode);
  std::vector<int> field = Field();
  ASSERT_EQ(4u, field.size());
  ChooseRowsBelow(field, 0, 1);  // lays the pop-up out once: its row height
  int height = PopUpRowHeight();
  ASSERT_GT(height, 0);
  ASSERT_EQ(0, ModeOfFirstPane(3, 0));
  ASSERT_TRUE(SaveUnchanged()) << Errors();
  ChooseRowsBelow(field, 0, height);
  ASSERT_EQ(0, ModeOfFirstPane(3, 0));
  EXPECT_TRUE(HasLine(program_.Dump(dumpFile_), "modified", "0")) << "the mode the pane had changes nothing";
  ChooseRowsBelow(field, 5, height);
  EXPECT_EQ(4, ModeOfFirstPane(10, 4)) << "the velocity lane" << Errors();
  EXPECT_TRUE(ModifiedUntil("1")) << "the song keeps its panes: a change Quit asks to save";
}

// The lane field's pop-up lists the track, Tempo, Master Volume, then the aux busses and the
// master: a release two rows below the track shows the master volume lane (kind 2), one row
// further the first entry after the instruments as a row of its own with a mode such a row has,
// and three rows up from there the track again in the mode it remembers.
TEST_F(MainEditorViewModes, TheLaneFieldChoosesWhatThePaneShows) {
  ASSERT_EQ(0, view_.panes.front().viewMode);
  std::vector<int> row = PaneRow(program_.Dump(dumpFile_));
  ASSERT_EQ(5u, row.size());
  ASSERT_EQ(0, row[0]) << "a track row";
  std::vector<int> field{row[1], row[2], row[3], row[4]};
  ChooseRowsBelow(field, 0, 1);  // lays the pop-up out once: its row height
  int height = PopUpRowHeight();
  ASSERT_GT(height, 0);
  EXPECT_EQ(0, RowUntil([](int kind) { return kind == 0; }).first) << "the current row keeps the track";
  ASSERT_TRUE(SaveUnchanged()) << Errors();
  ChooseRowsBelow(field, 0, height);
  EXPECT_EQ(0, RowUntil([](int kind) { return kind == 0; }).first);
  EXPECT_TRUE(HasLine(program_.Dump(dumpFile_), "modified", "0")) << "the row the pane had changes nothing";
  ChooseRowsBelow(field, 2, height);
  EXPECT_EQ(2, RowUntil([](int kind) { return kind == 2; }).first) << "the master volume lane" << Errors();
  EXPECT_TRUE(ModifiedUntil("1")) << "the song keeps its panes";
  ChooseRowsBelow(field, 1, height);
  std::pair<int, int> entry = RowUntil([](int kind) { return kind >= 6; });
  EXPECT_GE(entry.first, 6) << "a bus's or the master's row" << Errors();
  EXPECT_TRUE(entry.second == 10 || entry.second == 11 || entry.second == 12 || entry.second == 15) << entry.second;
  ChooseRowsBelow(field, -3, height);
  std::pair<int, int> track = RowUntil([](int kind) { return kind == 0; });
  EXPECT_EQ(0, track.first) << "the track again" << Errors();
  EXPECT_EQ(0, track.second) << "in the mode it remembers";
}

// A song saved while its pane shows the drums ('D') opens again with the drum list as wide as
// it was: the timeline starts right of the names, not at the keyboard's width, so that the
// names show and the notes lie under the times the ruler gives.
TEST(MainEditorDrumColumn, ASavedDrumViewOpensWithItsDrumListAsWideAsItWas) {
  if (access(kSongFile, R_OK) != 0) GTEST_SKIP() << kSongFile << " (planetblupi-music-midi) is missing";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  const std::string dumpFile = home.File("state.txt"), document = home.File("Drum Song.msd");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  auto viewUntil = [&](Program& program, auto pred) {
    return ParseEditorView(DumpUntil(program, dumpFile, [&](const std::string& d) {
      EditorView v = ParseEditorView(d);
      return v.valid && !v.panes.empty() && pred(v);
    }));
  };
  int drumOrigin = 0;
  {
    Program program;
    ASSERT_TRUE(program.Start({kSongFile}, env, home.File("errors.txt")));
    EditorView view = viewUntil(program, [](const EditorView& v) { return v.panes.front().track > 0; });
    ASSERT_TRUE(view.valid);
    ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
    const int mid = view.window.left + (view.window.right - view.window.left) / 2;
    x.Drag(mid, view.window.top - 6, mid, view.window.top - 6);  // the editor to the front
    view = WaitForDrawnView(x, program, dumpFile);
    const int keyOrigin = view.originX;
    x.Chord({}, "d");
    view = viewUntil(program, [](const EditorView& v) { return v.panes.front().viewMode == 1; });
    ASSERT_EQ(1, view.panes.front().viewMode) << "'D' shows the drums";
    drumOrigin = view.originX;
    ASSERT_GT(drumOrigin, keyOrigin) << "the drum list is wider than the keyboard";
    ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document)) << zarin_test::ReadWholeFile(home.File("errors.txt"));
    std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) {
      return HasLine(d, "document", "Drum Song") && HasLine(d, "modified", "0");
    });
    ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
    program.Terminate();
  }
  Program again;
  ASSERT_TRUE(again.Start({document}, env, home.File("errors2.txt")));
  EditorView view = viewUntil(again, [](const EditorView& v) { return v.panes.front().viewMode == 1; });
  ASSERT_EQ(1, view.panes.front().viewMode) << "the saved pane shows the drums";
  EXPECT_EQ(drumOrigin, view.originX) << "the timeline starts right of the drum names";
}

}  // namespace
