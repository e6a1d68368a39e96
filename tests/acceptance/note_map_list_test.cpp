// The transpose dialog's note map list as a user meets it: a MIDI file of four notes opened from
// the command line, Select All, Transform > Transpose… chosen where a first start draws the
// menu, the row of middle C (the list opens on the rows around the source note, C3) dragged
// up by four notes, or clicked and a target typed (a number, a note name, a number beyond the
// notes), OK. The song saved under a typed name holds the new target in C3's place (the old
// one for the number beyond the notes) and the other notes as they were; the dialog used the
// map it showed as it is.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Transform > Transpose… where a first start draws the menu; the list's rows (14 pixels, notes
// 62, 61, 60 and 59 from the top at opening) and a drag step of 4 pixels a note.
constexpr int kTransformX = 195, kTransposeX = 258, kTransposeY = 77;
constexpr int kRowX = 300, kMapFirstRowY = 406, kMapRowHeight = 14, kPixelsPerNote = 4;

struct MapCase {
  const char* name;
  int notesDragged;   // up, by the mouse
  const char* typed;  // after the click, while the list has the focus
  int wantForMiddleC;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class NoteMapList : public ::testing::TestWithParam<MapCase> {};

TEST_P(NoteMapList, ARowsTargetDraggedOrTypedIsWhatTheNoteBecomes) {
  const MapCase& c = GetParam();
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string song = program_test::WriteQuarterNotes(session.home().File("four.mid"), {60, 62, 64, 65}, {90, 90, 90, 90});
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntilTitledAfter(session, song)) << session.x().WindowTitle();
  session.Key("a", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kTransformX, kMenuBarY, kTransposeX, kTransposeY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no transpose dialog\n" << session.Errors();
  const int middleC = kMapFirstRowY + 2 * kMapRowHeight;
  session.x().Drag(kRowX, middleC, kRowX, middleC - c.notesDragged * kPixelsPerNote);
  if (*c.typed) session.Type(c.typed);
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.NameInDialog("s", {"Shift_L", "Control_L"}, "mapped")) << session.Errors();
  std::string saved;
  ASSERT_TRUE(WaitUntil([&] {
    saved = FindBelow(session.home().path(), "mapped.msd");
    return !saved.empty() && !program_test::DocumentNotes(saved).empty();
  })) << session.Errors();
  std::multiset<int> pitches;
  for (const program_test::NoteKey& n : program_test::DocumentNotes(saved)) pitches.insert(std::get<1>(n));
  EXPECT_EQ((std::multiset<int>{c.wantForMiddleC, 62, 64, 65}), pitches);
}

INSTANTIATE_TEST_SUITE_P(Rows, NoteMapList,
                         ::testing::Values(MapCase{"Dragged", 4, "", 64}, MapCase{"TypedNumber", 0, "67", 67},
                                           MapCase{"TypedName", 0, "a2", 57},
                                           MapCase{"TypedBeyondTheNotes", 0, "200", 60}),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acceptance
