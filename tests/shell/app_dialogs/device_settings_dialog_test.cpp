// The host driver's device settings dialog (569) on the built-in null device: it lists the
// device's buffer sizes with their latencies, its sources and channels; OK stores what was
// chosen and typed (a size below 64 frames as 128) and writes the settings to the preferences,
// and refuses a typed number out of its range with the range; Cancel gives input back as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "application/settings/advanced_audio_dialog.h"
#include "application/settings/audio_device_settings.h"
#include "application/settings/audio_health.h"
#include "application/settings/device_settings_dialog.h"
#include "audio/devices/coreaudio_io.h"
#include "platform/events/carbon_events.h"
#include "platform/memory/byte_order.h"
#include "tests/platform/windows/windows_test_support.h"
#include "song/prefs/startup_settings.h"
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

// Fixture that runs the dialogs against a fresh preferences file in a temporary folder, with the
// null device as the only input and output; SetUp saves the audio globals and the two resource
// file refs, and TearDown puts them back.
class DeviceSettingsDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The refs are saved so that TearDown can close the files opened here and hand the previous
    // ones back to the other tests.
    savedApp_ = gAppResFile, savedPrefs_ = gPrefsResFile;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &gAppResFile));
    FSSpec file;
    PathToSpec(folder_.File("Preferences"), &file);
    // The file is new in a new folder, so the create has nothing to overwrite; the open asks for
    // read-write access because OK writes the settings into it.
    FSpCreateResFile(&file, kAppCreator, kPrefsFileType, -1);
    gPrefsResFile = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_NE(-1, gPrefsResFile);
    // The dialogs load their resources from the application file; ListName switches to the
    // preferences file only while it reads and then switches back.
    UseAppResFile();
    savedDevices_ = gCoreAudioDevices;
    savedSettings_ = gCoreAudioSettings;
    savedFrames_ = gAudioBufferFrames.load();
    AudioDeviceID null = GetNullAudioDevice();
    // With one device in each list, the output pop-up holds a single entry, which is what the OK
    // test expects.
    gCoreAudioDevices.inputList = gCoreAudioDevices.outputList = {null};
    gCoreAudioDevices.inputDevice = gCoreAudioDevices.outputDevice = null;
    // Input starts switched on, so the Cancel test can see item 9 switch it off and Cancel switch
    // it back on.
    gCoreAudioDevices.inputOff = 0;
    CopyCStringToPascal(kNullDeviceName, gCoreAudioDevices.inputName);
    // Settings start from their defaults, with the output named as the null device; the tests
    // later pass this name to LoadAudioDeviceSettings and RunAdvancedAudioDialog.
    gCoreAudioSettings = CoreAudioSettings();
    CopyCStringToPascal(kNullDeviceName, gCoreAudioSettings.outputName);
    // Starting at 1024 frames lets the tests tell a stored size (128) from an unchanged one
    // (1024).
    gAudioBufferFrames.store(1024);
  }
  void TearDown() override {
    gCoreAudioDevices = savedDevices_;
    gCoreAudioSettings = savedSettings_;
    gAudioBufferFrames.store(savedFrames_);
    // The engine error is cleared so that a value left by one test does not carry into the next.
    gEngineError.store(0);
    // Both files opened in SetUp are closed before the saved refs are restored; the restored refs
    // were never closed here.
    CloseResFile(gPrefsResFile);
    CloseResFile(gAppResFile);
    gAppResFile = savedApp_, gPrefsResFile = savedPrefs_;
    DialogTest::TearDown();
  }
  // Queues the steps to run one at a time while the modal dialog is up, then runs it. The result
  // is 1 when the dialog ends with OK and 0 when it is cancelled or a refusal keeps the values. It
  // also checks that every step ran and that the request is marked done.
  int32_t Run(std::vector<WhenDialogUp::Step> input) {
    WhenDialogUp up(std::move(input));
    ui_test::ModalGuard guard;
    DeviceSettingsRequest request;
    int32_t ok = RunCoreAudioSettingsDialog(&request);
    EXPECT_TRUE(up.ran());
    EXPECT_EQ(1, request.done);
    return ok;
  }
  // Chooses item k of the dialog's pop-up item: a press on it and a release on the item.
  static void ChoosePopUpItem(DialogRef d, int16_t item, int16_t k) {
    ControlRef control = GetCurrentDialogControl(item);
    MenuRef menu = GetControlPopupMenuHandle(control);
    Rect r = ItemRect(d, item);
    // The control's top-left corner in global coordinates, where the pop-up menu is placed.
    Point top = ui_test::Global(GetDialogWindow(d), Point{r.top, r.left});
    Rect bounds, current;
    GetMenuBoundsAt(menu, top, &bounds);
    // The item currently shown; a control value of 0 is raised to 1, so the first item serves as
    // the reference.
    GetMenuItemBoundsAt(menu, top, MenuItemIndex(std::max<SInt32>(1, GetControlValue(control))), &current);
    // The menu opens with the current item over the control, so the menu's top lies above the
    // control by the current item's offset. For example, a current item 40 pixels below the menu's
    // top, on a control at 200, puts the menu's top at 160.
    Point menuTop{SInt16(top.v - (current.top - bounds.top)), top.h};
    Rect chosen;
    GetMenuItemBoundsAt(menu, menuTop, MenuItemIndex(k), &chosen);
    // The press lands on the control's centre and the release on the centre of item k, which
    // selects k the way a drag through the menu does.
    windows_test::PostClickPath({ui_test::Global(GetDialogWindow(d), ui_test::Center(r)),
                            Point{SInt16((chosen.top + chosen.bottom) / 2), SInt16((chosen.left + chosen.right) / 2)}});
  }
  // Reads name n of a channel-name list from the preferences file. The result is "(none)" when the
  // resource is missing or UserChannelName finds no name. The application file is made current
  // again before returning.
  static std::string ListName(ResType type, int16_t id, int32_t n) {
    UsePrefsResFile();
    Handle list = Get1Resource(type, id);
    Str255 name = {0};
    bool found = list && UserChannelName(list, n, name);
    if (list) ReleaseResource(list);
    UseAppResFile();
    return found ? ui_test::FromPString(name) : "(none)";
  }
  zarin_test::TempFolder folder_;
  int16_t savedApp_ = -1, savedPrefs_ = -1;
  CoreAudioDevices savedDevices_;
  CoreAudioSettings savedSettings_;
  int32_t savedFrames_ = 0;
};

