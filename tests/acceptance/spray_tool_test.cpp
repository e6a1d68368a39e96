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

class SprayTool : public ::testing::Test {
 protected:
  // The program without a document, its main editor in front with the paint tool chosen;
  // false (skipped) without a display.
  bool Start() {
    std::string why;
    if (!session_.StartDisplay(&why)) {
      skipped_ = why;
      return false;
    }
    EXPECT_TRUE(session_.StartProgram({}));
    EXPECT_TRUE(session_.WaitUntilWindowsShown()) << session_.Errors();
    session_.x().Click(kSprayToolX, kSprayToolY);  // the editor comes to the front, the tool is chosen
    EXPECT_TRUE(session_.WaitUntilSettled());
    return true;
  }
  // A double-click on the paint tool opens the spray settings; the mode radio at radioX is
  // chosen and OK pressed.
  void ChooseMode(int radioX) {
    std::vector<uint32_t> before = session_.Screen();
    session_.x().DoubleClick(kSprayToolX, kSprayToolY);
    ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no spray settings\n" << session_.Errors();
    session_.x().Click(radioX, kRunRadioY);
    ASSERT_TRUE(session_.WaitUntilSettled());
    session_.Key("Return");
    ASSERT_TRUE(session_.WaitUntilSettled());
  }
  // Save As "sprayed", and the notes the saved song holds.
  void SaveAndRead(std::multiset<program_test::NoteKey>* saved) {
    ASSERT_TRUE(session_.NameInDialog("s", {"Control_L", "Shift_L"}, "sprayed"));
    std::string path;
    ASSERT_TRUE(WaitUntil([&] {
      path = FindBelow(session_.home().path(), "sprayed.msd");
      return !path.empty() && !(*saved = program_test::DocumentNotes(path)).empty();
    })) << "no notes were saved\n" << session_.Errors();
  }
  UserSession session_;
  std::string skipped_;
};

TEST_F(SprayTool, ARunPaintsOneNoteAScaleStepAlongTheDrag) {
  if (!Start()) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(ChooseMode(kRunRadioX));
  session_.x().Drag(kFromX, kFromY, kToX, kToY);
  std::multiset<program_test::NoteKey> saved;
  ASSERT_NO_FATAL_FAILURE(SaveAndRead(&saved));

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

// The note-value key '8' pressed halfway through a run's drag: the notes the run leaves are
// laid out with the eighth note's length (two steps two eighths), not the quarter's the drag
// began with.
TEST_F(SprayTool, ANoteValueKeyDuringTheDragLaysTheRunOutWithTheNewValue) {
  if (!Start()) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(ChooseMode(kRunRadioX));
  session_.x().DragWithKeyOnTheWay(kFromX, kFromY, (kFromX + kToX) / 2, (kFromY + kToY) / 2, "8", kToX, kToY);
  std::multiset<program_test::NoteKey> saved;
  ASSERT_NO_FATAL_FAILURE(SaveAndRead(&saved));
  std::vector<program_test::NoteKey> notes(saved.begin(), saved.end());  // by time
  ASSERT_GE(notes.size(), 3u);
  for (size_t i = 0; i + 1 < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<0>(notes[i]) + std::get<3>(notes[i]), std::get<0>(notes[i + 1])) << "one after the other";
    EXPECT_EQ(kNoteValue, std::get<3>(notes[i]) + std::get<3>(notes[i + 1])) << "two steps are two eighths";
  }
}

