// The strips' values: mute and solo with the audible flag derived from them, a fader move
// carried along a link chain, a shift-drag over the selected strips, and the texts of the
// value fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mixer/instrument_window/strip_drawing.h"
#include "mixer/instrument_window/strip_menus.h"
#include "mixer/instrument_window/strip_values.h"
#include "mixer/outputs/instrument_values.h"
#include "base/event_records.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"
#include "tests/mixer/instrument_window/strip_fixture.h"

namespace {

using strip_test::StripTest;

// Builds one character per strip, strip 0 first, with '1' where IsStripAudible holds, so "1011"
// means only strip 1 is silent.
std::string Audible() {
  std::string out;
  for (int32_t i = 0; i < gInstrumentCount; ++i) out += IsStripAudible(i) ? '1' : '0';
  return out;
}

// The toggles act on gCurrentInstrument, so it is set first; Click(1, ToggleCurrentStripMute)
// mutes strip 1.
void Click(int32_t strip, void (*action)()) {
  gCurrentInstrument = strip;
  action();
}

TEST_F(StripTest, MuteAndSoloDecideWhichStripsAreAudible) {
  MakeWindow(4, 0, 1000);
  EXPECT_EQ(Audible(), "1111");
  Click(1, ToggleCurrentStripMute);
  EXPECT_EQ(Audible(), "1011");
  EXPECT_TRUE(IsStripMuted(1));
  Click(2, ToggleCurrentStripSolo);
  EXPECT_EQ(Audible(), "0010") << "while a strip is soloed only soloed strips sound";
  // With strip 2 soloed, the mute lamp of strip 3 does not mute it: the expectations below show it
  // soloed and unmuted, so strips 2 and 3 sound ("0011").
  Click(3, ToggleCurrentStripMute);
  EXPECT_TRUE(IsStripSoloed(3)) << "the mute lamp takes the strip into the solo while another is soloed";
  EXPECT_FALSE(IsStripMuted(3));
  EXPECT_EQ(Audible(), "0011");
  // Clearing the solos brings back the plain mute rule, so strip 1, still muted, stays '0' in
  // "1011".
  ClearAllStripSolos();
  EXPECT_EQ(Audible(), "1011") << "without solos the muted strip stays silent";
  Click(1, ToggleCurrentStripMute);
  EXPECT_EQ(Audible(), "1111");
}

// The song keeps the strips' volume, pan, mute and solo: a change of any of them is a change
// of the song (Close asks to save it); a change that leaves the records as they were, or only
// selects a strip, is not.
TEST_F(StripTest, ChangedStripValuesMarkTheSong) {
  // what labels a failure, change runs against strip 1, and marks says whether gSongModified
  // should end up nonzero.
  struct Case {
    const char* what;
    void (*change)();
    bool marks;
  };
  // The lambdas switch between two values so each run differs from what is stored, for example a
  // volume of 40 becomes 70 on the next run; the "same" cases send back the value just read. Order
  // matters: the clear-solos case runs before the solo lamp so it finds no solo, and the solo lamp
  // leaves strip 1 soloed for the check after the loop.
  const Case kCases[] = {
      {"fader to a new volume", [] { SetCurrentVolumeValue(GetCurrentStripVolume() == 40 ? 70 : 40, kStripValueSend | kStripValueRedraw); }, true},
      {"fader back to the same volume", [] { SetCurrentVolumeValue(GetCurrentStripVolume(), kStripValueSend | kStripValueRedraw); }, false},
      {"linked fader", [] { SetLinkedStripVolume(GetCurrentStripVolume() == 50 ? 60 : 50); }, true},
      {"pan knob", [] { SetCurrentPanValue(GetCurrentStripPan() == 20 ? 90 : 20, true, true); }, true},
      {"pan to the same place", [] { SetCurrentPanValue(GetCurrentStripPan(), true, true); }, false},
      {"option-click on a solo lamp with no strip soloed", ClearAllStripSolos, false},
      {"mute lamp", ToggleCurrentStripMute, true},
      {"solo lamp", ToggleCurrentStripSolo, true},
      {"selecting the strip", [] { SetStripSelected(gCurrentInstrument, true); }, false},
  };
  MakeWindow(3, 0, 1000);
  for (const Case& c : kCases) {
    // Each case starts on strip 1 with the flag cleared, so only that case's change is measured.
    gCurrentInstrument = 1;
    gSongModified = 0;
    c.change();
    EXPECT_EQ(c.marks, gSongModified != 0) << c.what;
  }
  // The "solo lamp" case left strip 1 soloed, so clearing the solos now changes a record and must
  // set the flag to 1.
  ASSERT_TRUE(IsStripSoloed(1));
  gSongModified = 0;
  ClearAllStripSolos();
  EXPECT_EQ(1, gSongModified) << "option-click clearing the strip's solo";
  EXPECT_FALSE(IsStripSoloed(1));
}

TEST_F(StripTest, AFaderMoveCarriesItsLinkChainAlong) {
  MakeWindow(4, 0, 1000);
  // Volumes 60, 70, 80, 90; strips 0, 1 and 3 share link group 5 and strip 2 is outside it.
  for (int32_t i = 0; i < 4; ++i) SetInstrumentVolume(GetInstrumentRecord(i), 60 + 10 * i);
  for (int32_t i : {0, 1, 3}) SetInstrumentLinkGroup(GetInstrumentRecord(i), 5);
  RebuildLinkGroups();
  // With the option cleared on every strip, the chain moves by the fader's offset instead of
  // copying its value.
  for (int32_t i = 0; i < 4; ++i) GetInstrumentRecord(i)[kInstOptions] &= uint8_t(~kInstOptionTakesLinkedValue);
  GetInstrumentRecord(3)[kInstFlags] |= kInstFlagAlternate;  // follows the other way
  gCurrentInstrument = 1;
  // Strip 1 goes 70 to 80: strip 0 goes 60 to 70, strip 3 (alternate) goes 90 to 80, and strip 2
  // stays at 80.
  SetLinkedStripVolume(80);  // +10
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(1)), 80);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(0)), 70);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(2)), 80) << "not in the chain";
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(3)), 80) << "the alternate strip moves down";
  GetInstrumentRecord(0)[kInstChannels] = GetInstrumentRecord(3)[kInstChannels];  // strip 3's device volume
  gCurrentInstrument = 3;
  // Strip 0 now shares strip 3's device volume and takes 127 outright; strip 1 moves opposite to
  // the alternate strip 3, 80 - 47 = 33.
  SetLinkedStripVolume(127);  // +47; instrument 1 (not alternate like 3) moves down, 0 takes 127
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(0)), 127);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(1)), 33);
  EXPECT_EQ(gCurrentInstrument, 3);
}