TEST_F(DeviceSettingsDialog, OkStoresTheChoicesAndSavesThem) {
  std::vector<std::string> sizes, sources, clocks, outputs;
  // The beep count is reset so that the test can show OK is taken without a beep.
  ResetSysBeepCountForTesting();
  int32_t ok = Run({[&](DialogRef d) {
    // The pop-ups are read before anything changes: 6 holds the buffer sizes, 7 the sources, 3 the
    // clocks and 8 the outputs.
    sizes = PopUpItems(6), sources = PopUpItems(7), clocks = PopUpItems(3), outputs = PopUpItems(8);
    // Value 1 is the first size in the list, 32 frames.
    SetControlValue(GetCurrentDialogControl(6), 1);  // 32 frames
    // Item 11 is the field stored as skipFrames and item 13 the field stored as stopDelay, as the
    // checks below show.
    TypeInto(d, 11, "20000");
  },
                    [](DialogRef d) { TypeInto(d, 13, "12"); }, [](DialogRef) { PostReturn(); }});
  EXPECT_EQ(1, ok);
  // Sizes double from 32 to 4096: 32, 64, 128, 256, 512, 1024, 2048 and 4096 make eight.
  ASSERT_EQ(8u, sizes.size()) << "32 to 4096 frames: every size of the list";
  // The latencies fit a rate of 44100 Hz: 32 / 44100 s is 0.7 ms, and 1024 (index 5) / 44100 s is
  // 23.2 ms.
  EXPECT_EQ("32  -  0.7 MS", sizes[0]);
  EXPECT_EQ("1024  - 23.2 MS", sizes[5]);
  EXPECT_EQ((std::vector<std::string>{"Silence", "Loopback"}), sources);
  EXPECT_EQ((std::vector<std::string>{"Internal Clock"}), clocks);
  EXPECT_EQ((std::vector<std::string>{kNullDeviceName}), outputs);
  EXPECT_EQ(128, gAudioBufferFrames.load()) << "32 frames are stored as 128";
  EXPECT_EQ(128u, gCoreAudioSettings.bufferFrames);
  EXPECT_EQ(20000, gCoreAudioSettings.skipFrames);
  EXPECT_EQ(12, gCoreAudioSettings.stopDelay);
  EXPECT_EQ(0u, GetSysBeepCount());
  UsePrefsResFile();
  // The settings are read back from the preferences file itself, not from the globals, to prove
  // the write happened.
  Handle saved = Get1Resource(kSettingsResType, kCoreAudioSettingsResId);
  ASSERT_TRUE(saved) << "the settings are written to the preferences";
  CoreAudioSettings read;
  ASSERT_TRUE(ReadCoreAudioSettingsImage(reinterpret_cast<const uint8_t*>(*saved), int32_t(GetHandleSize(saved)), &read));
  EXPECT_EQ(128u, read.bufferFrames);
  UseAppResFile();
}

