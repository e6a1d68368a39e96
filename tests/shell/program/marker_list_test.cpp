// Markers in the real program: the main editor's M key opens the marker dialog for a new marker
// at the song position, whose typed name OK stores; the marker list, opened from the Window
// menu with the mouse, lists them, a double click on a row opens the dialog on that marker to
// rename and move it, Transform > Shift with the list in front moves the selected marker to a
// typed time code, a click in a row's lock column locks it to time, and the saved song holds
// each change; Undo gives the saved markers back.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/test_support.h"

namespace {

using namespace program_test;

constexpr int kMarkerListKind = 11;
constexpr int kMarkersItem = 11;
constexpr int kTransformMenuId = 430;
constexpr int kShiftItem = 7;
constexpr int kLockedToTime = 0x01;

struct MarkerPlaces {
  bool valid = false;
  int rows = 0, count = 0, listTop = 0, lineHeight = 0, current = -1;
  std::vector<std::string> rowsText;  // "time|name|flags"
};

MarkerPlaces ParseMarkers(const std::string& dump) {
  MarkerPlaces p;
  std::vector<std::string> head = DumpLines(dump, "markerlist");
  if (head.empty()) return p;
  int top = 0;
  std::istringstream(head[0]) >> p.rows >> top >> p.count >> p.listTop >> p.lineHeight >> p.current;
  for (const std::string& line : DumpLines(dump, "markerrow")) p.rowsText.push_back(line.substr(line.find(' ') + 1));
  p.valid = p.lineHeight > 0;
  return p;
}

class MarkerList : public ProgramCase {};

TEST_F(MarkerList, MarkersMadeWithMAndEditedInTheListReachTheSavedSong) {
  const std::string document = home.File("Marked Song.msd");
  std::string dump;
  ASSERT_TRUE(StartProgram({WriteQuarterNotes(home.File("notes.mid"), {60, 62, 64, 65, 67, 69, 71, 72},
                                              {80, 80, 80, 80, 80, 80, 80, 80})},
                           &dump))
      << dump;
  // Control-S; the first one names the untitled song in the save dialog.
  auto save = [&] {
    if (SongUntitled(program.Dump(dumpFile))) EXPECT_TRUE(AnswerFileDialog(x, {"Control_L"}, "s", document));
    else x.Chord({"Control_L"}, "s");
    return DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "modified", "0") && HasLine(d, "document", "Marked Song"); });
  };
  dump = save();
  ASSERT_TRUE(HasLine(dump, "document", "Marked Song")) << dump << Errors();
  ASSERT_TRUE(DocumentMarkers(document).empty());

  // M in the main editor: the dialog for a new marker at the song position, its name typed
  // over the proposed one, Return for OK.
  x.Chord({}, "m");
  dump = DumpUntil(program, dumpFile, NibDialogUp);
  ASSERT_TRUE(NibDialogUp(dump)) << "no marker dialog\n" << dump;
  x.Type("Verse");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return !NibDialogUp(d) && HasLine(d, "modified", "1"); });
  ASSERT_TRUE(HasLine(dump, "modified", "1")) << dump;

  ASSERT_TRUE(ChooseWindowMenuItem(x, dump, kMarkersItem)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseMarkers(d).rowsText.size() == 1; });
  MarkerPlaces list = ParseMarkers(dump);
  ASSERT_EQ(1u, list.rowsText.size()) << dump;
  EXPECT_EQ("1:1:0|Verse|0", list.rowsText[0]);
  WindowLine w = WindowOfKind(dump, kMarkerListKind);
  ASSERT_TRUE(w.visible) << dump;

  // A double click on the row: the dialog on that marker; a new name and its bar typed.
  const int rowY = w.top + list.listTop + list.lineHeight / 2;
  x.DoubleClick(w.left + 140, rowY);
  dump = DumpUntil(program, dumpFile, NibDialogUp);
  ASSERT_TRUE(NibDialogUp(dump)) << "no dialog on the double-clicked marker\n" << dump;
  x.Type("Intro");
  x.Chord({}, "Tab");
  x.Type("2");
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    MarkerPlaces p = ParseMarkers(d);
    return !NibDialogUp(d) && p.rowsText.size() == 1 && p.rowsText[0].find("|Intro|") != std::string::npos;
  });
  ASSERT_EQ(1u, ParseMarkers(dump).rowsText.size()) << dump;
  EXPECT_EQ("2:1:0|Intro|0", ParseMarkers(dump).rowsText[0]) << dump;

  // The marker selected by a click on its name, then Transform > Shift with the list in front:
  // Move Markers to 10 seconds, which is bar 6 of 4/4 at 120.
  x.Click(w.left + 140, rowY);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return ParseMarkers(d).rowsText.size() == 1 && ParseMarkers(d).rowsText[0] == "2:1:0|Intro|128"; });
  ASSERT_EQ("2:1:0|Intro|128", ParseMarkers(dump).rowsText.at(0)) << dump;
  ASSERT_TRUE(ChooseMenuItem(x, dump, kTransformMenuId, kShiftItem)) << dump;
  dump = DumpUntil(program, dumpFile, [](const std::string& d) { return HasLine(d, "dialog", "Move Markers"); });
  ASSERT_TRUE(HasLine(dump, "dialog", "Move Markers")) << dump;
  for (const char* part : {"0", "0", "10", "0", "0"}) {  // hours, minutes, seconds, frames, subframes
    x.Type(part);
    x.Chord({}, "Tab");
  }
  x.Chord({}, "Return");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    MarkerPlaces p = ParseMarkers(d);
    return p.rowsText.size() == 1 && p.rowsText[0].rfind("6:1:0|Intro|", 0) == 0;
  });
  ASSERT_EQ(1u, ParseMarkers(dump).rowsText.size()) << dump;
  EXPECT_EQ("6:1:0|Intro|0", ParseMarkers(dump).rowsText[0]) << "moved; the list active again selects none" << dump;

  // The lock column of the row.
  x.Click(w.left + 7, rowY);
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    MarkerPlaces p = ParseMarkers(d);
    return p.rowsText.size() == 1 && p.rowsText[0] == "6:1:0|Intro|1";
  });
  EXPECT_EQ("6:1:0|Intro|1", ParseMarkers(dump).rowsText.at(0)) << dump;

  save();
  std::vector<SavedMarker> markers = DocumentMarkers(document);
  ASSERT_EQ(1u, markers.size());
  EXPECT_EQ("Intro", markers[0].name);
  // Bar 6 of the file's 4/4: twenty of its quarter notes (the fifth note starts bar 2).
  std::multiset<NoteKey> notes = DocumentNotes(document);
  ASSERT_EQ(8u, notes.size());
  const long quarter = std::get<0>(*std::next(notes.begin(), 1)) - std::get<0>(*notes.begin());
  EXPECT_EQ(std::get<0>(*notes.begin()) + 20 * quarter, markers[0].tick);
  EXPECT_EQ(kLockedToTime, markers[0].flags & kLockedToTime);

  // Undo takes back the move, then the dialog's rename and move (the lock is no step).
  x.Chord({"Control_L"}, "z");
  x.Chord({"Control_L"}, "z");
  dump = DumpUntil(program, dumpFile, [](const std::string& d) {
    MarkerPlaces p = ParseMarkers(d);
    return p.rowsText.size() == 1 && p.rowsText[0].find("|Verse|") != std::string::npos;
  });
  save();
  markers = DocumentMarkers(document);
  ASSERT_EQ(1u, markers.size()) << dump;
  EXPECT_EQ("Verse", markers[0].name);
  EXPECT_EQ(1, markers[0].tick);
  x.Chord({"Control_L"}, "q");
  EXPECT_EQ(program.Wait(kProgramWait), 0) << Errors();
}

}  // namespace
