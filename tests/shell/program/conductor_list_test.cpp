// The conductor list in the real program: opened from the Window menu with the mouse, it lists
// the tempo and meter changes of a MIDI file (WriteTempoAndMeterChanges)
// one row each, with the file's first meter and tempo in its header; a tempo typed into a row,
// a tempo and a numerator typed into the header reach the saved song, and Undo gives the saved
// conductor back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr int kConductorListKind = 8;
constexpr int kConductorListItem = 9;

struct ListPlaces {
  bool valid = false;
  int rows = 0, listTop = 0, lineHeight = 0, editOpen = 0;
  std::vector<int> left, right;       // by column (the event list's)
  std::vector<std::string> cells;     // "conductorrow" lines without their word
  std::vector<std::vector<int>> header;  // views 3..7: left top right bottom
  std::vector<std::string> headerText;
  std::vector<int> repeatBox;  // left top right bottom
  int repeats = -1;           // what the box shows
};

ListPlaces ParseList(const std::string& dump) {
  ListPlaces p;
  std::vector<std::string> head = DumpLines(dump, "conductorlist");
  if (head.empty()) return p;
  int top = 0, count = 0;
  std::istringstream(head[0]) >> p.rows >> top >> count >> p.listTop >> p.lineHeight >> p.editOpen;
  for (const std::string& line : DumpLines(dump, "conductorheader")) {
    std::istringstream in(line);
    int view = 0, l = 0, t = 0, r = 0, b = 0;
    in >> view >> l >> t >> r >> b;
    std::string text;
    std::getline(in, text);
    p.header.push_back({l, t, r, b});
    p.headerText.push_back(text.empty() ? text : text.substr(1));
  }
  for (const std::string& line : DumpLines(dump, "conductorrepeat")) {
    int l = 0, t = 0, r = 0, b = 0;
    std::istringstream(line) >> l >> t >> r >> b >> p.repeats;
    p.repeatBox = {l, t, r, b};
  }
  p.cells = DumpLines(dump, "conductorrow");
  p.valid = p.lineHeight > 0 && p.header.size() == 5;
  return p;
}

std::vector<int> Columns(const std::string& dump, int column) {
  for (const std::string& line : DumpLines(dump, "conductorcolumn")) {
    int c = 0, l = 0, r = 0;
    std::istringstream(line) >> c >> l >> r;
    if (c == column) return {l, r};
  }
  return {};
}

class ConductorListProgram : public ProgramCase {
 protected:
  void SetUp() override {
    if (!WriteTempoAndMeterChanges(home.File("changes.mid"))) GTEST_SKIP() << "csvmidi (midicsv) is not installed";
    ProgramCase::SetUp();
    if (IsSkipped()) return;
    std::string dump;
    ASSERT_TRUE(StartProgram({home.File("changes.mid")}, &dump)) << dump;
  }
  // Control-S; the first one names the untitled song in the save dialog.
  std::string Save() {
    if (SongUntitled(program.Dump(dumpFile))) EXPECT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document));
    else x.Chord({"Control_L"}, "s");
    return DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0") && HasLine(d, "document", "Conductor Song"); });
  }
  // Window > Conductor List with the mouse.
  std::string OpenList() {
    std::string dump = program.Dump(dumpFile);
    const bool chosen = ChooseWindowMenuItem(x, dump, kConductorListItem);
    EXPECT_TRUE(chosen) << dump;
    if (!chosen) return dump;
    return DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() >= 3; });
  }
  // A click in the middle of a rectangle of the window, the text typed and Return.
  void TypeAt(const WindowLine& w, int x0, int y0, const std::string& text) {
    x.Click(w.left + x0, w.top + y0);
    x.Type(text);
    x.Chord({}, "Return");
  }
  const std::string document = home.File("Conductor Song.msd");
};

