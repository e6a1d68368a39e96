// The spray tool as a user meets it: the program started without a document, a double-click on
// the main editor's paint tool ("Spr", where a first start draws the tool bar) opens the spray
// settings, the run mode is chosen and OK pressed, and a drag up and to the right in the note
// pane paints. The saved song holds one note a scale step of C major from the pitch under the
// click, laid one after the other from the click's time with the note value's length (swing
// only shares a pair of steps out), the velocities within the settings' range.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The paint tool's button and the dialog's Run radio where a first start draws them; a drag in
// the note pane of the new song's track.
constexpr int kSprayToolX = 94, kSprayToolY = 236;
constexpr int kRunRadioX = 324, kRunRadioY = 160;
constexpr int kFromX = 60, kFromY = 440, kToX = 200, kToY = 380;
constexpr int kNoteValue = 384;  // a quarter note at the new song's resolution
constexpr int kLowVelocity = 34, kHighVelocity = 127;

bool InCMajor(int pitch) {
  static const std::set<int> kSteps = {0, 2, 4, 5, 7, 9, 11};
  return kSteps.count(pitch % 12) != 0;
}

TEST(SprayTool, ARunPaintsOneNoteAScaleStepAlongTheDrag) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  session.x().Click(kSprayToolX, kSprayToolY);  // the editor comes to the front, the tool is chosen
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().DoubleClick(kSprayToolX, kSprayToolY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no spray settings\n" << session.Errors();
  session.x().Click(kRunRadioX, kRunRadioY);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());

  session.x().Drag(kFromX, kFromY, kToX, kToY);
  ASSERT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, "sprayed"));
  std::string path;
  std::multiset<program_test::NoteKey> saved;
  ASSERT_TRUE(WaitUntil([&] {
    path = FindBelow(session.home().path(), "sprayed.msd");
    return !path.empty() && !(saved = program_test::DocumentNotes(path)).empty();
  })) << "no notes were saved\n" << session.Errors();

  std::vector<program_test::NoteKey> notes(saved.begin(), saved.end());  // by time
  ASSERT_GE(notes.size(), 3u) << "a drag of 60 pixels up crosses several scale steps";
  for (size_t i = 0; i < notes.size(); ++i) {
    auto [tick, pitch, velocity, duration] = notes[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(InCMajor(pitch)) << pitch;
    EXPECT_GE(velocity, kLowVelocity);
    EXPECT_LE(velocity, kHighVelocity);
    if (i + 1 == notes.size()) break;
    auto [nextTick, nextPitch, nextVelocity, nextDuration] = notes[i + 1];
    EXPECT_EQ(tick + duration, nextTick) << "each note starts where the one before ends";
    EXPECT_EQ(2 * kNoteValue, duration + nextDuration) << "two steps are two note values";
    EXPECT_GE(nextPitch - pitch, 1) << "one scale step up";
    EXPECT_LE(nextPitch - pitch, 2) << "one scale step up";
  }
}

}  // namespace
}  // namespace acceptance
