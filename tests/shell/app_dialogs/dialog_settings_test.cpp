// The settings of the Preferences and chase dialogs survive a quit and a restart, and values
// read from a file are held inside the ranges the dialogs allow.
#include <cstring>
#include <string>

#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_chase.h"
#include "sequencer/transport/time_code_follow.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "application/settings/chase_dialog.h"
#include "application/settings/click_settings_dialog.h"
#include "sequencer/clock/click_settings.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "application/settings/preference_settings.h"
#include "application/settings/preferences_dialog.h"
#include "song/prefs/window_layout.h"
#include "toolkit/drawing/text_drawing.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

// The click dialog's fields into the settings: a channel field below 1 is channel 1; the
// output is the one the fields hold (the dialog opens on the settings' own); the option box
// sets or clears bit 0x200 alone, the click's other flags kept.
TEST(ClickSettingsFields, ChannelsAreHeldAndTheOutputAndOptionAreTheFields) {
  struct Case {
    int32_t barChannel, beatChannel, outputKind, outputId, option;
    uint8_t wantBarStatus, wantBeatStatus;
    uint16_t wantFlags;
  } const cases[] = {
      {0, 16, 5, 0, 0, 0x90, 0x9F, 0x0500},
      {-3, 1, 18, 2, 1, 0x90, 0x90, 0x0700},
      {10, 17, 20, 254, 1, 0x99, 0x9F, 0x0700},
  };
  for (const Case& c : cases) {
    ClickSettings s;
    s.deviceKind = 5;
    s.deviceId = 0;
    s.flags = 0x0500;  // on, through QuickTime Music
    ClickFieldValues v;
    ClickFieldsFromSettings(s, &v);
    EXPECT_EQ(5, v.outputKind) << "the dialog opens on the settings' output";
    EXPECT_EQ(0, v.option);
    v.channel[0] = c.barChannel;
    v.channel[1] = c.beatChannel;
    v.outputKind = c.outputKind;
    v.outputId = c.outputId;
    v.option = c.option;
    ClickSettingsFromFields(v, &s);
    EXPECT_EQ(c.wantBarStatus, s.bar.status) << c.barChannel;
    EXPECT_EQ(c.wantBeatStatus, s.beat.status) << c.beatChannel;
    EXPECT_EQ(c.outputKind, s.deviceKind);
    EXPECT_EQ(c.outputId, s.deviceId);
    EXPECT_EQ(c.wantFlags, s.flags) << c.option;
    ClickFieldValues back;
    ClickFieldsFromSettings(s, &back);
    EXPECT_EQ(c.option, back.option) << "the box shows the bit again";
    EXPECT_EQ(c.outputKind == 20 && c.outputId == 254, IsClickPluginOutput(s.deviceKind, s.deviceId));
  }
}

// The output view beside the click's pop-up names the instrument slot that plays through the
// click plug-in's device; nothing for another output.
TEST(ClickSettingsFields, TheOutputViewNamesTheSlotThatPlaysThroughTheClickPlugin) {
  struct Case {
    uint8_t kind, port, partMask;  // instrument 1's first part
    const char* slotName;
    int32_t outputKind, outputId;
    const char* shown;
  } const cases[] = {
      {kDeviceKindPlugin, 254, 0x01, "Metronome", kDeviceKindPlugin, 254, "Metronome"},
      {kDeviceKindPlugin, 12, 0x01, "Metronome", kDeviceKindPlugin, 254, ""},  // another device: no slot
      {kDeviceKindPlugin, 254, 0x00, "Metronome", kDeviceKindPlugin, 254, ""},  // the part is not in use
      {kDeviceKindPlugin, 254, 0x01, "Metronome", kDeviceKindMidiPort, 2, ""},  // not the click plug-in
      {kDeviceKindPlugin, 254, 0x01, "", kDeviceKindPlugin, 254, ""},  // an unnamed slot: the device's name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slotName);
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
    uint8_t* record = GetInstrumentRecord(1);
    InstrumentView v(record);
    v.SetPartMask(c.partMask);
    v.SetDeviceKind(0, c.kind);
    v.SetPort(0, c.port);
    record[kInstName] = uint8_t(std::strlen(c.slotName));
    std::memcpy(record + kInstName + 1, c.slotName, record[kInstName]);
    Str255 name;
    GetClickOutputName(c.outputKind, c.outputId, name);
    EXPECT_EQ(c.shown, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    DisposeInstrumentTable();
  }
}

void ExpectSameValues(const PreferenceValues& a, const PreferenceValues& b) {
  EXPECT_EQ(a.eventBufferBytes, b.eventBufferBytes);
  EXPECT_EQ(a.inputBufferBytes, b.inputBufferBytes);
  EXPECT_EQ(a.bufferCount, b.bufferCount);
  EXPECT_EQ(a.outputBufferBytes, b.outputBufferBytes);
  EXPECT_EQ(a.eventsPerPass, b.eventsPerPass);
  EXPECT_EQ(a.undoEventLimit, b.undoEventLimit);
  EXPECT_EQ(a.refreshPeriod, b.refreshPeriod);
  EXPECT_EQ(a.windowOptions, b.windowOptions);
  EXPECT_EQ(a.displayOption, b.displayOption);
  EXPECT_EQ(a.transportOption, b.transportOption);
  EXPECT_EQ(a.startupOptions, b.startupOptions);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.colours[i], b.colours[i]) << "colour " << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.thirdColour[i], b.thirdColour[i]) << "component " << i;
}

