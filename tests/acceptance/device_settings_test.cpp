// The output driver's device settings as a user meets them (Options > Audio Device Set-up…,
// its "Device…" button, where a first start draws the set-up): the settings dialog comes up
// over the set-up with its first field (the frames skipped after a start) ready for typing;
// what is typed there and confirmed with Return in both dialogs is what the preferences keep
// ('BMID' 3019).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/devices/coreaudio_settings.h"
#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Options > Audio Device Set-up… and the set-up's "Device…" button (item 26 of DLOG 140, whose
// content starts at 393, 99 on a first start's screen).
constexpr int kAudioSetupItemY = 311;
constexpr int kDeviceButtonX = 393 + 160, kDeviceButtonY = 99 + 366;

bool OpenAudioSetup(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kAudioSetupItemY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

int32_t SavedSkipFrames(UserSession& session) {
  const std::string image = PreferencesResource(session.home().path(), FourCC("BMID"), kCoreAudioSettingsResId);
  CoreAudioSettings settings;
  if (image.empty() ||
      !ReadCoreAudioSettingsImage(reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()), &settings))
    return -1;
  return settings.skipFrames;
}

TEST(DeviceSettings, TheFramesTypedInTheDeviceSettingsAreKept) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(OpenAudioSetup(session)) << "no audio set-up dialog\n" << session.Errors();
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kDeviceButtonX, kDeviceButtonY);
  ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no device settings\n" << session.Errors();
  session.Type("2205");
  session.Key("Return");  // the device settings' OK
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("Return");  // the set-up's OK
  ASSERT_TRUE(session.WaitUntilSettled());
  session.Key("q", {"Control_L"});
  ASSERT_EQ(0, session.program().Wait(kStepWait)) << session.Errors();
  EXPECT_EQ(2205, SavedSkipFrames(session)) << session.Errors();
}

}  // namespace
}  // namespace acceptance