TEST_F(StripTest, LinkingJoinsTheSelectedStripsAndStripsOnTheSameDeviceVolumeTakeTheValue) {
  MakeWindow(6, 0, 1000);
  // Volumes 50 to 55; group 1 holds strips 0 and 3 and group 2 holds strip 4 before the link.
  for (int32_t i = 0; i < 6; ++i) SetInstrumentVolume(GetInstrumentRecord(i), 50 + i);
  for (int32_t i : {0, 3}) SetInstrumentLinkGroup(GetInstrumentRecord(i), 1);
  SetInstrumentLinkGroup(GetInstrumentRecord(4), 2);
  RebuildLinkGroups();
  GetInstrumentRecord(2)[kInstFlags] |= kInstFlagAlternate;
  GetInstrumentRecord(5)[kInstChannels] = GetInstrumentRecord(1)[kInstChannels];  // strip 1's device volume
  for (int32_t i : {1, 2, 3}) SetStripSelected(i, true);
  // The first pass links without modifiers and the second with the option key, and the alternate
  // flag of strip 2 is checked against each.
  for (uint16_t modifiers : {uint16_t(0), uint16_t(optionKey)}) {
    gLastEvent.modifiers = modifiers;
    constexpr int kMixerKind = 14;
    // The count is read before linking so the expectation sees LinkSelectedStrips add a redraw
    // request.
    const uint32_t mixerRedraws = gRedrawRequests[kMixerKind];
    LinkSelectedStrips();
    EXPECT_GT(gRedrawRequests[kMixerKind], mixerRedraws) << "the mixer's strips show the new group";
    EXPECT_EQ(GetInstrumentRecord(0)[kInstLinkGroup], 0) << "left alone in its old group";
    EXPECT_EQ(GetInstrumentRecord(4)[kInstLinkGroup], 2);
    for (int32_t i : {1, 2, 3}) EXPECT_EQ(GetInstrumentRecord(i)[kInstLinkGroup], 1) << "the lowest free group";
    // The first pass clears strip 2's alternate flag, and the second, with option, sets it again;
    // strip 3 never gets it.
    bool alternate = modifiers != 0;
    EXPECT_EQ(GetInstrumentRecord(2)[kInstFlags] & kInstFlagAlternate, alternate ? kInstFlagAlternate : 0);
    EXPECT_EQ(GetInstrumentRecord(3)[kInstFlags] & kInstFlagAlternate, 0);
    // The first pass moved the volumes, so they are reset before each fader move.
    for (int32_t i = 0; i < 6; ++i) SetInstrumentVolume(GetInstrumentRecord(i), 50 + i);
    gCurrentInstrument = 1;
    // Strip 1 goes 51 to 61: strip 3 goes 53 to 63, strip 2 goes 52 to 62, or 42 when alternate,
    // strip 5 copies 61, and strips 0 and 4 stay put.
    SetLinkedStripVolume(61);  // +10
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(2)), alternate ? 42 : 62);
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(3)), 63);
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(5)), 61) << "the same device volume takes the value";
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(0)), 50);
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(4)), 54);
  }
  // Restores the modifiers so later tests do not see the option key.
  gLastEvent.modifiers = 0;
}

