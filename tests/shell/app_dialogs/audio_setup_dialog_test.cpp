// The audio device set-up as the Options menu opens it: the sound input group's switches,
// level and input choice, and the device's advanced numbers in the nested dialog. OK keeps
// them (a number refused with its range when it is out of it), Cancel puts back what was there.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "application/menus/menu_dispatch.h"
#include "application/settings/advanced_audio_dialog.h"
#include "application/settings/audio_device_settings.h"
#include "application/settings/audio_setup_dialog.h"
#include "audio/devices/coreaudio_devices.h"
#include "platform/events/key_codes.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/devices/sound_input_settings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/param_text.h"
#include "platform/memory/byte_order.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/shell/app/app_fixture.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/test_support.h"

namespace app_test {
namespace {

constexpr int16_t kOptionsMenu = 445, kAudioSetupItem = 16;
constexpr int16_t kOk = 1, kCancel = 2;

// What the dialogs are to be given, step by step: texts for items, then a click on an item.
struct Step {
  const char* title;  // the front dialog's title this step waits for
  int16_t field1;
  const char* text1;
  int16_t field2;
  const char* text2;
  int16_t click;
};
const Step* gSteps = nullptr;
int gStepCount = 0, gStepAt = 0;

void SetItemText(DialogRef dialog, int16_t item, const char* text) {
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect box;
  GetDialogItem(dialog, item, &type, &handle, &box);
  SetDialogItemText(handle, ui_test::PStr(text));
}

void RunSteps(EventLoopTimerRef, void*) {
  if (gStepAt >= gStepCount || !ui_test::PostedInputHandled()) return;
  WindowRef front = FrontNonFloatingWindow();
  DialogRef dialog = front ? GetDialogFromWindow(front) : nullptr;
  if (!dialog || dialog != gCurrentDialog || !IsWindowVisible(front)) return;
  Str255 title;
  GetWTitle(front, title);
  const Step& s = gSteps[gStepAt];
  if (ui_test::FromPString(title) != s.title) return;
  if (s.field1) SetItemText(dialog, s.field1, s.text1);
  if (s.field2) SetItemText(dialog, s.field2, s.text2);
  ControlRef control = nullptr;
  if (GetDialogItemAsControl(dialog, s.click, &control) != noErr) return;
  ++gStepAt;
  ui_test::PostClick(ui_test::Global(front, ui_test::ControlCenter(control)));
}

void OpenFromOptionsMenu() { DispatchMenuCommand(kOptionsMenu, kAudioSetupItem); }

// Opens the set-up (from the Options menu unless told otherwise) and plays the steps; true
// when all were played.
bool PlaySteps(const Step* steps, int count, void (*open)() = OpenFromOptionsMenu) {
  gSteps = steps;
  gStepCount = count;
  gStepAt = 0;
  EventLoopTimerRef driver = nullptr;
  InstallEventLoopTimer(GetMainEventLoop(), 0.01, 0.01, RunSteps, nullptr, &driver);
  ui_test::ModalGuard guard;
  open();
  RemoveEventLoopTimer(driver);
  return gStepAt == count && gDialogBusy == 0;
}

AudioDeviceRecord CurrentDeviceRecord() {
  AudioDeviceRecord r;
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &r, gAudioBufferFrames.load(), gAudioSampleRate);
  return r;
}

TEST_F(AppTest, AudioSetupKeepsTheSoundInputAndAdvancedSettings) {
  StartUpApplication(40);
  const Step ok[] = {
      {"Audio Device Set-up", 10, "100", 0, nullptr, 4},  // the largest level; switch 4 on
      {"Audio Device Set-up", 0, nullptr, 0, nullptr, 24},
      {"Audio Device Set-up", 0, nullptr, 0, nullptr, 8},
      {"Advanced Audio Settings", 3, "777", 13, "65535", kOk},
      {"Audio Device Set-up", 0, nullptr, 0, nullptr, kOk},
  };
  ResetSysBeepCountForTesting();
  ASSERT_TRUE(PlaySteps(ok, 5)) << "stopped at step " << gStepAt;
  EXPECT_EQ(0u, GetSysBeepCount());
  EXPECT_EQ(kMaxInputLevel, gSoundInputSettings.inputLevel);
  EXPECT_EQ(0x3, gSoundInputSettings.switches);  // the first is on from the start
  EXPECT_EQ(1, gSoundInputSettings.inputChoice);
  AudioDeviceRecord r = CurrentDeviceRecord();
  EXPECT_EQ(777u, ReadU32BE(r.bytes + kAdpAdvancedFirst));
  EXPECT_EQ(65535u, ReadU16BE(r.bytes + kAdpAdvancedThird));

  // Kept in the preferences: read back as the next run does.
  gSoundInputSettings = SoundInputSettings();
  ASSERT_TRUE(LoadSoundInputSettings());
  EXPECT_EQ(kMaxInputLevel, gSoundInputSettings.inputLevel);
  EXPECT_EQ(0x3, gSoundInputSettings.switches);
  EXPECT_EQ(1, gSoundInputSettings.inputChoice);

  // Cancel after changes (the advanced numbers too, saved by their own OK) keeps the level and
  // switches as they were.
  const Step cancel[] = {
      {"Audio Device Set-up", 10, "5", 0, nullptr, 3},
      {"Audio Device Set-up", 0, nullptr, 0, nullptr, kCancel},
  };
  ASSERT_TRUE(PlaySteps(cancel, 2)) << "stopped at step " << gStepAt;
  EXPECT_EQ(kMaxInputLevel, gSoundInputSettings.inputLevel);
  EXPECT_EQ(0x3, gSoundInputSettings.switches);
  gSoundInputSettings = SoundInputSettings();
  ASSERT_TRUE(LoadSoundInputSettings());
  EXPECT_EQ(kMaxInputLevel, gSoundInputSettings.inputLevel);
  QuitApplication(0);
}

// A level out of 0..100, or a text that is no number, is refused: one alert names the range,
// the level keeps the focus, the set-up stays open and the level kept is the one before. Both
// ends of the range are taken.
TEST_F(AppTest, AudioSetupRefusesALevelOutOfRangeWithTheRange) {
  StartUpApplication(40);
  constexpr int16_t kLevelField = 10;
  for (const char* typed : {"0", "100", "42"}) {
    SCOPED_TRACE(typed);
    const Step ok[] = {{"Audio Device Set-up", kLevelField, typed, 0, nullptr, kOk}};
    ASSERT_TRUE(PlaySteps(ok, 1));
    EXPECT_EQ(std::atoi(typed), gSoundInputSettings.inputLevel);
  }
  for (const char* typed : {"-1", "101", "loud", ""}) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    classic_dialog_test::Refusal refusal;
    {
      classic_dialog_test::WhenDialogUp up(classic_dialog_test::RefusalSteps(kLevelField, typed, &refusal));
      ui_test::ModalGuard guard;
      OpenFromOptionsMenu();
      EXPECT_TRUE(up.ran());
    }
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find("out of range")) << refusal.said;
    EXPECT_NE(std::string::npos, refusal.said.find("from 0 to 100")) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the level keeps the focus";
    EXPECT_EQ(42, gSoundInputSettings.inputLevel);
    ASSERT_TRUE(LoadSoundInputSettings());
    EXPECT_EQ(42, gSoundInputSettings.inputLevel) << "the level kept in the preferences";
  }
  QuitApplication(0);
}

