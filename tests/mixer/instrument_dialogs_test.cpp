// The output choice list and the instrument dialogs run from their nibs on a table of three
// plug-in instruments and two aux busses: OK stores what was typed and chosen (out-of-range
// numbers held at the ends), Cancel changes nothing, and the new-instrument dialog creates
// instruments from its groups as one undo step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/param_text.h"
#include "platform/events/host_input.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "base/error_report_hooks.h"
#include "editing/sysex_text.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_templates.h"
#include "song/prefs/startup_settings.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "mixer/instrument_window/strip_clicks.h"
#include "mixer/instrument_window/strip_geometry.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_sizing.h"
#include "song_dialogs/instrument_destinations_dialog.h"
#include "song_dialogs/instrument_dialog.h"
#include "song_dialogs/instrument_link_dialog.h"
#include "song_dialogs/track_output_dialog.h"
#include "song_dialogs/new_instrument_dialog.h"
#include "song_dialogs/output_choices.h"
#include "platform/text/pascal_strings.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_layout.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_exchange.h"
#include "tests/mixer/mixer_menu_fixture.h"
#include "tests/shell/dialogs/dialog_test_support.h"
#include "tests/shell/dialogs/nib_dialog_script.h"

namespace {

using namespace nib_steps;

// Serves as the test driver's pair count, so the driver offers outputs 0 and 1 of kind 19.
int32_t TwoPairs() { return 2; }

// Two MIDI ports (the second absent, its name bracketed) and one output driver of kind 19
// with two output pairs.
class InstrumentDialogsTest : public MixerMenuTest {
 protected:
  // SetUp saves the port table, port count and output devices, which TearDown restores. It then
  // builds a two-entry big-endian port table: port value 501 with all 16 channels, and port value
  // 502 marked absent.
  void SetUp() override {
    MixerMenuTest::SetUp();
    setenv("ZARIN_HEADLESS", "1", 1);
    InitWindows();
    ui_test::ResetInput();
    ResetDialogState();
    gCurrentNibDialog = nullptr;
    savedPorts_ = gPortTable, savedPortCount_ = gPortCount, savedDevices_ = gOutputDevices;
    gPortTable = NewHandleClear(2 * kPortEntrySize);
    uint8_t* ports = reinterpret_cast<uint8_t*>(*gPortTable);
    WriteU16BE(ports, 501);
    WriteU16BE(ports + kPortEntryChannelMask, 0xFFFF);
    std::memcpy(ports + kPortEntryName, "\x05Synth", 6);
    WriteU16BE(ports + kPortEntrySize, 502);
    WriteU16BE(ports + kPortEntrySize + kPortEntryChannelMask, 0xFFFF);
    // The absent-state value in the second entry is what lets kChoicePresentPortsOnly list port 0
    // alone.
    WriteU16BE(ports + kPortEntrySize + 2, kPortStateAbsentValue);
    std::memcpy(ports + kPortEntrySize + kPortEntryName, "\x06[Gone]", 7);
    gPortCount = 2;
    driver_.driverId = kDeviceKindAudio;
    driver_.CountOutputPairs = TwoPairs;
    gOutputDevices = &driver_;
    // Resets the default and new-instrument devices to MIDI port 0 and the new-instrument settings
    // to 0x02, so each dialog opens from the same state.
    gDefaultInstrumentDevice[0] = kDeviceKindMidiPort, gDefaultInstrumentDevice[1] = 0;
    gNewInstrumentDevice[0] = kDeviceKindMidiPort, gNewInstrumentDevice[1] = 0;
    gNewInstrumentSettings = 0x02;
    gOutputChoiceKind = gOutputChoicePort = 0;
  }
  void TearDown() override {
    // Extras added by AddExtraOutputChoice and this test's port table are released before the
    // saved globals return.
    DisposeExtraOutputChoices();
    DisposeHandle(gPortTable);
    gPortTable = savedPorts_, gPortCount = savedPortCount_, gOutputDevices = savedDevices_;
    ui_test::ResetInput();
    MixerMenuTest::TearDown();
  }
  // Sets gOutputChoiceMask because GetOutputChoice reads the mask from there, then collects one
  // (kind, port) pair per choice index.
  static std::vector<std::pair<int, int>> Choices(uint8_t mask) {
    std::vector<std::pair<int, int>> list;
    gOutputChoiceMask = mask;
    for (int32_t i = 0; i < CountOutputChoices(mask); ++i) {
      Str255 name;
      uint8_t kind = 0, port = 0;
      GetOutputChoice(i, name, &kind, &port);
      list.emplace_back(kind, port);
    }
    return list;
  }
  static std::string Name(int32_t entry) { return Text(GetInstrumentRecord(entry) + kInstName); }
  // GetDialogText leaves the field's text in gStringBuffer, which the step copies into *out.
  static Step Field(int32_t id, std::string* out) {
    return [id, out](WindowRef w) {
      GetDialogText(w, id);
      *out = Text(gStringBuffer);
    };
  }
  // Runs the step only once control id reads non-zero, that is, after a pressed checkbox has taken
  // effect.
  static Step WhenOn(int32_t id, Step step) {
    return When([id](WindowRef w) { return GetDialogViewValue(w, id) != 0; }, step);
  }
  Handle savedPorts_;
  uint8_t savedPortCount_ = 0;
  AudioDriverOps* savedDevices_ = nullptr;
  AudioDriverOps driver_;
};

TEST_F(InstrumentDialogsTest, TheChoiceListFollowsTheMaskAndFindsEachPairAgain) {
  ASSERT_EQ(noErr, AddExtraOutputChoice(30, 3, ui_test::PStr("Extra")));
  using L = std::vector<std::pair<int, int>>;
  const struct {
    uint8_t mask;
    L list;
  } cases[] = {
      {kInstrumentOutputMask, {{18, 0}, {18, 1}, {5, 0}, {19, 0}, {19, 1}, {30, 3}}},
      {kBusOutputMask, {{19, 0}, {19, 1}, {30, 3}}},
      {kAudioTrackOutputMask, {{18, 0}, {18, 1}, {5, 0}, {19, 0}, {19, 1}, {127, 0}, {30, 3}}},
      {kChoiceNoOutput | kChoiceMidiPorts | kChoicePresentPortsOnly, {{11, 0}, {18, 0}, {30, 3}}},
  };
  // Each listed pair must map back to its own position through FindOutputChoiceIndex. The extra
  // (30, 3) comes last under every mask, and kind 127 is listed only for audio tracks.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mask));
    ASSERT_EQ(c.list, Choices(c.mask));
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(int32_t(i), FindOutputChoiceIndex(c.mask, uint8_t(c.list[i].first), uint8_t(c.list[i].second)));
  }
  EXPECT_EQ(-1, FindOutputChoiceIndex(kBusOutputMask, 18, 0)) << "ports are not offered to a bus";
  EXPECT_EQ(0, FindOutputChoiceIndex(kBusOutputMask, 11, 0)) << "no output is always first";
  EXPECT_EQ(3, FindOutputChoiceIndex(kChoiceNoOutput | kChoiceMidiPorts, 2, 2)) << "a built-in kind by port";
  gOutputChoiceMask = kBusOutputMask;
  Str255 name;
  uint8_t kind = 9, port = 9;
  // Index 3 lies past the bus list's three entries: kind and port come back as 0 and the name as
  // "(none)".
  GetOutputChoice(3, name, &kind, &port);
  EXPECT_EQ(0, kind);
  EXPECT_EQ(0, port);
  EXPECT_EQ("(none)", Text(name));
  GetOutputChoice(2, name, &kind, &port);
  EXPECT_EQ("Extra", Text(name));
  // A match returns non-null and leaves the name in gStringBuffer; the same kind with another port
  // gives null.
  ASSERT_NE(nullptr, FindExtraOutputName(30, 3));
  EXPECT_EQ("Extra", Text(gStringBuffer));
  EXPECT_EQ(nullptr, FindExtraOutputName(30, 4));
  ASSERT_EQ(noErr, AddExtraOutputChoice(19, 1, ui_test::PStr("Main Out")));
  EXPECT_EQ(1, FindOutputChoiceIndex(kBusOutputMask, 19, 1)) << "the driver's own entry";
  EXPECT_EQ(3, FindOutputChoiceIndex(kBusOutputMask | kChoiceExtrasFirst, 19, 1)) << "the extra wins";
}

