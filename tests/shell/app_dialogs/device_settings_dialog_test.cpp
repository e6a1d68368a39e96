// The host driver's device settings dialog (569) on the built-in null device: it lists the
// device's buffer sizes with their latencies, its sources and channels; OK stores what was
// chosen and typed (a size below 64 frames as 128, numbers held within their ranges) and writes
// the settings to the preferences; Cancel gives input back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/settings/device_settings_dialog.h"
#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/engine/engine_channels.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"
#include "platform/controls/controls.h"
#include "platform/coreaudio/null_device.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/test_support.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"

namespace {

using namespace classic_dialog_test;

class DeviceSettingsDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    savedApp_ = gAppResFile, savedPrefs_ = gPrefsResFile;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &gAppResFile));
    FSSpec file;
    PathToSpec(folder_.File("Preferences"), &file);
    FSpCreateResFile(&file, kAppCreator, kPrefsFileType, -1);
    gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_NE(-1, gPrefsResFile);
    UseAppResFile();
    savedDevices_ = gCoreAudioDevices;
    savedSettings_ = gCoreAudioSettings;
    savedFrames_ = gAudioBufferFrames.load();
    AudioDeviceID null = GetNullAudioDevice();
    gCoreAudioDevices.inputList = gCoreAudioDevices.outputList = {null};
    gCoreAudioDevices.inputDevice = gCoreAudioDevices.outputDevice = null;
    gCoreAudioDevices.inputOff = 0;
    CopyCStringToPascal(kNullDeviceName, gCoreAudioDevices.inputName);
    gCoreAudioSettings = CoreAudioSettings();
    CopyCStringToPascal(kNullDeviceName, gCoreAudioSettings.outputName);
    gAudioBufferFrames.store(1024);
  }
  void TearDown() override {
    gCoreAudioDevices = savedDevices_;
    gCoreAudioSettings = savedSettings_;
    gAudioBufferFrames.store(savedFrames_);
    gEngineError.store(0);
    CloseResFile(gPrefsResFile);
    CloseResFile(gAppResFile);
    gAppResFile = savedApp_, gPrefsResFile = savedPrefs_;
    DialogTest::TearDown();
  }
  static std::vector<std::string> PopUpItems(int16_t item) {
    std::vector<std::string> texts;
    ControlRef control = GetCurrentDialogControl(item);
    MenuRef menu = control ? GetControlPopupMenuHandle(control) : nullptr;
    for (int32_t k = 1; menu && k <= CountMenuItems(menu); ++k) {
      Str255 text;
      GetMenuItemText(menu, MenuItemIndex(k), text);
      texts.push_back(ui_test::FromPString(text));
    }
    return texts;
  }
  int32_t Run(std::vector<WhenDialogUp::Step> input) {
    WhenDialogUp up(std::move(input));
    ui_test::ModalGuard guard;
    DeviceSettingsRequest request;
    int32_t ok = RunCoreAudioSettingsDialog(&request);
    EXPECT_TRUE(up.ran());
    EXPECT_EQ(1, request.done);
    return ok;
  }
  zarin_test::TempFolder folder_;
  int16_t savedApp_ = -1, savedPrefs_ = -1;
  CoreAudioDevices savedDevices_;
  CoreAudioSettings savedSettings_;
  int32_t savedFrames_ = 0;
};

TEST_F(DeviceSettingsDialog, OkStoresTheChoicesAndSavesThem) {
  std::vector<std::string> sizes, sources, clocks, outputs;
  ResetSysBeepCountForTesting();
  int32_t ok = Run({[&](DialogRef d) {
    sizes = PopUpItems(6), sources = PopUpItems(7), clocks = PopUpItems(3), outputs = PopUpItems(8);
    SetControlValue(GetCurrentDialogControl(6), 1);  // 32 frames
    TypeInto(d, 11, "200000");
  },
                    [](DialogRef d) { TypeInto(d, 13, "12"); }, [](DialogRef) { PostReturn(); }});
  EXPECT_EQ(1, ok);
  ASSERT_EQ(8u, sizes.size()) << "32 to 4096 frames: every size of the list";
  EXPECT_EQ("32  -  0.7 MS", sizes[0]);
  EXPECT_EQ("1024  - 23.2 MS", sizes[5]);
  EXPECT_EQ((std::vector<std::string>{"Silence", "Loopback"}), sources);
  EXPECT_EQ((std::vector<std::string>{"Internal Clock"}), clocks);
  EXPECT_EQ((std::vector<std::string>{kNullDeviceName}), outputs);
  EXPECT_EQ(128, gAudioBufferFrames.load()) << "32 frames are stored as 128";
  EXPECT_EQ(128u, gCoreAudioSettings.bufferFrames);
  EXPECT_EQ(100000, gCoreAudioSettings.skipFrames) << "held at the end of its range";
  EXPECT_EQ(12, gCoreAudioSettings.stopDelay);
  EXPECT_GE(GetSysBeepCount(), 1u);
  UsePrefsResFile();
  Handle saved = Get1Resource(kSettingsResType, kCoreAudioSettingsResId);
  ASSERT_TRUE(saved) << "the settings are written to the preferences";
  CoreAudioSettings read;
  ASSERT_TRUE(ReadCoreAudioSettingsImage(reinterpret_cast<const uint8_t*>(*saved), int32_t(GetHandleSize(saved)), &read));
  EXPECT_EQ(128u, read.bufferFrames);
  UseAppResFile();
}

TEST_F(DeviceSettingsDialog, CancelGivesInputBackAfterItWasSwitchedOff) {
  bool offInside = false;
  int32_t ok = Run({[](DialogRef d) { ClickItem(d, 9); },
                    [&](DialogRef) { offInside = gCoreAudioDevices.inputOff && gCoreAudioDevices.inputDevice == kAudioDeviceUnknown; },
                    [](DialogRef) { PostEscape(); }});
  EXPECT_EQ(0, ok);
  EXPECT_TRUE(offInside) << "input off forgets the input device at once";
  EXPECT_EQ(0, gCoreAudioDevices.inputOff);
  EXPECT_EQ(GetNullAudioDevice(), gCoreAudioDevices.inputDevice) << "Cancel selects it again";
  EXPECT_EQ(1024, gAudioBufferFrames.load());
}

}  // namespace
