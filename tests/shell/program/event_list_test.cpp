// The event list in the real program: opened from the Window menu with the mouse, it lists
// the notes of a played file one row each; a velocity and a pitch typed into their cells
// change that note alone in the saved song, Undo gives the saved song back as it was, and a
// row selected in the mark column is deleted with the Delete key; the controller filter hides
// and shows the controller rows.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/event_list_view.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

class EventList : public ProgramCase {};

TEST_F(EventList, TypedCellsChangeTheirNoteAloneUndoGivesTheSongBackAndDeleteRemovesARow) {
  const std::string document = home.File("Listed Song.msd");
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 81, 82, 83})}, &dump)) << dump;
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document)) << Errors();
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "document", "Listed Song"); });
  ASSERT_TRUE(HasLine(dump, "document", "Listed Song")) << dump << Errors();
  const std::multiset<NoteKey> before = DocumentNotes(document);
  ASSERT_EQ(4u, before.size());

  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() >= 5; });
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no event list shown\n" << dump;
  ASSERT_GE(list.cells.size(), 5u) << dump;
  // One row a note, in time order (bar, beat, tick, kind, channel, pitch, velocity, release,
  // duration), and the end row at the track's end.
  const std::string length = std::to_string(std::get<3>(*before.begin()));
  EXPECT_EQ("0 1|01|000|||Note|1|C3|80|0|" + length, list.cells[0]);
  EXPECT_EQ("1 1|02|000|||Note|1|D3|81|0|" + length, list.cells[1]);
  EXPECT_EQ("4 2|01|000|||End|||||", list.cells[4]);
  WindowLine w = WindowOfKind(dump, kEventListKind);
  ASSERT_TRUE(w.visible) << dump;

  ClickCell(x, w, list, 1, 9);  // the second note's velocity
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).fieldOpen == 1; });
  ASSERT_EQ(1, ParseList(dump).fieldOpen) << "no field opened\n" << dump;
  x.Type("101");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "1"); });
  ASSERT_TRUE(HasLine(dump, "modified", "1")) << "the typed velocity changed nothing\n" << dump;
  EXPECT_EQ("1 1|02|000|||Note|1|D3|101|0|" + length, ParseList(dump).cells[1]) << dump;

  ClickCell(x, w, list, 2, 8);  // the third note's pitch, typed as a name
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).fieldOpen == 1; });
  x.Type("G4");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    ListPlaces p = ParseList(d);
    return p.cells.size() > 2 && p.cells[2].find("|G4|") != std::string::npos;
  });
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  std::multiset<NoteKey> expected;
  for (NoteKey n : before) {
    if (std::get<1>(n) == 62) std::get<2>(n) = 101;
    if (std::get<1>(n) == 64) std::get<1>(n) = 79;  // G4 with middle C as C3
    expected.insert(n);
  }
  EXPECT_EQ(expected, DocumentNotes(document)) << dump;

  x.Chord({"Control_L"}, "z");
  x.Chord({"Control_L"}, "z");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    ListPlaces p = ParseList(d);
    return p.cells.size() > 2 && p.cells[1].find("|81|") != std::string::npos && p.cells[2].find("|E3|") != std::string::npos;
  });
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  EXPECT_EQ(before, DocumentNotes(document)) << dump;

  // A row selected in the mark column and Delete: that note leaves the song.
  x.Click(w.left + (list.left[0] + list.right[0]) / 2, w.top + list.listTop + 3 * list.lineHeight + list.lineHeight / 2);
  x.Chord({}, "BackSpace");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() == 4; });
  ASSERT_EQ(4u, ParseList(dump).cells.size()) << "the selected row stays\n" << dump;
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  std::multiset<NoteKey> left;
  for (const NoteKey& n : before)
    if (std::get<1>(n) != 65) left.insert(n);
  EXPECT_EQ(left, DocumentNotes(document)) << dump;
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

// A format-0 file at 480 ticks a quarter: a note each beat of a bar, volume (controller 7) and
// pan (controller 10) between them; the path.
std::string WriteNotesAndControllers(const std::string& path) {
  std::string track;
  for (int pitch : {60, 62, 64, 65}) {
    track += std::string{0, char(0x90), char(pitch), 90};
    track += std::string{char(0x81), char(0x70), char(0xB0), pitch == 62 ? char(10) : char(7), char(pitch)};  // 240 later
    track += std::string{char(0x81), char(0x70), char(0x80), char(pitch), 0};
  }
  track += std::string{0, char(0xFF), 0x2F, 0};
  std::string file = std::string("MThd") + std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)} + "MTrk" +
                     std::string{0, 0, 0, char(track.size())} + track;
  zarin_test::WriteWholeFile(path, file);
  return path;
}