TEST_F(InstrumentDialogsTest, InstrumentSettingsOkStoresTheFieldsAndCancelNothing) {
  gCurrentInstrument = 1;
  uint8_t before[kInstrumentSize];
  std::memcpy(before, GetInstrumentRecord(1), kInstrumentSize);
  // Cancel returns 0. The record is compared byte for byte after putting back the one field the
  // dialog rewrites.
  RunWithSteps({Type(5, "Changed"), Type(10, "9"), Press(kCancel)}, [] { EXPECT_EQ(0, RunInstrumentDialog()); });
  GetInstrumentRecord(1)[kInstResetOptions] = before[kInstResetOptions];  // 0 becomes the default set
  EXPECT_EQ(0, std::memcmp(before, GetInstrumentRecord(1), kInstrumentSize));

  ResetSysBeepCountForTesting();
  std::string summary;
  // Reads the summary field, types a 27-letter name, channel 20 and bend range 60, and switches
  // programs to count from 1. It then types program 1, picks output item 1 (port 0, value 501) and
  // presses OK.
  RunWithSteps({Field(24, &summary), Type(5, "A very long instrument name"), Type(10, "20"), Type(16, "60"),
                Press(14), WhenOn(14, Type(11, "1")), Set(7, 1), Press(kOk)},
               [] { EXPECT_EQ(1, RunInstrumentDialog()); });
  const uint8_t* r = GetInstrumentRecord(1);
  EXPECT_EQ("Pressure, Pitch Bend", summary) << "mask 0x83 checks the first two items";
  EXPECT_EQ("A very long ins", Name(1)) << "at most 15 characters";
  EXPECT_EQ(15, r[kInstChannels]) << "a MIDI port has 16 channels";
  // A bend range of 60 is held at 48.
  EXPECT_EQ(48, r[kInstBendRange]);
  EXPECT_EQ(0, int8_t(r[kInstProgram])) << "1 counted from 1";
  EXPECT_TRUE(r[kInstOptions] & kInstOptionProgramsFromOne);
  EXPECT_EQ(kDeviceKindMidiPort, r[kInstDeviceKinds]);
  EXPECT_EQ(0, r[kInstPorts]);
  EXPECT_EQ(501, ReadU16BE(r + kInstPortValues));
  EXPECT_EQ(kResetOptionsDefault, r[kInstResetOptions]);
  // Each value held at a limit beeps.
  EXPECT_GE(GetSysBeepCount(), 2u) << "channel and bend range were out of range";
}