TEST_F(ConductorListProgram, ListsTheFilesChangesAndTypedValuesReachTheSavedSong) {
  std::string dump = Save();
  ASSERT_TRUE(HasLine(dump, "document", "Conductor Song")) << dump << Errors();
  const SavedConductor before = DocumentConductor(document);
  ASSERT_EQ(6, before.beatsPerBar);
  ASSERT_EQ(1200, before.tempo);

  dump = OpenList();
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no conductor list shown\n" << dump;
  // One row a change in time order (bar, beat, tick, the kind, its values), the file's first
  // meter and tempo in the header.
  ASSERT_EQ(3u, list.cells.size()) << dump;
  EXPECT_EQ("0 3|01|000|||Tempo||90.0|||", list.cells[0]);
  EXPECT_EQ("1 4|01|000|||Meter||4|4||", list.cells[1]);
  EXPECT_EQ("2 5|01|000|||Tempo||150.0|||", list.cells[2]);
  EXPECT_EQ("6", list.headerText[0]);
  EXPECT_EQ("8", list.headerText[1]);
  EXPECT_EQ("120.0", list.headerText[2]);
  EXPECT_EQ("C", list.headerText[3]);
  EXPECT_EQ("Major", list.headerText[4]);
  WindowLine w = WindowOfKind(dump, kConductorListKind);
  ASSERT_TRUE(w.visible) << dump;

  // The first row's tempo cell (column 8 of the event list's layout, dumped with the list).
  std::vector<int> data1 = Columns(dump, 8);
  ASSERT_EQ(2u, data1.size()) << dump;
  TypeAt(w, (data1[0] + data1[1]) / 2, list.listTop + list.lineHeight / 2, "100");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    ListPlaces p = ParseList(d);
    return !p.cells.empty() && p.cells[0] == "0 3|01|000|||Tempo||100.0|||";
  });
  ASSERT_EQ("0 3|01|000|||Tempo||100.0|||", ParseList(dump).cells.at(0)) << dump;

  // The header's tempo, with a decimal, and its numerator.
  const std::vector<int>& tempo = list.header[2];
  TypeAt(w, (tempo[0] + tempo[2]) / 2, (tempo[1] + tempo[3]) / 2, "95.5");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).headerText.size() == 5 && ParseList(d).headerText[2] == "95.5"; });
  ASSERT_EQ("95.5", ParseList(dump).headerText.at(2)) << dump;
  const std::vector<int>& numerator = list.header[0];
  TypeAt(w, (numerator[0] + numerator[2]) / 2, (numerator[1] + numerator[3]) / 2, "3");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).headerText.size() == 5 && ParseList(d).headerText[0] == "3"; });
  ASSERT_EQ("3", ParseList(dump).headerText.at(0)) << dump;

  Save();
  SavedConductor after = DocumentConductor(document);
  EXPECT_EQ(955, after.tempo);
  EXPECT_EQ(3, after.beatsPerBar);
  EXPECT_EQ(before.ticksPerBeat, after.ticksPerBeat) << "the numerator keeps the beat's length";
  ASSERT_EQ(before.records.size(), after.records.size());
  SavedConductorRecord changed = before.records[0];
  changed.value = 1000;
  EXPECT_EQ(changed, after.records[0]);
  for (size_t n = 1; n < before.records.size(); ++n) EXPECT_EQ(before.records[n], after.records[n]) << n;

  for (int k = 0; k < 3; ++k) x.Chord({"Control_L"}, "z");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    ListPlaces p = ParseList(d);
    return p.headerText.size() == 5 && p.headerText[0] == "6" && p.headerText[2] == "120.0" && !p.cells.empty() &&
           p.cells[0].find("|90.0|") != std::string::npos;
  });
  Save();
  SavedConductor undone = DocumentConductor(document);
  EXPECT_EQ(before.tempo, undone.tempo);
  EXPECT_EQ(before.beatsPerBar, undone.beatsPerBar);
  EXPECT_EQ(before.records, undone.records);
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

// The insert pop-up's item (1: its title) as the dump places it on the screen.
std::vector<int> InsertItem(const std::string& dump, int item) {
  for (const std::string& line : DumpLines(dump, "conductorinsertitem")) {
    int n = 0, l = 0, t = 0, r = 0, b = 0;
    std::istringstream(line) >> n >> l >> t >> r >> b;
    if (n == item) return {l, t, r, b};
  }
  return {};
}

// The records without their selection marks (the mark column's click selects one).
std::vector<SavedConductorRecord> Unmarked(std::vector<SavedConductorRecord> records) {
  for (SavedConductorRecord& r : records) r.flags &= 0x7F;
  return records;
}

