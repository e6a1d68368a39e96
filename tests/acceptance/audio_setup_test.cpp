// The audio device set-up as a user meets it (Options > Audio Device Set-up…, where a first
// start draws the menu and the dialog): the input level typed out of range is refused with its
// range and typed again, a switch and the input choice clicked, a number typed into the advanced settings (Advanced…);
// OK keeps them in the preferences file (the sound input's 'BMID' 3013, the device's own
// 'mAdP' record), Cancel after further changes keeps what was there, and after a restart the
// dialog starts from what was kept. A start where no device but the null device could play
// shows the alert and then the set-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"
#include "tests/test_support.h"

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

size_t Area(const Box& b) { return b.right > b.left ? size_t(b.right - b.left) * size_t(b.bottom - b.top) : 0; }

// No JACK server and an ALSA default device that cannot open: sound could only go to the null
// device, which the user never chose. The start says so in an alert, and answering it opens the
// audio set-up (the device sound goes to, and those to choose from); its OK keeps the null
// device as the user's choice, and the next start asks nothing.
TEST(AudioSetupDialog, ShownAtStartWhenOnlyTheNullDeviceCouldPlay) {
  UserSession session;
  session.KeepHomeBare();
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(zarin_test::WriteWholeFile(session.home().File(".asoundrc"),
                                         "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n"));
  const std::map<std::string, std::string> noServer{{"JACK_DEFAULT_SERVER", "none-" + std::to_string(getpid())}};
  ASSERT_TRUE(session.StartProgram({}, noServer));
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_NE(std::string::npos, session.Errors().find("null device")) << "another device played\n" << session.Errors();
  const std::vector<uint32_t> withAlert = session.Screen();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilDialogUp(withAlert)) << "no audio set-up after the alert\n" << session.Errors();
  const std::vector<uint32_t> withSetup = session.Screen();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> after = session.Screen();
  const int width = session.x().windowWidth();
  // The set-up (DLOG 140's 440 x 420 and its frame) came only once Return answered what the
  // settled start showed before it: the alert. Where it stood changed at both Returns: once
  // the set-up closes a first start goes on (its default instruments are made then), so the
  // screen after it changes in other places too, which the first Return left alone.
  const Box opened = ChangedBox(withAlert, withSetup, width), closed = ChangedBox(withSetup, after, width);
  const Box setup{std::max(opened.left, closed.left), std::max(opened.top, closed.top),
                  std::min(opened.right, closed.right), std::min(opened.bottom, closed.bottom)};
  EXPECT_GE(setup.right - setup.left, 440);
  EXPECT_GE(setup.bottom - setup.top, 420);
  size_t same = 0;
  for (int y = setup.top; y < setup.bottom; ++y)
    for (int x = setup.left; x < setup.right; ++x) same += withAlert[size_t(y * width + x)] == withSetup[size_t(y * width + x)];
  EXPECT_LT(same, Area(setup) / 2) << "the set-up was up before the alert was answered";
  ASSERT_NO_FATAL_FAILURE(Quit(session));
  EXPECT_EQ("Null Output", SavedOutputDevice(session)) << "the set-up's OK did not keep the device";

  // Chosen by the user, the null device asks nothing: no alert waits for Return.
  ASSERT_TRUE(session.StartProgram({}, noServer));
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> second = session.Screen();
  session.Key("Return");
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_LT(session.ChangedPixels(second), 20000u) << "an alert or the set-up came at the second start";
  ASSERT_NO_FATAL_FAILURE(Quit(session));
}

}  // namespace
}  // namespace acceptance