TEST_F(InstrumentDialogsTest, ProgramNumberingSwitchesKeepTheProgramAndDashesStoreNone) {
  gCurrentInstrument = 0;
  GetInstrumentRecord(0)[kInstProgram] = 0;
  std::string fromZero, fromOne;
  // The same program 0 is shown as "0" and, after switching to count from 1, as "1".
  RunWithSteps({Field(11, &fromZero), Press(14), WhenOn(14, Field(11, &fromOne)), Press(kCancel)},
               [] { RunInstrumentDialog(); });
  EXPECT_EQ("0", fromZero);
  EXPECT_EQ("1", fromOne) << "program 0 is 1 counted from 1";
  // Dashes store -1, meaning no program.
  RunWithSteps({Type(11, "--"), Press(kOk)}, [] { RunInstrumentDialog(); });
  EXPECT_EQ(-1, int8_t(GetInstrumentRecord(0)[kInstProgram]));
  // No program shows as the program's "none" text, which OK reads back as none (not program 0).
  std::string none;
  RunWithSteps({Field(11, &none), Press(kOk)}, [] { RunInstrumentDialog(); });
  EXPECT_EQ("None", none);
  EXPECT_EQ(-1, int8_t(GetInstrumentRecord(0)[kInstProgram]));
}

// The volume and pan controller buttons open the assignment editor on the instrument's own
// record: the controller number, or a template typed as hex whose VV, NN and SS bytes take
// the value (scaled into the range), the channel and the checksum when it is sent.
TEST_F(InstrumentDialogsTest, TheControllerButtonsEditHowVolumeAndPanAreSent) {
  gCurrentInstrument = 1;
  uint8_t* r = GetInstrumentRecord(1);
  r[kInstChannels] = 3;
  ResetSysBeepCountForTesting();
  // Button 8 opens the volume editor. Controller 200 is typed, template mode is chosen, and the
  // range 10..100 is set. Switch(kOk) closes the editor and Press(kOk) closes the instrument
  // dialog.
  RunWithSteps({Switch(8), Type(5, "200"), Press(4), WhenOn(4, Type(9, "F0 41 10 NN VV SS F7")), Type(6, "10"),
                Type(7, "100"), Switch(kOk), Press(kOk)},
               [] { EXPECT_EQ(1, RunInstrumentDialog()); });
  r = GetInstrumentRecord(1);
  EXPECT_EQ(127, r[kInstVolumeController]) << "200 is held at 127";
  EXPECT_GE(GetSysBeepCount(), 1u);
  ASSERT_TRUE(r[kInstMixerFlags] & kVolumeThroughTemplate);
  Handle templ(ReadU32BE(r + kInstVolumeAssignment));
  ASSERT_TRUE(templ);
  uint8_t out[16] = {};
  // Filling for value 127 on channel 3 gives seven bytes: NN becomes 0x03, VV the top of the range
  // (100), and SS the checksum of the filled message.
  ASSERT_EQ(7, FillValueTemplate(templ, 127, r[kInstChannels], out, int32_t(sizeof out)));
  const uint8_t expect[] = {0xF0, 0x41, 0x10, 0x03, 100, TemplateChecksum(out, 7), 0xF7};
  EXPECT_EQ(0, std::memcmp(expect, out, sizeof expect)) << "the top of the range at the value byte";
  ASSERT_EQ(7, FillValueTemplate(templ, 0, r[kInstChannels], out, int32_t(sizeof out)));
  EXPECT_EQ(10, out[4]) << "the bottom of the range";
  EXPECT_EQ(0u, ReadU32BE(r + kInstPanAssignment)) << "the pan keeps its control change";

  // The pan button edits the pan's own fields; the template text reads back as typed.
  std::string shown;
  // Button 19 opens the pan editor and stores 11. Then the volume editor is opened, its template
  // text is read, and button 3 returns it to a control change. The checks below expect the
  // editors' OK to take effect even though the instrument dialog ends with Cancel.
  RunWithSteps({Switch(19), Type(5, "11"), Switch(kOk), Switch(8), Field(9, &shown), Press(3),
                WhenOn(3, Switch(kOk)), Press(kCancel)},
               [] { RunInstrumentDialog(); });
  r = GetInstrumentRecord(1);
  EXPECT_EQ(11, r[kInstPanController]);
  EXPECT_EQ("F0 41 10 NN VV SS F7", shown);
  EXPECT_FALSE(r[kInstMixerFlags] & kVolumeThroughTemplate) << "a control change again";
  EXPECT_EQ(templ.id, ReadU32BE(r + kInstVolumeAssignment)) << "the template is kept for later";
}