bool HasRow(const std::string& dump, const std::string& cells) {
  for (const std::string& row : ParseList(dump).cells)
    if (row.find(cells) != std::string::npos) return true;
  return false;
}

// A click in the mark column of the meter's row puts the time selection at bar 4; the insert
// pop-up's Tempo and Master volume then add a record each there (a new tempo is 110.0), the
// saved song holds them beside the file's changes, and Undo takes them away again.
TEST_F(ConductorListProgram, TheInsertPopUpAddsARecordOfTheChosenKindAtTheSelection) {
  std::string dump = Save();
  const SavedConductor before = DocumentConductor(document);
  dump = OpenList();
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no conductor list shown\n" << dump;
  ASSERT_EQ("1 4|01|000|||Meter||4|4||", list.cells.at(1)) << dump;
  WindowLine w = WindowOfKind(dump, kConductorListKind);
  std::vector<int> mark = Columns(dump, 0);
  ASSERT_EQ(2u, mark.size()) << dump;
  x.Click(w.left + (mark[0] + mark[1]) / 2, w.top + list.listTop + list.lineHeight + list.lineHeight / 2);

  std::vector<int> title = InsertItem(dump, 1);
  ASSERT_EQ(4u, title.size()) << "no insert pop-up\n" << dump;
  const int kinds[] = {2, 5};  // Tempo, Master volume
  const char* shown[] = {"4|01|000|||Tempo||110.0|||", "4|01|000|||Volume||"};
  for (int k = 0; k < 2; ++k) {
    std::vector<int> item = InsertItem(dump, kinds[k]);
    ASSERT_EQ(4u, item.size()) << dump;
    x.Drag((title[0] + title[2]) / 2, (title[1] + title[3]) / 2, (item[0] + item[2]) / 2, (item[1] + item[3]) / 2);
    const std::string cells = shown[k];
    dump = DumpUntil(program, dumpFile, [&](const std::string& d) { return HasRow(d, cells); });
    ASSERT_TRUE(HasRow(dump, cells)) << "no " << cells << " row\n" << dump;
  }
  EXPECT_EQ(5u, ParseList(dump).cells.size()) << dump;

  Save();
  SavedConductor after = DocumentConductor(document);
  ASSERT_EQ(before.records.size() + 2, after.records.size());
  long meterTick = 0;
  for (const SavedConductorRecord& r : before.records)
    if (r.kind == 1) meterTick = r.tick;
  int tempos = 0, volumes = 0;
  for (const SavedConductorRecord& r : after.records) {
    if (r.tick != meterTick) continue;
    tempos += r.kind == 2 && r.value == 1100;
    volumes += r.kind == 4;
  }
  EXPECT_EQ(1, tempos);
  EXPECT_EQ(1, volumes);

  for (int k = 0; k < 2; ++k) x.Chord({"Control_L"}, "z");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseList(d).cells.size() == 3; });
  Save();
  EXPECT_EQ(Unmarked(before.records), Unmarked(DocumentConductor(document).records));
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

// The header's check box of the song's repeat, clicked on and off, is what the saved song
// holds each time.
TEST_F(ConductorListProgram, TheRepeatBoxClickedIsWhatTheSavedSongHolds) {
  std::string dump = OpenList();
  ListPlaces list = ParseList(dump);
  ASSERT_TRUE(list.valid) << "no conductor list shown\n" << dump;
  ASSERT_EQ(0, list.repeats) << dump;
  ASSERT_EQ(4u, list.repeatBox.size()) << dump;
  WindowLine w = WindowOfKind(dump, kConductorListKind);
  ASSERT_TRUE(w.visible) << dump;
  ASSERT_LT(w.left + list.repeatBox[2], w.right) << "the box lies inside the window\n" << dump;
  for (int shown : {1, 0}) {
    x.Click(w.left + list.repeatBox[0] + 6, w.top + (list.repeatBox[1] + list.repeatBox[3]) / 2);
    dump = DumpUntil(program, dumpFile, [shown](const std::string& d) { return ParseList(d).repeats == shown; });
    ASSERT_EQ(shown, ParseList(dump).repeats) << dump;
    Save();
    EXPECT_EQ(shown == 1, DocumentConductor(document).repeats) << shown;
  }
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

}  // namespace