// The buffer pop-up offers the sizes the output device takes: the program's list within the
// device's frame range (the null device: 32 to 4096 frames), with the size the engine runs at
// chosen. No size the device would refuse is offered.
TEST_F(AppTest, AudioSetupOffersTheBufferSizesTheDeviceTakes) {
  zarin_test::ScopedEnv nullChosen("ZARIN_AUDIO_DEVICE", "Null Output");
  StartUpApplication(40);
  std::vector<std::string> sizes;
  int32_t chosen = 0;
  {
    classic_dialog_test::WhenDialogUp up([&](DialogRef) {
      sizes = classic_dialog_test::PopUpItems(18);
      chosen = GetDialogControlValue(18);
      classic_dialog_test::PostEscape();
    });
    ui_test::ModalGuard guard;
    OpenFromOptionsMenu();
    EXPECT_TRUE(up.ran());
  }
  EXPECT_EQ((std::vector<std::string>{"32", "64", "128", "256", "512", "1024", "2048", "4096"}), sizes);
  ASSERT_GE(chosen, 1);
  ASSERT_LE(size_t(chosen), sizes.size());
  EXPECT_EQ(std::to_string(gAudioBufferFrames.load()), sizes[size_t(chosen - 1)]);
  QuitApplication(0);
}

// The start-up runs the set-up only when the driver found no input device (or no output device
// is ready), and the set-up then says once, before it opens, what was wrong and that the
// settings want checking; opened again from the menu it says nothing more. When nobody could answer (no screen anyone
// sees) the trouble is said on stderr and nothing waits. The null device is named as the
// default device here, so that no JACK server or sound card of the machine changes a case.
TEST_F(AppTest, TheStartUpRunsTheSetUpOnlyWhenTheDeviceCannotBeOpened) {
  zarin_test::ScopedEnv nullChosen("ZARIN_AUDIO_DEVICE", "Null Output");
  StartUpApplication(40);
  const Step cancel[] = {{"Audio Device Set-up", 0, nullptr, 0, nullptr, kCancel}};
  static bool canAsk = true;
  auto atStartup = [] { RunAudioSetupAtStartup(canAsk); };
  struct Case {
    int16_t driverOpen;
    bool canAsk;
    bool runs;
    bool saidOnConsole;
  } const cases[] = {{0, true, false, false},
                     {kNoInputDeviceFound, true, true, false},
                     {kNoInputDeviceFound, false, false, true}};
  for (const Case& c : cases) {
    gAudioStateWord = 0;
    gLastAudioDriverOpen = c.driverOpen;
    canAsk = c.canAsk;
    const int32_t alerts = CountAlertsShown();
    if (c.runs) ui_test::PostKey(kVK_Return, kReturnCharCode);  // answers the notice
    testing::internal::CaptureStderr();
    const bool played = PlaySteps(cancel, 1, atStartup);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.runs, played) << c.driverOpen << " " << c.canAsk;
    EXPECT_EQ(c.runs ? alerts + 1 : alerts, CountAlertsShown()) << "the notice, once, only with the trouble";
    if (c.runs) {
      EXPECT_EQ("The audio driver found no input device. Check the audio device settings.",
                ui_test::FromPString(GetParamText(0)));
    }
    EXPECT_EQ(c.runs || c.saidOnConsole, (gAudioStateWord & kAudioNoticeShown) != 0);
    EXPECT_EQ(c.saidOnConsole, said.find("check the audio device settings") != std::string::npos) << said;
    if (c.saidOnConsole) {
      EXPECT_NE(std::string::npos, said.find("no input device")) << said;
    }
  }
  const int32_t alerts = CountAlertsShown();
  ASSERT_TRUE(PlaySteps(cancel, 1));
  EXPECT_EQ(alerts, CountAlertsShown()) << "the notice came twice";
  gLastAudioDriverOpen = 0;
  QuitApplication(0);
}

}  // namespace
}  // namespace app_test