TEST_F(InstrumentDialogsTest, AnAssignmentTextThatIsNoMessageIsToldAndChangesNothing) {
  static int alerts;
  alerts = 0;
  // The hook counts the caution alerts shown; the reset at the end restores the default for later
  // tests.
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return int16_t(++alerts); };
  gCurrentInstrument = 0;
  RunWithSteps({Switch(8), Press(4), WhenOn(4, Type(9, "F0 41 VV F7")), Switch(kOk), Press(kOk)},
               [] { RunInstrumentDialog(); });
  Handle templ(ReadU32BE(GetInstrumentRecord(0) + kInstVolumeAssignment));
  ASSERT_TRUE(templ);
  // ZZ is not hex, so this text is refused with one alert and the earlier template stays in place.
  RunWithSteps({Switch(8), Type(9, "F0 41 ZZ F7"), Switch(kOk), Press(kOk)}, [] { RunInstrumentDialog(); });
  EXPECT_EQ(1, alerts) << "the refusal is told";
  EXPECT_EQ(templ.id, ReadU32BE(GetInstrumentRecord(0) + kInstVolumeAssignment));
  EXPECT_TRUE(GetInstrumentRecord(0)[kInstMixerFlags] & kVolumeThroughTemplate);
  RunWithSteps({Switch(8), Type(9, ""), Switch(kOk), Press(kOk)}, [] { RunInstrumentDialog(); });
  EXPECT_EQ(0u, ReadU32BE(GetInstrumentRecord(0) + kInstVolumeAssignment)) << "no bytes release the template";
  EXPECT_FALSE(GetInstrumentRecord(0)[kInstMixerFlags] & kVolumeThroughTemplate);
  gErrorReportHooks.showCautionAlert = nullptr;
}

// The QuickTime Music output keeps the bend range per channel in its own table.
TEST_F(InstrumentDialogsTest, AQuickTimeMusicInstrumentsBendRangeReachesItsChannel) {
  gCurrentInstrument = 2;
  uint8_t* r = GetInstrumentRecord(2);
  r[kInstDeviceKinds] = kDeviceKindQuickTimeMusic, r[kInstPorts] = 0, r[kInstChannels] = 4;
  gQuickTimeMusicPorts[4].bendRange = 2;
  // The typed channel 5 is the record's channel 4. Bend 12 reaches entry 4 only, and entry 4 is
  // reset to 2 afterwards for later tests.
  RunWithSteps({Type(10, "5"), Type(16, "12"), Press(kOk)}, [] { EXPECT_EQ(1, RunInstrumentDialog()); });
  EXPECT_EQ(12, gQuickTimeMusicPorts[4].bendRange);
  EXPECT_EQ(2, gQuickTimeMusicPorts[5].bendRange);
  gQuickTimeMusicPorts[4].bendRange = 2;
}

TEST_F(InstrumentDialogsTest, AnAuxBusIsOfferedOnlyDriverOutputs) {
  gCurrentInstrument = gInstrumentCount;  // the first aux bus
  int32_t items = 0;
  // The output pop-up's maximum is its item count: two, the driver's two pairs.
  RunWithSteps({[&items](WindowRef w) {
                  ControlRef c = nullptr;
                  FindDialogView(w, 7, &c);
                  items = GetControl32BitMaximum(c);
                },
                Set(7, 2), Press(kOk)},
               [] { RunInstrumentDialog(); });
  EXPECT_EQ(2, items);
  EXPECT_EQ(kDeviceKindAudio, GetInstrumentRecord(gInstrumentCount)[kInstDeviceKinds]);
  EXPECT_EQ(1, GetInstrumentRecord(gInstrumentCount)[kInstPorts]);
}

TEST_F(InstrumentDialogsTest, NewInstrumentsComeFromTheEnabledGroupsAndUndoRemovesThem) {
  // Groups: 2 on port 1 from channel 16 (wrapping), 3 switched off, 4 on the driver's second
  // pair from channel 63 unnamed.
  int32_t first = -1;
  // Group 1 makes 2 "Keys" instruments from channel 16, giving channels 15 and then 0 (wrapped).
  // Group 3 makes 4 on pop-up item 5 from channel 63, giving 62, 63, 0, 1. The returned first
  // number counts from 1, so 4 follows the three instruments already there.
  RunWithSteps({Set(9, 1), Type(12, "2"), Type(13, "Keys"), Type(14, "16"), Set(3, 1),
                Set(10, 0), Type(15, "3"),
                Set(11, 1), Type(18, "4"), Type(20, "63"), Set(5, 5), Type(33, "1"), Press(kOk)},
               [&first] { first = RunNewInstrumentDialog(kDeviceKindNoOutput, 0); });
  ASSERT_EQ(4, first) << "three instruments were there";
  ASSERT_EQ(9, gInstrumentCount);
  EXPECT_EQ(1, gAuxBusCount);
  const int expectChannel[] = {15, 0, 62, 63, 0, 1};
  const int expectKind[] = {18, 18, 19, 19, 19, 19};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* r = GetInstrumentRecord(3 + i);
    EXPECT_EQ(expectChannel[i], r[kInstChannels]);
    EXPECT_EQ(expectKind[i], r[kInstDeviceKinds]);
  }
  EXPECT_EQ("Keys-16", Name(3));
  EXPECT_EQ("Keys-1", Name(4));
  // The unnamed group's instruments are named after their output, so the name starts with the kind
  // name's first five letters.
  EXPECT_EQ(0, Name(5).find(Text(BuildOutputKindName(19, 1)).substr(0, 5))) << Name(5);
  EXPECT_EQ(0x0A, gNewInstrumentSettings & 0x0F) << "boxes 9 and 11";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(3, gInstrumentCount);
  EXPECT_EQ(2, gAuxBusCount);
}