// A number typed out of its field's range, or a text that is no number, is refused: one alert
// names the range, the field keeps the focus, the dialog stays open and nothing is stored. A
// number at either end of the range is taken.
TEST_F(DeviceSettingsDialog, OkRefusesANumberOutOfItsRangeWithTheRange) {
  // Item 22 writes the audio mode, as the check at the end shows, so the mode is saved here and
  // restored after the cases.
  const int32_t mode = GetAudioMode();
  struct Case {
    int16_t item;
    const char* typed;
    const char* range;
  } refused[] = {{11, "-1", "from 0 to 100000"}, {11, "100001", "from 0 to 100000"},
                 {11, "many", "from 0 to 100000"}, {13, "-5", "from 0 to 60"},
                 {13, "61", "from 0 to 60"},       {13, "", "from 0 to 60"},
                 {22, "0", "from 1 to 5"},         {22, "6", "from 1 to 5"},
                 {22, "x", "from 1 to 5"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " typed \"" + c.typed + "\"");
    // Marker values reset for every case; if a refused entry were stored, one of them would
    // change.
    gCoreAudioSettings.skipFrames = 7;
    gCoreAudioSettings.stopDelay = 3;
    ResetSysBeepCountForTesting();
    Refusal refusal;
    EXPECT_EQ(0, Run(RefusalSteps(c.item, c.typed, &refusal)));
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find("out of range")) << refusal.said;
    EXPECT_NE(std::string::npos, refusal.said.find(c.range)) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the field keeps the focus";
    EXPECT_EQ(7, gCoreAudioSettings.skipFrames);
    EXPECT_EQ(3, gCoreAudioSettings.stopDelay);
    EXPECT_EQ(mode, GetAudioMode());
    // A refusal is told by an alert, not by a beep.
    EXPECT_EQ(0u, GetSysBeepCount());
  }
  struct Taken {
    int16_t item;
    const char* typed;
    int32_t value;
  } taken[] = {{11, "0", 0}, {11, "100000", 100000}, {13, "0", 0}, {13, "60", 60}, {22, "5", 5}, {22, "1", 1}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(std::string("item ") + std::to_string(t.item) + " typed " + t.typed);
    gCoreAudioSettings.skipFrames = 7;
    gCoreAudioSettings.stopDelay = 3;
    EXPECT_EQ(1, Run({[t](DialogRef d) { TypeInto(d, t.item, t.typed); }, [](DialogRef) { PostReturn(); }}));
    // Picks the global that the typed item writes.
    const int32_t stored = t.item == 11 ? gCoreAudioSettings.skipFrames
                           : t.item == 13 ? gCoreAudioSettings.stopDelay
                                          : GetAudioMode();
    EXPECT_EQ(t.value, stored);
  }
  SetAudioMode(mode);
}