TEST_F(AppTest, DialogSettingsSurviveQuitAndRestart) {
  StartUpApplication(40);
  PreferenceValues& v = gPreferenceValues;
  v.eventBufferBytes = 512 * 1024;
  v.inputBufferBytes = 100 * 1024;
  v.bufferCount = 3;
  v.outputBufferBytes = 200 * 1024;
  v.eventsPerPass = 1500;
  v.undoEventLimit = 777;
  v.refreshPeriod = 222000;
  gDrawPrefs = 0x9400;  // the drawing code's own word, classic text among its bits
  v.windowOptions = 0x6000;
  v.displayOption = 1;
  v.transportOption = 1;
  v.startupOptions = 3;
  v.colours[0] = RGBColor{0x1234, 0x5678, 0x9ABC};
  v.colours[1] = RGBColor{0, 0xFFFF, 0x8000};
  v.thirdColour[0] = 1, v.thirdColour[1] = 2, v.thirdColour[2] = 3;
  const PreferenceValues saved = v;
  gChaseFilter = 0x8412;
  gChaseSettings = ChaseSettings{12, 30, 4};
  gMidiPrefs = uint16_t(gMidiPrefs ^ 0x0080);
  const uint16_t midi = gMidiPrefs;
  gTimeCodeRateWarning = 0;  // the Clock Source page's box off
  gWindowLayout.trackOverview = TrackOverviewSettings{2, kOverviewStripFrame};
  QuitApplication(0);
  gDrawPrefs = 0;
  gTimeCodeRateWarning = 1;
  gWindowLayout.trackOverview = TrackOverviewSettings();

  gPreferenceValues = PreferenceValues{};
  gChaseFilter = kChaseFilterDefault;
  gChaseSettings = ChaseSettings{};
  gMidiPrefs = uint16_t(midi ^ 0x0080);
  StartUpApplication(40);
  ExpectSameValues(gPreferenceValues, saved);
  EXPECT_EQ(gDrawPrefs, 0x9400);
  EXPECT_EQ(gChaseFilter, 0x8412);
  EXPECT_EQ(gChaseSettings.rangeBars, 12);
  EXPECT_EQ(gChaseSettings.pauseTicks, 30);
  EXPECT_EQ(gChaseSettings.burstCount, 4);
  EXPECT_EQ(gMidiPrefs & 0x00FE, midi & 0x00FE);
  EXPECT_EQ(gTimeCodeRateWarning & 1, 0) << "the frame-rate warning stays off";
  EXPECT_EQ(gWindowLayout.trackOverview.snapMode, 2) << "the overview's snap mode is kept";
  EXPECT_EQ(gWindowLayout.trackOverview.stripOptions, kOverviewStripFrame);
  QuitApplication(0);
  gTimeCodeRateWarning = 1;
  gWindowLayout.trackOverview = TrackOverviewSettings();
  gDrawPrefs = 0;
}

TEST(DialogSettingsRecord, ValuesFromAFileStayInsideTheDialogsRanges) {
  InstallDialogSettingsHooks();
  PrefsSettings s;
  SetDefaultSettings(&s);
  SetSetting(&s, kSetEventBufferBytes, 0xFFFFFFFF);
  SetSetting(&s, kSetBufferA, 1);
  SetSetting(&s, kSetCount, 99);
  SetSetting(&s, kSetEventsPerPass, 5000);
  SetSetting(&s, kSetUndoEventLimit, 1000000);
  SetSetting(&s, kSetRefreshPeriod, 0);
  SetSetting(&s, kSetDisplayOption, 0xFF);
  SetSetting(&s, kSetChaseFilter, 0);
  const PreferenceValues before = gPreferenceValues;  // no colour marker: the colours stay
  ApplyDialogSettings(&s);
  EXPECT_EQ(gPreferenceValues.eventBufferBytes, 2048u * 1024);
  EXPECT_EQ(gPreferenceValues.inputBufferBytes, 4u * 1024);
  EXPECT_EQ(gPreferenceValues.bufferCount, 8u);
  EXPECT_EQ(gPreferenceValues.eventsPerPass, 2000u);
  EXPECT_EQ(gPreferenceValues.undoEventLimit, 100000u);
  EXPECT_EQ(gPreferenceValues.refreshPeriod, uint32_t(kDefaultRefreshPeriod));
  EXPECT_EQ(gPreferenceValues.displayOption, 1);
  EXPECT_EQ(gChaseFilter, kChaseFilterDefault);
  EXPECT_EQ(gPreferenceValues.colours[0], before.colours[0]);
  // What is captured reads back unchanged.
  PrefsSettings again;
  SetDefaultSettings(&again);
  CaptureDialogSettings(&again);
  const PreferenceValues taken = gPreferenceValues;
  gPreferenceValues = PreferenceValues{};
  ApplyDialogSettings(&again);
  ExpectSameValues(gPreferenceValues, taken);
}

}  // namespace
}  // namespace app_test