// Instruments the table cannot take (memory runs short as OK is pressed, or before a single
// instrument is added) are told in one alert that names them and says why; the table stays as
// it was.
TEST_F(InstrumentDialogsTest, InstrumentsTheTableCannotTakeAreToldInWordsAndChangeNothing) {
  const struct {
    const char* what;
    uint64_t room;  // bytes left beside what is in use
    bool dialog;    // through the new-instrument dialog, else one record added
    const char* named;
  } cases[] = {
      {"three groups of 64 new instruments", 24000, true, "new instruments could not be added"},
      {"one instrument, no room for the copy of the busses", 16, false, "instrument \"Strings-1\" could not be added"},
      {"one instrument, room for the copy only", 1024, false, "instrument \"Strings-1\" could not be added"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Snapshots the whole instrument table, so a failed add is checked byte for byte against it.
    const std::vector<uint8_t> table(*gInstrumentTable, *gInstrumentTable + GetHandleSize(gInstrumentTable));
    const int32_t count = gInstrumentCount, aux = gAuxBusCount, alerts = CountAlertsShown();
    const unsigned char none[1] = {0};
    // Empty param texts ensure the alert text read afterwards comes only from this case.
    ParamText(none, none, none, none);
    const uint64_t budget = GetMemoryBudget();
    {
      // Answers whichever dialog comes up with Return, closing the memory alert.
      classic_dialog_test::WhenDialogUp answer([](DialogRef) { classic_dialog_test::PostReturn(); });
      ui_test::ModalGuard guard;
      if (c.dialog) {
        const uint64_t room = c.room;
        // The budget is cut inside a step, after the groups are filled in and just before OK, so
        // only the creation itself runs short.
        RunWithSteps({Set(9, 1), Type(12, "64"), Set(10, 1), Type(15, "64"), Set(11, 1), Type(18, "64"), [room](WindowRef) { SetMemoryBudget(GetMemoryInUse() + room); }, Press(kOk)},
                     [] { RunNewInstrumentDialog(kDeviceKindPlugin, 0); });
      } else {
        uint8_t record[kInstrumentSize];
        const unsigned char name[] = {7, 'S', 't', 'r', 'i', 'n', 'g', 's'};
        InitInstrumentRecord(record, 0, kDeviceKindMidiPort, 0, name, 0);
        SetMemoryBudget(GetMemoryInUse() + c.room);
        EXPECT_EQ(memFullErr, AddInstrumentRecord(record));
      }
      SetMemoryBudget(budget);
    }
    const std::string said = ui_test::FromPString(GetParamText(0));
    EXPECT_EQ(alerts + 1, CountAlertsShown()) << "one alert: " << said;
    EXPECT_NE(std::string::npos, said.find(c.named)) << said;
    EXPECT_NE(std::string::npos, said.find("not enough memory")) << said;
    EXPECT_EQ(count, gInstrumentCount);
    EXPECT_EQ(aux, gAuxBusCount);
    ASSERT_EQ(table.size(), size_t(GetHandleSize(gInstrumentTable)));
    EXPECT_EQ(0, std::memcmp(*gInstrumentTable, table.data(), table.size())) << "the table is as it was";
  }
}

TEST_F(InstrumentDialogsTest, NewInstrumentCancelMakesNoneButKeepsTheDevice) {
  int32_t first = -1;
  // Cancel makes no instruments but still remembers the device kind the dialog was opened with.
  RunWithSteps({Type(12, "5"), Press(kCancel)}, [&first] { first = RunNewInstrumentDialog(kDeviceKindPlugin, 0); });
  EXPECT_EQ(0, first);
  EXPECT_EQ(kDeviceKindPlugin, gNewInstrumentDevice[0]);
  EXPECT_EQ(3, gInstrumentCount);
  EXPECT_EQ(2, gAuxBusCount);
  // From a device kind the first group is one instrument at the device's first free channel.
  std::string count, channel;
  RunWithSteps({Field(12, &count), Field(14, &channel), Press(kOk)},
               [&first] { first = RunNewInstrumentDialog(kDeviceKindPlugin, 0); });
  EXPECT_EQ("1", count);
  EXPECT_EQ("4", channel) << "channels 0..2 of device 20/0 are taken";
  EXPECT_EQ(4, first);
  EXPECT_EQ(4, gInstrumentCount);
}

TEST_F(InstrumentDialogsTest, ReplacingMakesOneInstrumentPerChannelOfEachPresentPortOrANewTable) {
  PlayInstrument(0, 1);
  int32_t first = -1;
  // Replacing keeps the three plug-in instruments and adds one instrument per channel of each
  // present port: 16 for Synth and none for the absent port.
  RunWithSteps({Press(8), WhenOn(8, Press(kOk))}, [&first] { first = RunNewInstrumentDialog(kDeviceKindNoOutput, 0); });
  ASSERT_EQ(4, first) << "the plug-in instruments stay first";
  ASSERT_EQ(3 + 16, gInstrumentCount) << "the absent port makes none";
  for (int ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(ch, GetInstrumentRecord(3 + ch)[kInstChannels]);
    EXPECT_EQ(kDeviceKindMidiPort, GetInstrumentRecord(3 + ch)[kInstDeviceKinds]);
  }
  SetCurrentTrackIndex(0);
  EXPECT_EQ(1, GetTrackInstrument(gCurrentTrack, 0)) << "the track keeps its instrument";
  EXPECT_EQ(1, gNewInstrumentSettings & 1);

  // The second run uses button 7 and box 32 to start a new table of two instruments; the two aux
  // busses remain.
  RunWithSteps({WhenOn(8, Press(7)), WhenOn(7, Set(32, 1)), Type(12, "2"), Press(kOk)},
               [&first] { first = RunNewInstrumentDialog(kDeviceKindNoOutput, 0); });
  EXPECT_EQ(1, first) << "the new table starts with them";
  EXPECT_EQ(2, gInstrumentCount);
  EXPECT_EQ(2, gAuxBusCount);
}

namespace destinations {

// Runs the destinations dialog while the steps act on it, one per tick while it is in front
// and the input of the step before has been taken; a pressed output slot's pop-up is let go
// over row gPopUpRow.
std::vector<std::function<void(DialogRef)>>* gDialogSteps = nullptr;
size_t gNextDialogStep = 0;
int32_t gPopUpRow = -1;

// Once a pop-up window is up and a row is pending, posts a move and a mouse-up at that row's
// centre, then clears the row so it fires once. For example, with line height 16 and margin 4, row
// 2 lands at top + 4 + 32 + 8, eight pixels in from the left.
void ReleaseOverRow(EventTime) {
  if (gPopUpRow < 0 || EmptyRect(&gPopUp.window)) return;
  const int16_t lh = gPopUp.lineHeight;
  Point at{int16_t(gPopUp.window.top + gPopUp.margin + gPopUpRow * lh + lh / 2), int16_t(gPopUp.window.left + 8)};
  PostHostMouseEvent(kEventMouseMoved, at, 1, 0);
  PostHostMouseEvent(kEventMouseUp, at, 1, 0);
  gPopUpRow = -1;
}

// A timer every 0.02 s runs the next step only when a dialog is in front, no row release is
// pending and the previous step's input has been handled. The pump performs the release during
// pop-up tracking.
bool RunDestinations(std::vector<std::function<void(DialogRef)>> steps,
                     const std::function<bool()>& call = RunInstrumentDestinationsDialog) {
  gDialogSteps = &steps;
  gNextDialogStep = 0;
  EventLoopTimerRef timer = nullptr;
  InstallEventLoopTimer(
      GetMainEventLoop(), 0.02, 0.02,
      [](EventLoopTimerRef, void*) {
        DialogRef dialog = GetDialogFromWindow(FrontNonFloatingWindow());
        if (!dialog || gPopUpRow >= 0 || gNextDialogStep >= gDialogSteps->size()) return;
        if (!ui_test::PostedInputHandled()) return;
        (*gDialogSteps)[gNextDialogStep++](dialog);
      },
      nullptr, &timer);
  SetHostEventPump(ReleaseOverRow);
  bool ok = false;
  {
    ui_test::ModalGuard guard;
    ok = call();
  }
  SetHostEventPump(nullptr);
  RemoveEventLoopTimer(timer);
  // Fails when the dialog closed before every step had run.
  EXPECT_EQ(steps.size(), gNextDialogStep) << "the dialog closed before every step ran";
  gDialogSteps = nullptr;
  return ok;
}

// Presses output slot `slot` (items 3..10) and lets go over row `row` of its pop-up.
std::function<void(DialogRef)> ChooseOutput(int16_t slot, int32_t row) {
  return [slot, row](DialogRef d) {
    gPopUp.window = Rect{};  // the last pop-up's place is no sign that this one is up
    gPopUpRow = row;
    // Output slot s is dialog item 3 + s; the mouse-down goes to that item's centre in global
    // coordinates.
    Rect output = classic_dialog_test::ItemRect(d, DialogItemIndex(3 + slot));
    PostHostMouseEvent(kEventMouseDown, ui_test::Global(GetDialogWindow(d), ui_test::Center(output)), 1, 0);
  };
}

std::function<void(DialogRef)> TypeItem(int16_t item, const char* text) {
  return [item, text](DialogRef d) { classic_dialog_test::TypeInto(d, item, text); };
}

std::function<void(DialogRef)> Return() {
  return [](DialogRef) { classic_dialog_test::PostReturn(); };
}
std::function<void(DialogRef)> Escape() {
  return [](DialogRef) { classic_dialog_test::PostEscape(); };
}

// A click on the output field of the instrument window's strip of `index`.
bool ClickStripOutputOf(int32_t index) {
  // ElementRect reads gCurrentInstrument, so it is switched to the strip just long enough to put
  // its output field in gScratchRect.
  const int32_t saved = gCurrentInstrument;
  gCurrentInstrument = index;
  ElementRect(kStripOutput);
  gCurrentInstrument = saved;
  Point local{int16_t((gScratchRect.top + gScratchRect.bottom) / 2), int16_t((gScratchRect.left + gScratchRect.right) / 2)};
  EventRecord event{};
  event.what = mouseDown;
  HandleInstrumentWindowClick(&gInstrumentWindowRecord, local, &event);
  // Returns true so that RunDestinations treats the click as a finished call.
  return true;
}

}  // namespace destinations

// Rows of the destinations list: "no output", the ports Synth and [Gone], QuickTime Music.
TEST_F(InstrumentDialogsTest, DestinationsStoreEachPartsOutputAndChannelAndCancelRestores) {
  using namespace destinations;
  // The pop-up port window and a laid-out instrument window are what the strip click needs to find
  // the output field.
  AppWindow popUpRecord{};
  CreatePlaceholderAppWindow(&gPopUpPortWindow, &popUpRecord, kPopUpPortKind, "", Rect{0, 0, 10, 10});
  gInstrumentStripWidth = 35;
  gInstrumentStripHeight = 259;
  LayoutInstrumentStrip();
  CreatePlaceholderAppWindow(GetWindowSlot(kInstrumentWindowKindId), &gInstrumentWindowRecord, kInstrumentWindowKindId,
                             "Instruments", Rect{40, 10, 362, 400});
  ShowWindow(gInstrumentWindowRecord.window);
  SelectWindow(gInstrumentWindowRecord.window);
  gCurrentInstrument = 0;
  EXPECT_FALSE(RunInstrumentDestinationsDialog()) << "a plug-in instrument has a device of its own";

  uint8_t* r = GetInstrumentRecord(1);
  // Part 0 is given MIDI port 0, and the instrument state is rebuilt, so the destinations dialog
  // accepts it.
  r[kInstDeviceKinds] = kDeviceKindMidiPort, r[kInstPorts] = 0;
  ResolveInstrumentParts(r, 1);
  RebuildInstrumentState();
  gCurrentInstrument = 1;
  uint8_t before[kInstrumentSize];
  std::memcpy(before, r, kInstrumentSize);
  // Picks row 2 for slot 2 and types channel 7, then Escape returns false and leaves the record
  // unchanged.
  EXPECT_FALSE(RunDestinations({ChooseOutput(2, 2), TypeItem(13, "7"), Escape()}));
  EXPECT_EQ(0, std::memcmp(before, r, kInstrumentSize)) << "Cancel restores the instrument";

  // Through the strip's output field.
  ResetSysBeepCountForTesting();
  // Slot 1 gets row 2, the port with value 502, and slot 0 gets row 0, no output. Item 12 is part
  // 1's channel (40 held at 16) and item 14 is part 3's (3, stored as 2). The name is cut to 15
  // letters.
  RunDestinations({ChooseOutput(1, 2), ChooseOutput(0, 0), TypeItem(12, "40"), TypeItem(14, "3"),
                   TypeItem(33, "Sixteen letters!"), Return()},
                  [] { return ClickStripOutputOf(1); });
  EXPECT_EQ(kDeviceKindMidiPort, r[kInstDeviceKinds + 1]);
  EXPECT_EQ(1, r[kInstPorts + 1]);
  EXPECT_EQ(502, ReadU16BE(r + kInstPortValues + 2)) << "the port's port-table value";
  EXPECT_TRUE(r[kInstPartMask] & 0x02) << "a part given an output is in use";
  EXPECT_EQ(kDeviceKindNoOutput, r[kInstDeviceKinds]) << "part 0 now has no output";
  EXPECT_EQ(15, r[kInstChannels + 1]) << "40 is held at channel 16";
  EXPECT_EQ(2, r[kInstChannels + 3]);
  EXPECT_EQ("Sixteen letters", Name(1)) << "at most 15 characters";
  EXPECT_GE(GetSysBeepCount(), 1u);
  DisposeWindow(popUpRecord.window);
  gPopUpPortWindow = nullptr;
  DisposeAllAppWindows();
}

namespace links {

// Instruments 0 and 1 play port 0 channel 3 through controller 7, instrument 2 channel 4; the
// three are selected.
void ShareOutputs() {
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    r[kInstDeviceKinds] = kDeviceKindMidiPort, r[kInstPorts] = 0, r[kInstVolumeController] = 7;
    r[kInstChannels] = uint8_t(i < 2 ? 3 : 4);
    r[kInstFlags] |= kInstFlagSelected;
    // The alternate flag is cleared so Alternates starts from all false.
    r[kInstFlags] &= uint8_t(~kInstFlagAlternate);
  }
}

std::vector<int> Groups() {
  std::vector<int> g;
  for (int32_t i = 0; i < 3; ++i) g.push_back(GetInstrumentRecord(i)[kInstLinkGroup]);
  return g;
}

std::vector<bool> Alternates() {
  std::vector<bool> a;
  for (int32_t i = 0; i < 3; ++i) a.push_back((GetInstrumentRecord(i)[kInstFlags] & kInstFlagAlternate) != 0);
  return a;
}

}  // namespace links