// The device's advanced numbers (the audio set-up's nested dialog 152) the same way: a number
// out of its range, or no number, is refused with the range, the field keeping the focus and
// the record unchanged; a number at either end is taken.
TEST_F(DeviceSettingsDialog, TheAdvancedNumbersRefuseANumberOutOfItsRange) {
  // Each advanced field starts at 5, a value inside every range shown, so a changed byte can come
  // only from the typed field.
  auto startRecord = [] {
    AudioDeviceRecord r;
    for (const AdvancedAudioField& f : kAdvancedAudioFields) SetAdvancedAudioValue(&r, f, 5);
    return r;
  };
  struct Case {
    int16_t item;
    const char* typed;
    const char* range;
  } refused[] = {{3, "-1", "from 0 to 100000"},   {3, "100001", "from 0 to 100000"}, {4, "many", "from 0 to 100000"},
                 {13, "65536", "from 0 to 65535"}, {14, "-2", "from 0 to 65535"},    {14, "", "from 0 to 65535"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " typed \"" + c.typed + "\"");
    AudioDeviceRecord record = startRecord();
    Refusal refusal;
    bool ok = true;
    {
      WhenDialogUp up(RefusalSteps(c.item, c.typed, &refusal));
      ui_test::ModalGuard guard;
      ok = RunAdvancedAudioDialog(&record, gCoreAudioSettings.outputName, 1024, 44100.0f);
      EXPECT_TRUE(up.ran());
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(1, refusal.alerts);
    EXPECT_NE(std::string::npos, refusal.said.find(c.range)) << refusal.said;
    EXPECT_TRUE(refusal.refocused) << "the field keeps the focus";
    // The whole record is compared byte by byte, so a refused field cannot have changed any byte
    // of it.
    EXPECT_EQ(0, std::memcmp(startRecord().bytes, record.bytes, sizeof record.bytes)) << "the record changed";
  }
  struct Taken {
    int16_t item;
    const char* typed;
    int32_t value;
  } taken[] = {{3, "100000", 100000}, {4, "0", 0}, {13, "65535", 65535}, {14, "0", 0}};
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.typed);
    AudioDeviceRecord record = startRecord();
    {
      WhenDialogUp up({[t](DialogRef d) { TypeInto(d, t.item, t.typed); }, [](DialogRef) { PostReturn(); }});
      ui_test::ModalGuard guard;
      EXPECT_TRUE(RunAdvancedAudioDialog(&record, gCoreAudioSettings.outputName, 1024, 44100.0f));
    }
    // Only the typed field holds its new value; every other field stays at 5.
    for (const AdvancedAudioField& f : kAdvancedAudioFields)
      EXPECT_EQ(f.item == t.item ? t.value : 5, GetAdvancedAudioValue(record, f)) << "item " << f.item;
  }
}

TEST_F(DeviceSettingsDialog, CancelGivesInputBackAfterItWasSwitchedOff) {
  bool offInside = false;
  // Item 9 switches input off; the second step looks at the globals while the dialog is still up;
  // Escape then cancels.
  int32_t ok = Run({[](DialogRef d) { ClickItem(d, 9); },
                    [&](DialogRef) { offInside = gCoreAudioDevices.inputOff && gCoreAudioDevices.inputDevice == kAudioDeviceUnknown; },
                    [](DialogRef) { PostEscape(); }});
  EXPECT_EQ(0, ok);
  EXPECT_TRUE(offInside) << "input off forgets the input device at once";
  EXPECT_EQ(0, gCoreAudioDevices.inputOff);
  EXPECT_EQ(GetNullAudioDevice(), gCoreAudioDevices.inputDevice) << "Cancel selects it again";
  // Cancel also leaves the buffer size as it was.
  EXPECT_EQ(1024, gAudioBufferFrames.load());
}

