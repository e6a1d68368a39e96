// The event list in the real program: opened from the Window menu with the mouse, it lists
// the notes of a played file one row each; a velocity and a pitch typed into their cells
// change that note alone in the saved song, Undo gives the saved song back as it was, and a
// row selected in the mark column is deleted with the Delete key; and a key played on a MIDI
// keyboard while a note's field is open becomes that note's pitch.
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr int kEventListKind = 7;
constexpr int kWindowMenuId = 435;
constexpr int kEventListItem = 8;

struct ListPlaces {
  bool valid = false;
  int rows = 0, listTop = 0, lineHeight = 0, fieldOpen = 0;
  std::vector<int> left, right;  // by column
  std::vector<std::string> cells;  // "eventrow" lines without their word
};

ListPlaces ParseList(const std::string& dump) {
  ListPlaces p;
  std::vector<std::string> head = DumpLines(dump, "eventlist");
  if (head.empty()) return p;
  int top = 0, listed = 0;
  std::istringstream(head[0]) >> p.rows >> top >> listed >> p.listTop >> p.lineHeight >> p.fieldOpen;
  for (const std::string& line : DumpLines(dump, "eventcolumn")) {
    int c = 0, l = 0, r = 0;
    std::istringstream(line) >> c >> l >> r;
    p.left.push_back(l);
    p.right.push_back(r);
  }
  p.cells = DumpLines(dump, "eventrow");
  p.valid = p.lineHeight > 0 && p.left.size() == 12;
  return p;
}

// The centre of a cell of a visible row on the program's screen.
void ClickCell(XServer& x, const WindowLine& w, const ListPlaces& p, int row, int column) {
  x.Click(w.left + (p.left[column] + p.right[column]) / 2, w.top + p.listTop + row * p.lineHeight + p.lineHeight / 2);
}

// The open field's number and value ("eventfield"), {-1, -1} when none.
std::pair<int, int> OpenField(const std::string& dump) {
  std::vector<std::string> line = DumpLines(dump, "eventfield");
  std::pair<int, int> field{-1, -1};
  if (!line.empty()) std::istringstream(line[0]) >> field.first >> field.second;
  return field;
}

TEST(EventList, TypedCellsChangeTheirNoteAloneUndoGivesTheSongBackAndDeleteRemovesARow) {
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), document = home.File("Listed Song"), errors = home.File("errors.txt");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  env["ZARIN_NAV_REPLY"] = document;
  Program program;
  ASSERT_TRUE(program.Start({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 81, 82, 83})}, env, errors));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "tracks", "1"); });
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << dump;
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "document", "Listed Song"); });
  ASSERT_TRUE(HasLine(dump, "document", "Listed Song")) << dump << zarin_test::ReadWholeFile(errors);
  const std::multiset<NoteKey> before = DocumentNotes(document);
  ASSERT_EQ(4u, before.size());

  std::vector<int> title = Rectangle(dump, "menu " + std::to_string(kWindowMenuId) + " ");
  std::vector<int> item = Rectangle(dump, "item " + std::to_string(kWindowMenuId) + " " + std::to_string(kEventListItem) + " ");
  ASSERT_EQ(4u, title.size()) << dump;
  ASSERT_EQ(4u, item.size()) << dump;
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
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
  EXPECT_EQ(program.Wait(kProgramWait), 0) << zarin_test::ReadWholeFile(errors);
}

// Step input from MIDI: with the second note's velocity field open, a key played on a JACK
// keyboard of the test's own opens the row's note field holding that key (the note field is
// EventListField 4); Return writes it into that note alone.
TEST(EventList, AKeyPlayedIntoAnOpenFieldBecomesThatNotesPitch) {
  MidiKeyboard keyboard;
  if (!keyboard.Open("listkeys")) GTEST_SKIP() << "no JACK server runs";
  XServer x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), document = home.File("Keyed Song"), errors = home.File("errors.txt");
  std::map<std::string, std::string> env = SessionEnvironment(x, home, dumpFile);
  env["ZARIN_NAV_REPLY"] = document;
  Program program;
  ASSERT_TRUE(program.Start({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65}, {80, 81, 82, 83})}, env, errors));
  std::string dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "tracks", "1"); });
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight)) << dump;
  bool fed = false;
  for (int tries = 0; tries < 200 && !(fed = keyboard.FeedsProcess(program.pid())); ++tries) usleep(50000);
  ASSERT_TRUE(fed) << "the program does not listen to the keyboard";
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "document", "Keyed Song"); });
  ASSERT_TRUE(HasLine(dump, "document", "Keyed Song")) << dump << zarin_test::ReadWholeFile(errors);
  const std::multiset<NoteKey> before = DocumentNotes(document);

  std::vector<int> title = Rectangle(dump, "menu " + std::to_string(kWindowMenuId) + " ");
  std::vector<int> item = Rectangle(dump, "item " + std::to_string(kWindowMenuId) + " " + std::to_string(kEventListItem) + " ");
  ASSERT_EQ(4u, title.size()) << dump;
  ASSERT_EQ(4u, item.size()) << dump;
  x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() >= 5; });
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no event list shown\n" << dump;
  WindowLine w = WindowOfKind(dump, kEventListKind);

  ClickCell(x, w, list, 1, 9);  // the second note's velocity
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return OpenField(d).first == 5; });
  ASSERT_EQ(5, OpenField(dump).first) << "no velocity field opened\n" << dump;
  EXPECT_EQ(81, OpenField(dump).second);
  keyboard.Send(0x90, 71, 90);
  keyboard.Send(0x80, 71, 0);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return OpenField(d).first == 4; });
  ASSERT_EQ(std::make_pair(4, 71), OpenField(dump)) << "the key did not open the note field\n" << dump << zarin_test::ReadWholeFile(errors);
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "1"); });
  x.Chord({"Control_L"}, "s");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0"); });
  ASSERT_TRUE(HasLine(dump, "modified", "0")) << dump;
  std::multiset<NoteKey> expected;
  for (NoteKey n : before) {
    if (std::get<1>(n) == 62) std::get<1>(n) = 71;
    expected.insert(n);
  }
  EXPECT_EQ(expected, DocumentNotes(document)) << dump;
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << zarin_test::ReadWholeFile(errors);
}

}  // namespace