TEST_F(InstrumentDialogsTest, LinkingJoinsTheSelectedInstrumentsThatShareAnOutputAsOneUndoStep) {
  using namespace links;
  ShareOutputs();
  GetInstrumentRecord(2)[kInstLinkGroup] = 9;  // linked before: linking unlinks it first
  RebuildLinkGroups();
  // Instruments 0 and 1 share port 0, channel 3 and controller 7, so they form one chain recorded
  // as undo kind 51. Next and previous hold 1-based instrument numbers, and the second instrument
  // in the chain alternates.
  ApplyInstrumentLinkAction(kLinkByOutput, true, false);
  EXPECT_EQ(51, GetCurrentUndoKind());
  std::vector<int> groups = Groups();
  EXPECT_NE(0, groups[0]);
  EXPECT_EQ(groups[0], groups[1]) << "the two on channel 4 are one chain";
  EXPECT_EQ(0, groups[2]) << "nobody else plays channel 5";
  EXPECT_EQ(2, GetInstrumentRecord(0)[kInstLinkNext]);
  EXPECT_EQ(1, GetInstrumentRecord(1)[kInstLinkPrevious]);
  EXPECT_EQ((std::vector<bool>{false, true, false}), Alternates()) << "alternating from clear";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ((std::vector<int>{0, 0, 9}), Groups()) << "undo gives the old links back";

  ApplyInstrumentLinkAction(kLinkByOutput, false, false);
  EXPECT_EQ((std::vector<bool>{false, false, false}), Alternates());
  // Instrument 2 moves onto the same channel, but controller 11 still keeps it out of the group.
  GetInstrumentRecord(2)[kInstVolumeController] = 11;
  GetInstrumentRecord(2)[kInstChannels] = 3;
  ApplyInstrumentLinkAction(kLinkByOutput, false, false);
  EXPECT_EQ(0, Groups()[2]) << "another volume controller is another output";
  // Setting the direction to alternate marks all three instruments.
  ApplyInstrumentLinkAction(kSetLinkDirection, false, true);
  EXPECT_EQ((std::vector<bool>{true, true, true}), Alternates());
  ApplyInstrumentLinkAction(kUnlinkSelected, false, false);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), Groups());
}