// Channel Names… keeps the names in the preferences under ids that the device's record holds,
// takes them in use at once (the input channel pop-ups show them) and keeps them when the
// device settings are then cancelled; a second edit writes over the same lists.
TEST_F(DeviceSettingsDialog, ChannelNamesAreKeptInThePreferencesAndNameTheChannels) {
  std::vector<std::string> labels, channels;
  // Item 12 opens Channel Names; the later steps run in that nested dialog until its Return, and
  // the last step runs back in the device settings.
  int32_t ok = Run({[](DialogRef d) { ClickItem(d, 12); },
                    [&](DialogRef d) {
                      // Pop-up 3 lists the channels, inputs first and then the outputs; item 4 is
                      // the name field of the chosen channel.
                      labels = PopUpItems(3);
                      TypeInto(d, 4, "Left Mic");
                    },
                    [](DialogRef d) { ChoosePopUpItem(d, 3, 3); },
                    [](DialogRef d) { TypeInto(d, 4, "Mains"); }, [](DialogRef) { PostReturn(); },
                    [&](DialogRef) {
                      // Read after Channel Names has closed: the device settings' input pop-up
                      // already shows the new name, and the device settings are then cancelled.
                      channels = PopUpItems(4);
                      PostEscape();
                    }});
  EXPECT_EQ(0, ok);
  EXPECT_EQ((std::vector<std::string>{"Input 1", "Input 2", "Output 1"}), labels);
  ASSERT_FALSE(channels.empty());
  EXPECT_EQ("Left Mic", channels[0]) << "the first input's new name";
  AudioDeviceRecord record;
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &record, 1024, 44100.0f);
  // The record holds the ids of the two lists as big-endian 16-bit values at fixed offsets; 0
  // means no list.
  const int16_t inputId = ReadI16BE(record.bytes + kAdpInputNamesId);
  const int16_t outputId = ReadI16BE(record.bytes + kAdpOutputNamesId);
  ASSERT_NE(0, inputId);
  ASSERT_NE(0, outputId);
  EXPECT_EQ("Left Mic", ListName(FourCC("aIsN"), inputId, 0));
  // Only the first input was renamed, but the list still holds a name for the second.
  EXPECT_NE("(none)", ListName(FourCC("aIsN"), inputId, 1)) << "the second input keeps the device's name";
  EXPECT_EQ("Mains", ListName(FourCC("aOsN"), outputId, 0));
  Str255 name;
  GetInputPairName(0, 0, name);
  EXPECT_EQ("Left Mic", ui_test::FromPString(name)) << "in use at once";

  // Two Returns: the first closes Channel Names and the second closes the device settings with OK.
  Run({[](DialogRef d) { ClickItem(d, 12); }, [](DialogRef d) { TypeInto(d, 4, "Vocal"); },
       [](DialogRef) { PostReturn(); }, [](DialogRef) { PostReturn(); }});
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &record, 1024, 44100.0f);
  EXPECT_EQ(inputId, ReadI16BE(record.bytes + kAdpInputNamesId)) << "the same list again";
  EXPECT_EQ("Vocal", ListName(FourCC("aIsN"), inputId, 0));
  EXPECT_EQ("Mains", ListName(FourCC("aOsN"), outputId, 0));
  // The name handles built during the test are disposed of and cleared here, so they are not left
  // behind when TearDown restores the saved devices.
  DisposeHandle(gCoreAudioDevices.userInputNames);
  DisposeHandle(gCoreAudioDevices.userOutputNames);
  gCoreAudioDevices.userInputNames = gCoreAudioDevices.userOutputNames = Handle();
}

// The small-buffer warning shows the overload count, opens the device settings from its second
// button and is switched off for good by its box; quiet requests and large buffers show none.
TEST_F(DeviceSettingsDialog, TheSmallBufferWarningOffersTheSettingsUntilSwitchedOff) {
  const PrefsSettings kept = gPrefsSettings;
  // A setting of 0 leaves the warnings on; bit 0 set switches them off, as the check further down
  // shows.
  SetSetting(&gPrefsSettings, kSetAudioWarnings, 0);
  // 256 frames counts as small and 512 does not; the 9 overloads are the count the warning shows.
  gAudioBufferFrames.store(256);
  gAudioOverloads.store(9);
  AudioHealthRequest request;
  std::string count;
  int32_t shown = 0;
  {
    // The steps read the count from parameter text 0, click item 4 to open the device settings,
    // and cancel those with Escape.
    WhenDialogUp up({[&](DialogRef) { count = ui_test::FromPString(GetParamText(0)); }, [](DialogRef d) { ClickItem(d, 4); },
                     [](DialogRef) { PostEscape(); }});
    ui_test::ModalGuard guard;
    shown = CheckAudioDeviceHealth(&request);
    EXPECT_TRUE(up.ran()) << "the device settings came up";
  }
  // The check returns the item that closed the warning, here 4.
  EXPECT_EQ(4, shown);
  EXPECT_EQ("9", count);
  // Showing the warning starts the overload count again from 0.
  EXPECT_EQ(0u, gAudioOverloads.load());

  request.quiet = 1;
  EXPECT_EQ(0, CheckAudioDeviceHealth(&request));
  request.quiet = 0;
  gAudioBufferFrames.store(512);
  EXPECT_EQ(0, CheckAudioDeviceHealth(&request)) << "512 frames are not small";
  gAudioBufferFrames.store(128);
  {
    // Item 5 is the box that switches the warning off; item 1 closes the warning, so the check
    // returns 1.
    WhenDialogUp up({[](DialogRef d) { ClickItem(d, 5); }, [](DialogRef d) { ClickItem(d, 1); }});
    ui_test::ModalGuard guard;
    shown = CheckAudioDeviceHealth(&request);
  }
  EXPECT_EQ(1, shown);
  EXPECT_EQ(1u, GetSetting(&gPrefsSettings, kSetAudioWarnings) & 1);
  EXPECT_EQ(0, CheckAudioDeviceHealth(&request)) << "switched off";
  gPrefsSettings = kept;
}

