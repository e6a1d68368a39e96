// The sound picker as a user meets it on an 800-pixel-high screen (user_session.h): a MIDI
// file of one track named on the command line plays straight on the built-in synth; in the
// main editor (Window > Editor, Control-4) a press on the program field opens the picker's
// menu of 128 instruments, which goes on in columns side by side so that all of it lies on the
// screen. Let go in the middle of its last column, it chooses an instrument that one column of
// that height could not hold, and the saved song's track keeps it as its program change after
// a bank select of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// The program field in the editor's tool bar, where a first start places it.
constexpr int kProgramX = 365, kProgramY = 250;
// No menu item is lower than this: a column of the menu's height holds at most its height /
// this many items.
constexpr int kLowestItem = 12;

TEST(SoundPicker, TheInstrumentMenuFitsTheScreenInColumnsAndItsChoiceIsTheTracksProgram) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_EQ("", StartOnOneTrackSong(session));
  ASSERT_LE(session.x().windowHeight(), 800) << "the screen this test is about";
  session.Key("4", {"Control_L"});  // Window > Editor
  ASSERT_TRUE(session.WaitUntilSettled());

  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  Box menu;
  ASSERT_TRUE(session.x().PopUpDragTo(kProgramX, kProgramY,
                                      [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& shown,
                                              int* x, int* y) {
                                            menu = ChangedBox(before, shown, width);
                                            *x = menu.right - 30;
                                            *y = (menu.top + menu.bottom) / 2;
                                            return menu.right > menu.left;
                                          }))
      << "the program field opened no menu\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_GT(menu.right, menu.left) << "nothing was drawn";
  EXPECT_LE(menu.bottom, height);
  const int oneColumn = (menu.bottom - menu.top) / kLowestItem;

  const std::string saved = session.SaveAs("picked");
  ASSERT_FALSE(saved.empty()) << "Save As wrote no song\n" << session.Errors();
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  const std::vector<program_test::EventKey> programs = program_test::DocumentEvents(saved, 0xC0);
  ASSERT_FALSE(programs.empty()) << "the saved track has no program change";
  const int program = std::get<2>(programs.back());
  EXPECT_GT(program, oneColumn) << "the menu (" << menu.left << "," << menu.top << ")-(" << menu.right << ","
                                << menu.bottom << ") chose an instrument of its first column";
  std::vector<int> banks;  // controllers 0 and 32: the bank select
  for (const program_test::EventKey& c : program_test::DocumentEvents(saved, 0xB0))
    if (std::get<2>(c) == 0 || std::get<2>(c) == 32) banks.push_back(std::get<3>(c));
  EXPECT_EQ((std::vector<int>{0, 0}), banks) << "a bank select of 0 goes with the program";
}

}  // namespace
}  // namespace acceptance