TEST_F(StripTest, AShiftDragMovesEverySelectedStripEachClampedByItsOwnSetter) {
  MakeWindow(4, 0, 1000);
  int32_t volumes[] = {10, 120, 50, 70};
  for (int32_t i = 0; i < 4; ++i) SetInstrumentVolume(GetInstrumentRecord(i), volumes[i]);
  for (int32_t i : {0, 1, 2}) SetStripSelected(i, true);
  gCurrentInstrument = 2;
  // Only strips 0 to 2 are selected: 10 to 20, 120 to 127 (130 clamped), 50 to 60; strip 3 stays
  // at 70.
  MoveSelectedStripVolumes(10);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(0)), 20);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(1)), 127);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(2)), 60);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(3)), 70) << "not selected";
  // Strip 0 goes 20 - 30 = -10, clamped to 0.
  MoveSelectedStripVolumes(-30);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(0)), 0);
}

std::string FieldText(int16_t element) {
  Str255 text;
  GetStripFieldText(element, text);
  // A Str255 holds its length in byte 0 and the characters after it.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(StripTest, TheValueFieldsShowTheStripsValues) {
  MakeWindow(2, 0, 1000);
  gCurrentInstrument = 1;
  uint8_t* r = GetInstrumentRecord(1);
  // A program byte of 0xFF shows "--"; with kInstOptionProgramsFromOne the stored 9 shows as 10.
  r[kInstProgram] = uint8_t(-1);
  EXPECT_EQ(FieldText(kStripProgram), "--");
  r[kInstProgram] = 9;
  EXPECT_EQ(FieldText(kStripProgram), "9");
  r[kInstOptions] |= kInstOptionProgramsFromOne;
  EXPECT_EQ(FieldText(kStripProgram), "10");
  // Writing the second channel byte leaves the channel field at "2", so the field does not read
  // that byte.
  r[kInstChannels + 1] = 7;  // another part's channel is not shown
  EXPECT_EQ(FieldText(kStripChannel), "2");
  SetInstrumentVolume(r, 99);
  r[kInstPan] = 30;
  EXPECT_EQ(FieldText(kStripVolumeValue), "99");
  EXPECT_EQ(FieldText(kStripPanValue), "30");
}

TEST_F(StripTest, ABusStripsProgramFieldNamesItsPlugInNotAProgram) {
  // With these arguments strips 2 and 3 are buses, and their program field stays "--" even with
  // program 9 stored.
  MakeWindow(2, 1, 1000);
  for (int32_t bus : {2, 3}) {  // the aux bus and the master
    gCurrentInstrument = bus;
    GetInstrumentRecord(bus)[kInstProgram] = 9;
    EXPECT_EQ(FieldText(kStripProgram), "--") << bus;
  }
}

TEST_F(StripTest, TheOutputFieldNamesTheStripsPortAndAPortWithoutANameAsAnOutput) {
  MakeWindow(1, 0, 1000);
  // The global port table and count are saved here and restored at the end, so other tests keep
  // their ports.
  const Handle savedTable = gPortTable;
  const uint8_t savedCount = gPortCount;
  // The table is cleared: entry 1 keeps no name and shows "[MIDI Output]", entry 2 is marked
  // absent but shows its own name, and port 7, past gPortCount, falls back to "[MIDI Output]".
  gPortTable = NewHandleClear(3 * kPortEntrySize);
  uint8_t* ports = reinterpret_cast<uint8_t*>(*gPortTable);
  std::memcpy(ports + kPortEntryName, "\005Synth", 6);
  std::memcpy(ports + 2 * kPortEntrySize + kPortEntryName, "\006[Gone]", 7);
  WriteU16BE(ports + 2 * kPortEntrySize + 2, kPortStateAbsentValue);
  gPortCount = 3;
  const struct {
    uint8_t port;
    const char* shown;
  } kCases[] = {{0, "Synth"}, {1, "[MIDI Output]"}, {2, "[Gone]"}, {7, "[MIDI Output]"}};
  for (const auto& c : kCases) {
    GetInstrumentRecord(0)[kInstPorts] = c.port;
    EXPECT_EQ(FieldText(kStripOutput), c.shown) << int(c.port);
  }
  DisposeHandle(gPortTable);
  gPortTable = savedTable, gPortCount = savedCount;
}

}  // namespace
