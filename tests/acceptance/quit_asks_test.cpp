// Changes made with the mouse outside the song's events are changes of the song, as a user
// meets them (user_session.h): Quit (Control-Q) after one asks whether to save, and Cancel
// keeps the program.
// - The mixer: Debian's swh-lv2 amplifier (one control, its gain from -70 to +70 dB) dragged
//   from the chooser onto the song's first track and the song saved under a typed name; in the
//   mixer (Window > Mixer) a click left of the gain knob's centre turns it. After Cancel the song
//   saved again holds the turned gain.
// - The main editor's tool bar: the song saved under a typed name, the editor brought to the
//   front (Control-4) and its swing field dragged up, which draws a new number there.
// - The locator memories: the song saved under a typed name, its locators set to the whole
//   song (Select All, then Edit > Selection Range… taken with Return) and stored in
//   Tools > Store Locators > Memory 1, or with the info panel's Store and 1 buttons (button 1
//   then lit); the song keeps its memories. Before the locators are set, Store and 1 light
//   nothing: there is nothing to keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/window/mixer_layout.h"
#include "tests/acceptance/amplifier_track.h"
#include "tests/acceptance/info_panel.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

// Control-Q over a changed song: the question comes up over the screen, and Escape (Cancel)
// leaves the program running.
void QuitAsksAndCancelKeeps(UserSession& session, const std::string& change) {
  const std::vector<uint32_t> shown = session.Screen();
  session.Key("q", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(shown)) << "Quit asked nothing about " << change << "\n" << session.Errors();
  session.Key("Escape");  // Cancel
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.program().Alive()) << "Cancel quit the program";
}

// A first start on a song of four notes, saved under a typed name: nothing is changed yet.
void StartOnASavedSong(UserSession& session) {
  const std::string song = session.home().File("tune.mid");
  program_test::WriteQuarterNotes(song, {60, 62, 64, 65}, {100, 100, 100, 100});
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_FALSE(session.SaveAs("saved").empty()) << session.Errors();
}

TEST(QuitAsks, AfterAKnobTurnedInTheMixer) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (std::string missing; !session.UsePlugins({kAmplifierBundle, kDecayBundle}, &missing))
    GTEST_SKIP() << missing << " is not installed";
  std::vector<program_test::SavedPlugin> before;
  const std::string failed = StartWithAmplifierOnFirstTrack(session, &before);
  ASSERT_TRUE(failed.empty()) << failed;
  ASSERT_EQ(1u, before[0].values.size());
  ASSERT_NEAR(0.5f, before[0].values[0], 1e-3) << "the gain starts at 0 dB, the knob pointing up";

  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  // The amplifier's row (a program line above its one knob) is the first, below the header.
  MixerRowShape row;
  row.parameters = 1;
  row.stateFlags = 1;
  const Rect knob = MixerKnobRect(row, false, MixerHeaderHeight(false), 0);
  const int knobX = kMixerLeft + knob.left + 1, knobY = kMixerTop + (knob.top + knob.bottom) / 2;
  session.x().Drag(knobX, knobY, knobX, knobY);
  ASSERT_TRUE(session.WaitUntilSettled());

  QuitAsksAndCancelKeeps(session, "the turned knob");
  if (HasFatalFailure()) return;

  std::vector<program_test::SavedPlugin> after = SavedFirstTrack(session, "turned");
  ASSERT_EQ(1u, after.size()) << session.Errors();
  ASSERT_EQ(1u, after[0].values.size());
  EXPECT_NEAR(1.0f / 6.0f, after[0].values[0], 0.02f) << "left of the centre is 45 of the knob's 270 degrees";
}

// The editor's swing field (the tool bar's first row, x0 + 157 .. 183) where a first start
// places the tool bar: x0 = 6, the first row from y 230.
constexpr int kSwingLeft = 6 + 157, kSwingRight = 6 + 183, kSwingTop = 230, kSwingBottom = 230 + 13;

