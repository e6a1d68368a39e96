// The output driver's device settings as a user meets them (Options > Audio Device Set-up…,
// its "Device…" button, where a first start draws the set-up): the settings dialog comes up
// over the set-up with its first field (the frames skipped after a start) ready for typing;
// what is typed there and confirmed with Return in both dialogs is what the preferences keep
// ('BMID' 3019). Its "Channel Names…" button opens the names of the channels, where the name of
// the first one (selected as the editor opens) is typed over and kept with Return: the
// preferences then hold it in the list whose id the device's own record ('mAdP', named by the
// output device) keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/devices/coreaudio_settings.h"
#include "application/settings/audio_device_settings.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/mac_types.h"
#include "tests/acceptance/user_session.h"

namespace acceptance {
namespace {

// Options > Audio Device Set-up… and the set-up's "Device…" button (item 26 of DLOG 140, whose
// content starts at 393, 99 on a first start's screen).
constexpr int kAudioSetupItemY = 311;
constexpr int kDeviceButtonX = 393 + 160, kDeviceButtonY = 99 + 366;
// Its "Channel Names…" button (item 12 of dialog 569, 460 wide, centred as the set-up is, its
// content from 383, 79).
constexpr int kNamesButtonX = 383 + 87, kNamesButtonY = 79 + 280;

bool OpenAudioSetup(UserSession& session) {
  if (!session.WaitUntilSettled()) return false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kOptionsX, kMenuBarY, kOptionsItemX, kAudioSetupItemY);
  return WaitUntil([&] { return session.ChangedPixels(before) > 20000; }) && session.WaitUntilSettled();
}

// Options > Audio Device Set-up… and its "Device…" button on a first start; false (with what
// did not come in *why) when a dialog did not come up.
bool OpenDeviceSettings(UserSession& session, std::string* why) {
  if (!session.StartProgram({}) || !session.WaitUntilWindowsShown()) return *why = "no windows", false;
  if (!OpenAudioSetup(session)) return *why = "no audio set-up dialog", false;
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kDeviceButtonX, kDeviceButtonY);
  if (!session.WaitUntilDialogUp(before)) return *why = "no device settings", false;
  return true;
}

// Return in each open dialog, one after the other, then Quit; false when the program did not
// settle or end.
bool ConfirmAndQuit(UserSession& session, int dialogs) {
  for (int k = 0; k < dialogs; ++k) {
    session.Key("Return");
    if (!session.WaitUntilSettled()) return false;
  }
  session.Key("q", {"Control_L"});
  return session.program().Wait(kStepWait) == 0;
}

// The driver's settings as the preferences keep them ('BMID' 3019); false when none.
bool SavedSettings(UserSession& session, CoreAudioSettings* settings) {
  const std::string image = PreferencesResource(session.home().path(), FourCC("BMID"), kCoreAudioSettingsResId);
  return !image.empty() &&
         ReadCoreAudioSettingsImage(reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()), settings);
}

// The first name of the device's user list of that type ('aIsN', 'aOsN'), "" when none.
std::string SavedFirstChannelName(UserSession& session, uint32_t type) {
  CoreAudioSettings settings;
  if (!SavedSettings(session, &settings)) return "";
  const std::string device(reinterpret_cast<const char*>(settings.outputName + 1), settings.outputName[0]);
  const std::string record = PreferencesResource(session.home().path(), kAudioDeviceSettingsType, 0, device);
  if (record.size() < size_t(kAdpOutputNamesId + 2)) return "";
  const int32_t offset = type == FourCC("aIsN") ? kAdpInputNamesId : kAdpOutputNamesId;
  const int16_t id = ReadI16BE(record.data() + offset);
  if (id == 0) return "";
  const std::string list = PreferencesResource(session.home().path(), type, id);
  if (list.size() < 3 || ReadU16BE(list.data()) == 0) return "";
  const size_t length = uint8_t(list[2]);
  return list.size() < 3 + length ? "" : list.substr(3, length);
}

TEST(DeviceSettings, TheFramesTypedInTheDeviceSettingsAreKept) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(OpenDeviceSettings(session, &why)) << why << "\n" << session.Errors();
  session.Type("2205");
  ASSERT_TRUE(ConfirmAndQuit(session, 2)) << session.Errors();  // the device settings, the set-up
  CoreAudioSettings settings;
  ASSERT_TRUE(SavedSettings(session, &settings)) << session.Errors();
  EXPECT_EQ(2205, settings.skipFrames);
}

TEST(DeviceSettings, AChannelNameTypedInTheDeviceSettingsIsKept) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(OpenDeviceSettings(session, &why)) << why << "\n" << session.Errors();
  std::vector<uint32_t> before = session.Screen();
  session.x().Click(kNamesButtonX, kNamesButtonY);
  ASSERT_TRUE(WaitUntil([&] { return session.ChangedPixels(before) > 5000; }) && session.WaitUntilSettled())
      << "no channel names\n" << session.Errors();
  session.Type("Guitar In");
  ASSERT_TRUE(ConfirmAndQuit(session, 3)) << session.Errors();  // the names, the settings, the set-up
  const std::string input = SavedFirstChannelName(session, FourCC("aIsN"));
  EXPECT_EQ("Guitar In", input.empty() ? SavedFirstChannelName(session, FourCC("aOsN")) : input)
      << "the first channel (an input, or the first output pair of a device without inputs)\n" << session.Errors();
}

}  // namespace
}  // namespace acceptance