// The clipboard run: the notes of a run are selected with Select All and copied; the spray
// settings' Clipboard run radio chosen; a drag further right places a copy of the copied notes
// at each scale step of its walk, each copy moved so that its first note falls on its step's
// pitch: the saved song holds the first run and then whole copies of it, each with the same
// steps between its notes.
TEST_F(SprayTool, AClipboardRunPlacesTheCopiedNotesAtEachStep) {
  constexpr int kClipboardRunRadioX = kRunRadioX + 110;
  if (!Start()) GTEST_SKIP() << skipped_;
  ASSERT_NO_FATAL_FAILURE(ChooseMode(kRunRadioX));
  session_.x().Drag(kFromX, kFromY, kFromX + 40, kFromY - 25);  // a short run: a few notes
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.Key("a", {"Control_L"});
  session_.Key("c", {"Control_L"});
  ASSERT_TRUE(session_.WaitUntilSettled());
  ASSERT_NO_FATAL_FAILURE(ChooseMode(kClipboardRunRadioX));
  session_.x().Drag(kToX + 60, kFromY, kToX + 120, kFromY - 25);
  std::multiset<program_test::NoteKey> saved;
  ASSERT_NO_FATAL_FAILURE(SaveAndRead(&saved));

  std::vector<program_test::NoteKey> notes(saved.begin(), saved.end());  // by time
  // The first run: its notes follow one another, one scale step up each.
  std::vector<program_test::NoteKey> figure = {notes[0]};
  std::multiset<program_test::NoteKey> rest(saved);
  rest.erase(rest.find(notes[0]));
  for (bool grown = true; grown;) {
    grown = false;
    auto [tick, pitch, velocity, duration] = figure.back();
    for (auto it = rest.begin(); it != rest.end(); ++it) {
      int step = std::get<1>(*it) - pitch;
      if (std::get<0>(*it) == tick + duration && step >= 1 && step <= 2) {
        figure.push_back(*it);
        rest.erase(it);
        grown = true;
        break;
      }
    }
  }
  ASSERT_GE(figure.size(), 2u) << "the first run made a figure of several notes";
  // The rest: whole copies of the figure, each from its earliest note, on a scale step.
  size_t copies = 0;
  while (!rest.empty()) {
    program_test::NoteKey anchor = *rest.begin();
    SCOPED_TRACE(copies);
    EXPECT_TRUE(InCMajor(std::get<1>(anchor))) << "each copy starts on a scale step";
    for (const program_test::NoteKey& n : figure) {
      program_test::NoteKey moved{std::get<0>(anchor) + std::get<0>(n) - std::get<0>(figure[0]),
                                  std::get<1>(anchor) + std::get<1>(n) - std::get<1>(figure[0]), std::get<2>(n),
                                  std::get<3>(n)};
      auto it = rest.find(moved);
      ASSERT_NE(it, rest.end()) << "a copy lacks the figure's note " << std::get<0>(moved) << ":"
                                << std::get<1>(moved);
      rest.erase(it);
    }
    ++copies;
  }
  EXPECT_GE(copies, 2u) << "one copy a step, and the drag crosses several steps";
}

// The note-length mix as a user sets it: in the spray settings the Single mode, "Step from the
// last note" and "Range from" are chosen and "Note Lengths…" opened; a press on the first
// note-value button opens the note-value pop-up, and the whole note, above the dotted half
// the button held, is let go on. After OK in both dialogs a drag paints notes whose lengths
// come from the mix, whose first entry holds every percent: each saved note lasts a whole note.
TEST_F(SprayTool, TheNoteValueChosenInTheMixGivesThePaintedNotesTheirLength) {
  constexpr int kSingleRadioX = kRunRadioX - 110;
  constexpr int kStepBoxX = 202, kStepBoxY = 279, kRangeRadioY = 347;
  constexpr int kLengthsButtonX = 261, kLengthsButtonY = 470;
  // The first note-value button of the mix dialog, and the whole note's cell of the pop-up
  // that opens with the button's value (the dotted half) at the button's top-left corner.
  constexpr int kMixButtonX = 350, kMixButtonY = 232, kWholeNoteX = 340, kWholeNoteY = 211;
  if (!Start()) GTEST_SKIP() << skipped_;
  std::vector<uint32_t> before = session_.Screen();
  session_.x().DoubleClick(kSprayToolX, kSprayToolY);
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no spray settings\n" << session_.Errors();
  session_.x().Click(kSingleRadioX, kRunRadioY);
  session_.x().Click(kStepBoxX, kStepBoxY);
  session_.x().Click(kStepBoxX, kRangeRadioY);
  ASSERT_TRUE(session_.WaitUntilSettled());
  before = session_.Screen();
  session_.x().Click(kLengthsButtonX, kLengthsButtonY);
  ASSERT_TRUE(session_.WaitUntilDialogUp(before)) << "no note lengths\n" << session_.Errors();
  ASSERT_TRUE(session_.x().PopUpDrag(kMixButtonX, kMixButtonY, kWholeNoteX, kWholeNoteY))
      << "no note-value pop-up\n" << session_.Errors();
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.Key("Return");  // the mix dialog's OK
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.Key("Return");  // the spray settings' OK
  ASSERT_TRUE(session_.WaitUntilSettled());
  session_.x().Drag(kFromX, kFromY, kToX, kFromY);
  std::multiset<program_test::NoteKey> saved;
  ASSERT_NO_FATAL_FAILURE(SaveAndRead(&saved));
  for (const program_test::NoteKey& n : saved)
    EXPECT_EQ(4 * kNoteValue, std::get<3>(n)) << "the note at " << std::get<0>(n) << " lasts a whole note";
}

}  // namespace
}  // namespace acceptance