TEST(QuitAsks, AfterADragInTheEditorsToolBar) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  StartOnASavedSong(session);
  if (HasFatalFailure()) return;
  session.Key("4", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());

  const std::vector<uint32_t> before = session.Screen();
  const int x = (kSwingLeft + kSwingRight) / 2, y = (kSwingTop + kSwingBottom) / 2;
  session.x().Drag(x, y, x, y - 40);
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> after = session.Screen();
  const int width = session.x().windowWidth();
  size_t redrawn = 0;
  for (int row = kSwingTop; row < kSwingBottom; ++row)
    for (int column = kSwingLeft; column < kSwingRight; ++column) {
      const size_t at = size_t(row) * size_t(width) + size_t(column);
      if (at < before.size() && at < after.size() && before[at] != after[at]) ++redrawn;
    }
  ASSERT_GT(redrawn, 0u) << "the drag drew no new swing";

  QuitAsksAndCancelKeeps(session, "the dragged swing");
}

// Tools item 1 (Store Locators) where a first start draws the menu.
constexpr int kStoreLocatorsY = 32;
// The Edit menu's title and its Selection Range… item where a first start draws them.
constexpr int kEditMenuX = 129, kEditMenuItemX = 180, kSelectionRangeItemY = 427;
constexpr size_t kSelectionMenuPixels = 2000;

// The locators set as a user sets them: Select All, then Edit > Selection Range… taken as it
// opens (the whole song) with Return.
void SetLocatorsToTheWholeSong(UserSession& session) {
  session.Key("a", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> before = session.Screen();
  session.x().Click(kEditMenuX, kMenuBarY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > kSelectionMenuPixels; })) << "no Edit menu";
  session.WaitUntilSettled();
  session.x().Drag(kEditMenuItemX, kSelectionRangeItemY, kEditMenuItemX, kSelectionRangeItemY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no Selection Range dialog\n" << session.Errors();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
}

TEST(QuitAsks, AfterTheLocatorsWereStoredInAMemory) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  StartOnASavedSong(session);
  if (HasFatalFailure()) return;
  SetLocatorsToTheWholeSong(session);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(session.x().ChooseFirstInSubmenu(kToolsX, kMenuBarY, kToolsItemX, kStoreLocatorsY))
      << "Tools > Store Locators opened no submenu";
  ASSERT_TRUE(session.WaitUntilSettled());

  QuitAsksAndCancelKeeps(session, "the stored locators");
}

TEST(QuitAsks, AfterTheLocatorsWereStoredWithThePanelsButtons) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  StartOnASavedSong(session);
  if (HasFatalFailure()) return;

  const std::vector<uint32_t> unlit = LocatorMemoryButton(session, 1), unlit2 = LocatorMemoryButton(session, 2);
  // Locators never set: Store and 1 keep nothing, and the button stays as it was.
  session.x().Click(kLocatorStoreX, kLocatorButtonRow);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kLocatorMemoryX, kLocatorButtonRow);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_EQ(unlit, LocatorMemoryButton(session, 1)) << "memory 1 lit with no locators to keep";

  SetLocatorsToTheWholeSong(session);
  if (HasFatalFailure()) return;
  session.x().Click(kLocatorStoreX, kLocatorButtonRow);
  ASSERT_TRUE(session.WaitUntilSettled());
  session.x().Click(kLocatorMemoryX, kLocatorButtonRow);
  ASSERT_TRUE(WaitUntil([&] { return LocatorMemoryButton(session, 1) != unlit; })) << "memory 1's button did not light";
  ASSERT_EQ(unlit2, LocatorMemoryButton(session, 2)) << "memory 2 keeps nothing";
  ASSERT_TRUE(session.WaitUntilSettled());

  QuitAsksAndCancelKeeps(session, "the locators stored with the panel's buttons");
}

}  // namespace
}  // namespace acceptance