// The rows of the dump whose kind cell reads kind.
size_t CountRowsOfKind(const std::string& dump, const std::string& kind) {
  size_t n = 0;
  for (const std::string& row : ParseList(dump).cells)
    if (row.find("|||" + kind + "|") != std::string::npos) ++n;
  return n;
}

// The centre of a classic dialog's item on the screen ("ditem" lines), {-1, -1} when absent.
std::pair<int, int> DialogItemCentre(const std::string& dump, int item) {
  for (const std::string& line : DumpLines(dump, "ditem")) {
    int n = 0, l = 0, t = 0, r = 0, b = 0;
    if (std::istringstream(line) >> n >> l >> t >> r >> b && n == item) return {(l + r) / 2, (t + b) / 2};
  }
  return {-1, -1};
}

// The controller filter (Filter > Controllers… in the event list, dialog 154): None and OK
// hide every controller row and keep the notes; All and Cancel change nothing; All and OK show
// them again.
TEST_F(EventList, TheControllerFilterHidesAndShowsTheControllerRows) {
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteNotesAndControllers(home.File("controls.mid"))}, &dump)) << dump;
  ASSERT_TRUE(ChooseEventListItem(x, dump)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return CountRowsOfKind(d, "Control") == 4; });
  ASSERT_EQ(4u, CountRowsOfKind(dump, "Control")) << "the controllers are not listed\n" << dump;
  ASSERT_EQ(4u, CountRowsOfKind(dump, "Note")) << dump;
  WindowLine w = WindowOfKind(dump, kEventListKind);
  std::vector<std::string> header = DumpLines(dump, "eventheader");
  ASSERT_FALSE(header.empty()) << dump;
  int filter[4] = {};
  {
    std::istringstream in(header[0]);
    int skip = 0;
    for (int k = 0; k < 4; ++k) in >> skip;
    for (int& v : filter) in >> v;
  }
  const int buttonX = w.left + (filter[0] + filter[2]) / 2, buttonY = w.top + (filter[1] + filter[3]) / 2;
  // A first press shows the pop-up and lets go on its title, which chooses nothing: the pop-up
  // is laid out then, and its rows' height is known. Its items stand below the button from
  // the title on; the controller filter is item 10.
  x.Drag(buttonX, buttonY, buttonX, w.top + filter[3] + 2);
  auto rowHeightOf = [](const std::string& d) {
    std::vector<std::string> rows = DumpLines(d, "popuprows");
    int height = 0;
    if (!rows.empty()) std::istringstream(rows[0]) >> height;
    return height;
  };
  dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return rowHeightOf(d) > 0; });
  const int rowHeight = rowHeightOf(dump);
  ASSERT_GT(rowHeight, 0) << dump;
  auto openFilterDialog = [&] {
    x.Drag(buttonX, buttonY, w.left + filter[0] + 20, w.top + filter[3] + 10 * rowHeight + rowHeight / 2);
    return DumpUntil(program, dumpFile, [](const std::string& d) { return !DumpLines(d, "dialog").empty(); });
  };
  auto press = [&](const std::string& d, int n) {
    std::pair<int, int> centre = DialogItemCentre(d, n);
    ASSERT_GE(centre.first, 0) << "no item " << n << "\n" << d;
    x.Click(centre.first, centre.second);
  };
  const struct {
    int choice;  // 5 All, 6 None
    int close;   // 1 OK, 2 Cancel
    size_t controllers;
  } steps[] = {{6, 1, 0}, {5, 2, 0}, {5, 1, 4}};
  for (const auto& step : steps) {
    dump = openFilterDialog();
    ASSERT_FALSE(DumpLines(dump, "dialog").empty()) << "no controller filter\n" << dump << Errors();
    press(dump, step.choice);
    press(dump, step.close);
    dump = DumpUntil(program, dumpFile, [&](const std::string& d) {
      return DumpLines(d, "dialog").empty() && CountRowsOfKind(d, "Control") == step.controllers;
    });
    EXPECT_EQ(step.controllers, CountRowsOfKind(dump, "Control")) << step.choice << " " << step.close << "\n" << dump;
    EXPECT_EQ(4u, CountRowsOfKind(dump, "Note")) << dump;
  }
  program.Terminate();
}

}  // namespace
