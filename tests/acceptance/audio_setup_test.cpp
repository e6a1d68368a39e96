// The audio device set-up as a user meets it (Options > Audio Device Set-up…, where a first
// start draws the menu and the dialog): the input level typed out of range is refused with its
// range and typed again, a switch and the input choice clicked, a number typed into the advanced settings (Advanced…);
// OK keeps them in the preferences file (the sound input's 'BMID' 3013, the device's own
// 'mAdP' record), Cancel after further changes keeps what was there, and after a restart the
// dialog starts from what was kept. (A start where no device but the null device could play
// is met in tests/shell/program/first_contact_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Options > Audio Device Set-up…, and the dialog's items where the program places them: its
// content from (392, 99); the advanced settings' nested dialog from (443, 139).
constexpr int kAudioSetupY = 311;
constexpr int kSetupLeft = 392, kSetupTop = 99;
constexpr int kSwitchX = kSetupLeft + 30, kSecondSwitchY = kSetupTop + 197, kPluginInputY = kSetupTop + 339;
constexpr int kAdvancedX = kSetupLeft + 62, kAdvancedY = kSetupTop + 366;

bool OpenAudioSetup(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kAudioSetupY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// The sound input's settings kept in the preferences: level, switches, input choice.
struct SoundInput {
  int level = -1, switches = -1, choice = -1;
};
SoundInput SavedSoundInput(UserSession& session) {
  const std::string bytes = PreferencesResource(session.home().path(), FourCC("BMID"), 3013);
  SoundInput s;
  if (bytes.size() < 8) return s;
  s.level = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
  s.switches = uint8_t(bytes[6]);
  s.choice = uint8_t(bytes[7]);
  return s;
}

// The first advanced number of the device the program uses: its 'mAdP' record is named by the
// output device's name, which the driver's settings ('BMID' 3019, from offset 24) keep.
std::string SavedOutputDevice(UserSession& session) {
  const std::string driver = PreferencesResource(session.home().path(), FourCC("BMID"), 3019);
  if (driver.size() < 25 || driver.size() < 25 + size_t(uint8_t(driver[24]))) return "";
  return driver.substr(25, uint8_t(driver[24]));
}

long SavedStartOffset(UserSession& session) {
  const std::string device = SavedOutputDevice(session);
  if (device.empty()) return -1;
  const std::string record = PreferencesResource(session.home().path(), FourCC("mAdP"), 0, device);
  if (record.size() < 4) return -1;
  return (long(uint8_t(record[0])) << 24) | (uint8_t(record[1]) << 16) | (uint8_t(record[2]) << 8) | uint8_t(record[3]);
}

void Quit(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
}

TEST(AudioSetupDialog, SoundInputAndAdvancedSettingsAreKept) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenAudioSetup(session)) << "no audio set-up dialog\n" << session.Errors();
  session.Type("250");  // the input level has the focus
  session.x().Click(kSwitchX, kSecondSwitchY);
  session.x().Click(kSwitchX, kPluginInputY);
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kAdvancedX, kAdvancedY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no advanced settings\n" << session.Errors();
  session.Type("777");  // the first number has the focus
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  // OK with the level out of its range: an alert gives the range and the dialog stays, the
  // level's text selected; the level typed then is taken with the rest.
  before = session.Screen();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no alert for a level of 250\n" << session.Errors();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Type("90");
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  SoundInput kept = SavedSoundInput(session);
  EXPECT_EQ(90, kept.level);
  EXPECT_EQ(0x3, kept.switches);
  EXPECT_EQ(1, kept.choice);
  EXPECT_EQ(777, SavedStartOffset(session));

  // Cancel after changes keeps what was there.
  ASSERT_TRUE(OpenAudioSetup(session));
  session.Type("12");
  session.x().Click(kSwitchX, kSecondSwitchY);
  session.Key("Escape");
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  kept = SavedSoundInput(session);
  EXPECT_EQ(90, kept.level);
  EXPECT_EQ(0x3, kept.switches);

  // After a restart the dialog starts from what was kept: the second switch clicked goes off,
  // a level typed within the range is taken as it is.
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(OpenAudioSetup(session));
  session.Type("40");
  session.x().Click(kSwitchX, kSecondSwitchY);
  session.Key("Return");
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  kept = SavedSoundInput(session);
  EXPECT_EQ(40, kept.level);
  EXPECT_EQ(0x1, kept.switches);
  EXPECT_EQ(1, kept.choice);
  EXPECT_EQ(777, SavedStartOffset(session));
}

}  // namespace
}  // namespace acceptance
