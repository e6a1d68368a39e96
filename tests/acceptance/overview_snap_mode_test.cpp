// The track overview's snap mode as a user sets it (user_session.h): the overview's second
// corner button, where a first start places the track window, opens the snap pop-up; the
// mode chosen there is what the preferences keep when the program quits, and still what they
// keep after the program started again and quit (the second start took it from them).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "song/prefs/startup_settings.h"
#include "song/prefs/window_layout.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// The track window's content as a first start places it on the screen, and the overview's
// snap button in it: the second of the three buttons at the top left of the strips, which
// begin 460 pixels into the window with the first start's columns.
constexpr int kContentLeft = 4, kContentTop = 46;
constexpr int kStripsLeft = 460, kSnapButtonX = kStripsLeft - 34, kSnapButtonY = 8;
// The pop-up's second row on the screen: its rows start below the menu bar (22 pixels),
// after the pop-up's margin, a row of 16 pixels each.
constexpr int kSecondItemY = 48;

// The snap mode + 1 the preferences' layout block holds (0: none kept, -1: no block): the
// data fork is the settings' head and record, then the block with its size before it.
int KeptSnapByte(const std::string& home) {
  const std::string path = FindBelow(home, "Zarin 7 Preferences");
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = 4 + size_t(kSettingsRecordSize);
  if (path.empty() || d.size() < at + 4 + size_t(kLayoutBlockSize)) return -1;
  const uint32_t size = uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
  if (size != uint32_t(kLayoutBlockSize)) return -1;
  return d[at + 4 + size_t(kLayoutTrackOverviewSettings)];
}

// Quits by the key and waits for the end (the preferences are written then).
void Quit(UserSession& session) {
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

TEST(OverviewSnapMode, TheChosenSnapModeIsKeptAfterARestart) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();

  // The button held opens its pop-up with the current mode's item (the last, "Snap to Bars")
  // at the button's foot, kept below the menu bar: its second item ("Snap to 16th Notes",
  // mode 1) lies beside the button's top then; the button let go there chooses it.
  session.x().Drag(kContentLeft + kSnapButtonX, kContentTop + kSnapButtonY, kContentLeft + kSnapButtonX + 12,
                   kSecondItemY, {}, 1.0);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, KeptSnapByte(session.home().path())) << "the chosen mode is kept when the program quits";

  // Started again and quit without a change: the mode read at the start is what is kept.
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ(2, KeptSnapByte(session.home().path())) << "the mode survives a restart";
}

}  // namespace
}  // namespace acceptance