TEST_F(InstrumentDialogsTest, TheLinkDialogOffersEachGroupOnlyWithItsActionAndRemembersTheChoice) {
  using namespace links;
  ShareOutputs();
  // The steps record whether controls 6 and 8 are active, click 5 and then 9, and check that 9 is
  // active and 7 inactive before Return.
  gLinkDialogSettings = 0x0C;  // link, same way, normal direction
  bool sameWayActive = false, directionActive = true, afterSwitch = false;
  {
    classic_dialog_test::WhenDialogUp steps({
        [&](DialogRef) {
          sameWayActive = IsControlActive(GetCurrentDialogControl(6));
          directionActive = IsControlActive(GetCurrentDialogControl(8));
        },
        [](DialogRef d) { classic_dialog_test::ClickItem(d, 5); },
        [](DialogRef d) { classic_dialog_test::ClickItem(d, 9); },
        [&](DialogRef) { afterSwitch = IsControlActive(GetCurrentDialogControl(9)) && !IsControlActive(GetCurrentDialogControl(7)); },
        [](DialogRef) { classic_dialog_test::PostReturn(); },
    });
    ui_test::ModalGuard guard;
    EXPECT_TRUE(RunInstrumentLinkDialog());
    EXPECT_TRUE(steps.ran());
  }
  EXPECT_TRUE(sameWayActive);
  EXPECT_FALSE(directionActive) << "the direction pair belongs to the third action";
  EXPECT_TRUE(afterSwitch);
  EXPECT_EQ(kSetLinkDirection | 0x04, gLinkDialogSettings) << "action 2, same way kept, opposite direction";
  EXPECT_EQ((std::vector<bool>{true, true, true}), Alternates());
  {
    // Item 4 is clicked and Escape cancels, so the stored settings stay as the earlier OK left
    // them.
    classic_dialog_test::WhenDialogUp steps({[](DialogRef d) { classic_dialog_test::ClickItem(d, 4); },
                                             [](DialogRef) { classic_dialog_test::PostEscape(); }});
    ui_test::ModalGuard guard;
    EXPECT_FALSE(RunInstrumentLinkDialog());
  }
  EXPECT_EQ(kSetLinkDirection | 0x04, gLinkDialogSettings) << "Cancel keeps the settings";
}