// A stop after overloads: the glitch command, and only when the overloads suspended the audio
// the health check (here with the warning switched off, so that nothing is shown), which starts
// the count again.
TEST_F(DeviceSettingsDialog, AStopAfterOverloadsChecksTheDeviceOnlyAfterTrouble) {
  const PrefsSettings kept = gPrefsSettings;
  AudioDriverOps* savedDevices = gOutputDevices;
  // A driver table carrying the host driver's id stands in as the output driver, so the check
  // treats the host driver as current.
  AudioDriverOps host;
  host.driverId = kDriverIdCoreAudio;
  gOutputDevices = &host;
  // Warnings are switched off, so the health check shows nothing and the test needs no dialog
  // steps.
  SetSetting(&gPrefsSettings, kSetAudioWarnings, 1);
  gAudioOverloads.store(7);
  gAudioOverloadTrouble.store(false);
  CheckAudioAfterStop();
  EXPECT_EQ(7u, gAudioOverloads.load()) << "no trouble: the count goes on";
  gAudioOverloadTrouble.store(true);
  CheckAudioAfterStop();
  EXPECT_EQ(0u, gAudioOverloads.load());
  EXPECT_FALSE(gAudioOverloadTrouble.load()) << "taken";
  // With no output driver the check does nothing, even with trouble marked.
  gOutputDevices = nullptr;
  gAudioOverloads.store(7);
  gAudioOverloadTrouble.store(true);
  CheckAudioAfterStop();
  EXPECT_EQ(7u, gAudioOverloads.load()) << "another driver: nothing";
  gAudioOverloads.store(0);
  gAudioOverloadTrouble.store(false);
  gOutputDevices = savedDevices;
  gPrefsSettings = kept;
  // Events that were posted but not read are flushed, so none reaches a later test.
  FlushEventQueue(GetMainEventQueue());
}

TEST_F(DeviceSettingsDialog, TheGlitchCommandFollowsSixOverloadsUnlessKeptQuiet) {
  const PrefsSettings kept = gPrefsSettings;
  const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
  // Drains every pending command event and returns the id of the last one, or 0 when none was
  // posted.
  auto posted = [&command]() {
    UInt32 id = 0;
    EventRef event = nullptr;
    while (ReceiveNextEvent(1, &command, kEventDurationNoWait, true, &event) == noErr) {
      HICommand hi;
      if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof hi, nullptr, &hi) == noErr)
        id = hi.commandID;
      ReleaseEvent(event);
    }
    return id;
  };
  // Clears any command left from earlier, so each case sees only its own post.
  posted();
  const struct {
    uint32_t overloads;
    uint8_t quietA, quietB;
    bool expected;
  } cases[] = {{5, 0, 0, false}, {6, 0, 0, true}, {40, 1, 0, false}, {40, 0, 1, false}};
  for (const auto& c : cases) {
    SetSetting(&gPrefsSettings, kSetGlitchQuietA, c.quietA);
    SetSetting(&gPrefsSettings, kSetGlitchQuietB, c.quietB);
    gAudioOverloads.store(c.overloads);
    PostGlitchCommand();
    EXPECT_EQ(c.expected ? FourCC("GltD") : 0u, posted()) << c.overloads << " " << int(c.quietA) << int(c.quietB);
  }
  gAudioOverloads.store(0);
  gPrefsSettings = kept;
}

}  // namespace