TEST_F(InstrumentDialogsTest, TheTrackOutputDialogGivesTheTrackItsChosenOutput) {
  SetCurrentTrackIndex(0);
  gCurrentTrack[kTrackOutputKind] = 0;
  // An instrument track gets the instrument mask; an audio track's kind switches to the
  // audio-track mask.
  EXPECT_EQ(kInstrumentOutputMask, TrackOutputChoiceMask(gCurrentTrack));
  gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
  EXPECT_EQ(kAudioTrackOutputMask, TrackOutputChoiceMask(gCurrentTrack)) << "an audio track may use the default output";
  gCurrentTrack[kTrackOutputKind] = 0;
  gCurrentTrack[kTrackType] = kDeviceKindMidiPort, gCurrentTrack[kTrackMidiOutput] = 0;
  int32_t items = 0, shown = 0;
  RunWithSteps({[&](WindowRef w) {
                  ControlRef c = nullptr;
                  FindDialogView(w, 3, &c);
                  items = GetControl32BitMaximum(c);
                  shown = GetControl32BitValue(c);
                },
                Set(3, 4), Press(kOk)},
               [] { EXPECT_EQ(1, RunTrackOutputDialog(Point{100, 100})); });
  // The pop-up lists Synth, [Gone], QuickTime Music and the two driver pairs, with no "no output"
  // entry, so port 0 shows as item 1.
  EXPECT_EQ(5, items) << "two ports, QuickTime Music, two driver pairs";
  EXPECT_EQ(1, shown) << "the track's port is chosen";
  // Item 4 is the driver's first pair: audio kind, port 0.
  EXPECT_EQ(kDeviceKindAudio, gCurrentTrack[kTrackType]);
  EXPECT_EQ(0, gCurrentTrack[kTrackMidiOutput]);
  EXPECT_EQ(kDeviceKindAudio, gDefaultInstrumentDevice[0]) << "the last output chosen";
  RunWithSteps({Set(3, 2), Press(kCancel)}, [] { EXPECT_EQ(0, RunTrackOutputDialog(Point{100, 100})); });
  EXPECT_EQ(kDeviceKindAudio, gCurrentTrack[kTrackType]) << "Cancel changes nothing";
  // Sets kind 5 with port 0 for the track and opens the port for its channel; all channels are
  // closed at the end.
  ApplyTrackOutputChoice(5, 7);
  EXPECT_EQ(5, gCurrentTrack[kTrackType]);
  EXPECT_EQ(0, gCurrentTrack[kTrackMidiOutput]) << "QuickTime Music has no port";
  EXPECT_NE(0, gOpenQuickTimeMusicPorts) << "the port of the track's channel opens";
  CloseAllQuickTimeMusicChannels();
}

}  // namespace
