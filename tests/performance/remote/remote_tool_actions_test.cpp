// The remote control's actions on windows and tools, each triggered as a user does: a
// controller message offered to the matcher, the queued action taken from the ring and run as
// the main thread runs it. The locate request, song slots, the editor's R and Backspace
// commands, a new track, the transport options, the locators' time selections, the instrument
// window's options, the jukebox taking the transport while it is in front, and the
// arpeggiator's actions that wait for the keyboard window.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editors/key_command_hooks.h"
#include "editors/note_entry/note_values.h"
#include "editors/tracklist/track_list_hooks.h"
#include "editors/transport_keys.h"
#include "media/jukebox/jukebox_player.h"
#include "mixer/outputs/instrument_values.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_matching.h"
#include "performance/remote/remote_window.h"
#include "mixer/window/mixer_selection.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "platform/events/carbon_events.h"
#include "platform/events/event_types.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/redraw_hooks.h"
#include "song/model/window_redraw.h"
#include "tests/editors/pane_fixture.h"
#include "tests/performance/remote/remote_fixture.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"

namespace remote_test {
namespace {

using editors_test::Note;
using editors_test::NoteRecords;

constexpr uint8_t kKnob = 14;

int16_t gFakeFrontKind = 0;
std::vector<int32_t> gActivatedSlots;
std::vector<int16_t> gEditItems;
int gTemplateResets = 0;

class RemoteToolActions : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    // The texts of the rows and of the display (the states' names).
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
    for (uint8_t n : {0, 1, 2}) AddTrack(n, NoteRecords({Note{10, uint8_t(60 + n), 100}}));
    processor_ = CreateDefaultInputProcessor();
    ASSERT_NE(processor_, nullptr);
    InstallRemoteMatching();
    gRemoteShift = 0;
    gRemoteInUse = 0;
    KeepTransportRequestBits(0);
    savedHooks_ = gKeyCommandHooks;
    savedFront_ = gRedrawHooks.frontWindowKind;
    savedSlotHook_ = gTrackListHooks.activateSongSlot;
    gFakeFrontKind = kMainEditorWindowKind;
    gRedrawHooks.frontWindowKind = [] { return gFakeFrontKind; };
    gActivatedSlots.clear();
    gEditItems.clear();
    gTemplateResets = 0;
  }
  void TearDown() override {
    DisposeRemoteLists();
    RingMessage m;
    while (PopMidiInputRing(processor_, &m)) {
    }
    DisposeDefaultInputProcessor();
    KeepTransportRequestBits(0);
    gKeyCommandHooks = savedHooks_;
    gRedrawHooks.frontWindowKind = savedFront_;
    gTrackListHooks.activateSongSlot = savedSlotHook_;
    SetRemoteQuitting(false);
    if (resources_ != -1) CloseResFile(resources_);
    PaneDrawingTest::TearDown();
  }
  // The knob assigned to action (the record's flags and parameter), turned to value: what the
  // matcher queued runs as the main thread runs it. The number of actions run.
  int Turn(uint16_t action, uint8_t value, uint8_t flags = 0, uint32_t parameter = 0) {
    return TurnRecord(MakeRecord({0xB0, kKnob, 0xFF, flags, action, parameter}), value);
  }
  // The same for a record made by the caller (its trigger the knob's).
  int TurnRecord(const std::vector<uint8_t>& r, uint8_t value) {
    EXPECT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, r.data(), 1));
    processor_->current = RingMessage{100, 0xB0, kKnob, value, 0, 0, 0};
    EXPECT_EQ(0, HandleRemoteMidiMessage(processor_)) << "the knob's message was not consumed";
    int ran = 0;
    RingMessage m;
    while (PopMidiInputRing(processor_, &m)) {
      if (m.status != kRemoteActionStatus) continue;
      RunRemoteAction(m);
      ++ran;
    }
    return ran;
  }
  static uint8_t* Track(uint8_t n) {
    SelectTrackNumber(n);
    return gCurrentTrack;
  }

  RealtimeProcessor* processor_ = nullptr;
  KeyCommandHooks savedHooks_;
  int16_t (*savedFront_)() = nullptr;
  OSErr (*savedSlotHook_)(int32_t) = nullptr;
  SInt16 resources_ = -1;
};

TEST_F(RemoteToolActions, LocateRequestTakesTheSectionModeAsItsMode) {
  for (uint8_t section : {0, 1}) {
    KeepTransportRequestBits(0);
    gSectionMode = section;
    gLocateRequestMode = uint8_t(1 - section);
    ASSERT_EQ(Turn(4, 127), 1);
    EXPECT_TRUE(GetTransportRequestByte() & kRequestLocate);
    EXPECT_EQ(gLocateRequestMode, section);
  }
  gSectionMode = 0;
}

TEST_F(RemoteToolActions, SongSlotActionActivatesOnlySlotsThatExist) {
  gTrackListHooks.activateSongSlot = [](int32_t slot) -> OSErr {
    gActivatedSlots.push_back(slot);
    return noErr;
  };
  int32_t savedCount = gSongCount;
  gSongCount = 3;
  struct Case {
    uint32_t parameter;
    bool activates;
  } cases[] = {{0, true}, {2, true}, {3, false}, {15, false}, {16, false}};
  for (const Case& c : cases) {
    gActivatedSlots.clear();
    Turn(6, 127, 0, c.parameter);
    EXPECT_EQ(gActivatedSlots, c.activates ? std::vector<int32_t>{int32_t(c.parameter)} : std::vector<int32_t>{})
        << c.parameter;
  }
  gSongCount = savedCount;
}

TEST_F(RemoteToolActions, EditorKeyCommandsRunWhateverWindowIsInFront) {
  gKeyCommandHooks.resetEventTemplate = [] { ++gTemplateResets; };
  gKeyCommandHooks.doEditMenuItem = [](int16_t item) { gEditItems.push_back(item); };
  gFakeFrontKind = kMixerKind;
  Turn(15, 127);
  EXPECT_EQ(gTemplateResets, 1);
  // Backspace with a time selection clears it (the Edit menu's Clear, item 8).
  SetTimeRange(100, 900);
  Turn(16, 127);
  EXPECT_EQ(gEditItems, std::vector<int16_t>{8});
}

TEST_F(RemoteToolActions, NewTrackTakesAFreeNumberAloneSelectedAndArmed) {
  int32_t before = GetSongTrackCount();
  Track(1);
  Turn(25, 127);
  ASSERT_EQ(GetSongTrackCount(), before + 1);
  uint8_t* added = GetTrackEntryAt(before);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added[kTrackNumber], 3);
  EXPECT_TRUE(added[kTrackModeFlags] & kTrackModeArmed);
  EXPECT_TRUE(IsTrackSlotSelected(3));
  EXPECT_FALSE(IsTrackSlotSelected(1));
  EXPECT_EQ(gCurrentTrack[kTrackNumber], 1) << "the current track is not kept";
  // Not while the transport records.
  SetTransportRequestBits(kRequestRecord);
  Turn(25, 127);
  EXPECT_EQ(GetSongTrackCount(), before + 1);
}

TEST_F(RemoteToolActions, TransportOptionsFlipAndTheirLampFollows) {
  uint8_t saved = gClockOptionByte;
  gClockOptionByte = 0;
  std::vector<uint8_t> lamp(kRemoteRecordSize, 0);
  lamp[kRemoteStatus] = 0x51;
  lamp[kRemoteData1] = kRemoteEventCycleOption;
  Turn(49, 127);
  EXPECT_EQ(gClockOptionByte, 0x01);
  EXPECT_EQ(ReadRemoteEventState(lamp.data()), 0);
  Turn(50, 127);
  EXPECT_EQ(gClockOptionByte, 0x03);
  EXPECT_EQ(ReadRemoteEventState(lamp.data()), 1);
  Turn(50, 127);
  EXPECT_EQ(gClockOptionByte, 0x01);
  gClockOptionByte = saved;
}

// A row's words: an output record's channel column names the state it reports (or the track
// whose volume it follows), a switch output without a page names its switch, and a track
// toggle without the absolute choice shows a word instead of its bounds.
TEST_F(RemoteToolActions, ARowNamesAnOutputsStateItsSwitchAndATogglesRange) {
  struct Case {
    RecordFields fields;
    uint8_t lines;  // a switch output's switch
    const char *condition, *channel, *range;
  } const cases[] = {
      {{0x51, 13, 0, 0, 24}, 0, "", "On", ""},
      {{0x50, 19, 0, 0, 24}, 0, "", "Off", ""},
      {{0x52, 18, 0, 0, 20}, 0, "", "Track +2", ""},
      {{0x5F, 18, 0, 0, 20}, 0, "", "Master", ""},
      {{0x51, 16, 0, 0, 48}, 0, "", "", ""},
      {{0x51, 14, 0, 0, 24}, 3, "Switch 4", "On", ""},
      {{0xB0, 1, 0xFF, 0, 30, 0, 0, 127, 0, 1}, 0, "", "1", "Toggle"},
      {{0xB0, 1, 0xFF, kRemoteAbsolute, 30, 0, 0, 127, 0, 1}, 0, "", "1", "0-127 0-1"},
      {{0xB0, 1, 0xFF, 0, 33, 0, 0, 127, 0, 47}, 0, "", "1", "0-127 1-48"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r = MakeRecord(c.fields);
    r[kRemoteOutLines] = c.lines;
    const RemoteRowTexts texts = GetRemoteRowTexts(r.data());
    SCOPED_TRACE(std::to_string(r[0]) + " " + std::to_string(r[1]) + " action " + std::to_string(c.fields.action));
    EXPECT_EQ(c.condition, texts.condition);
    EXPECT_EQ(c.channel, texts.channel);
    EXPECT_EQ(c.range, texts.range);
  }
}

// The parameter column offers each action's numbers and stores the chosen one where the
// action reads it; a track chosen there is the track the action switches.
TEST_F(RemoteToolActions, TheParameterColumnStoresWhatTheActionReads) {
  struct Case {
    uint16_t action;
    int32_t first, last, chosen;
    uint32_t parameter;  // the u32 at 6 afterwards
    uint8_t switchByte;  // byte 12
    const char* text;    // the column's text, when it is a number
  } cases[] = {
      {6, 1, 16, 3, 2, 0, "3"},          {19, 1, 128, 40, 39, 0, "40"},      {20, 0, 127, 74, 74, 0, "74"},
      {24, 0, 127, 62, 62, 0, "D3"},     {31, 1, 48, 3, 2u << 16, 0, "3"},    {55, 1, 48, 48, 47u << 16, 0, "48"},
      {53, 1, 16, 5, 0, 4, "5 Off"},         {81, 1, 9, 9, 8, 0, nullptr},       {81, 1, 9, 2, 1, 0, "Arp 2"},
      {66, 1, 2, 2, 1, 0, nullptr},      {67, 0, 127, 70, 70, 0, "70"},      {81, 1, 9, 40, 8, 0, nullptr},
      // Parameter numbers of 14 bits, shown in four digits at least; past the highest held to it.
      {21, 0, 16383, 258, 258, 0, "0258"}, {22, 0, 16383, 7, 7, 0, "0007"},  {22, 0, 16383, 20000, 16383, 0, "16383"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r = MakeRecord({0xB0, 1, 0xFF, 0, c.action});
    RemoteParameterChoice choice;
    ASSERT_TRUE(GetRemoteParameterChoice(r.data(), &choice)) << "action " << c.action;
    EXPECT_EQ(c.first, choice.first) << "action " << c.action;
    EXPECT_EQ(c.last, choice.last) << "action " << c.action;
    StoreRemoteParameterChoice(r.data(), c.chosen);
    EXPECT_EQ(c.parameter, ReadU32BE(&r[kRemoteParameter])) << "action " << c.action;
    EXPECT_EQ(c.switchByte, r[kRemoteOutValue]) << "action " << c.action;
    ASSERT_TRUE(GetRemoteParameterChoice(r.data(), &choice));
    EXPECT_EQ(std::clamp(c.chosen, c.first, c.last), choice.current) << "action " << c.action << ": shown again";
    if (c.text) { EXPECT_EQ(c.text, RemoteParameterText(r.data())) << "action " << c.action; }
  }
  RemoteParameterChoice none;
  EXPECT_FALSE(GetRemoteParameterChoice(MakeRecord({0xB0, 1, 0xFF, 0, 0}).data(), &none)) << "Play has no parameter";

  // Track 3 chosen for a mute switch: the knob switches track 2's flag, not the current one's.
  std::vector<uint8_t> mute = MakeRecord({0xB0, kKnob, 0xFF, 0, 31});
  StoreRemoteParameterChoice(mute.data(), 3);
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, mute.data(), 1));
  Track(0);
  uint8_t before = Track(2)[kTrackFlags];
  Track(0);
  processor_->current = RingMessage{100, 0xB0, kKnob, 127, 0, 0, 0};
  ASSERT_EQ(0, HandleRemoteMidiMessage(processor_));
  RingMessage m;
  while (PopMidiInputRing(processor_, &m))
    if (m.status == kRemoteActionStatus) RunRemoteAction(m);
  EXPECT_NE(before, Track(2)[kTrackFlags]) << "the chosen track's switch";
}

// Actions 13 and 14 flip the triplet and the dotted note value of the editors; the lamp of
// event 12 follows the triplet, those of 19 and 20 the jukebox's repeat and list file options.
TEST_F(RemoteToolActions, NoteValueTupletsFlipAndTheLampsFollowTheirOptions) {
  NoteValueState savedValues = gNoteValueState;
  int16_t savedMode = gCurrentViewMode;
  uint16_t savedPrefs = gDrawPrefs;
  gCurrentViewMode = 0;
  gNoteValueState.noteMask = 0x04;  // a quarter
  std::vector<uint8_t> lamp(kRemoteRecordSize, 0);
  lamp[kRemoteStatus] = 0x51;
  auto lit = [&](uint8_t event) {
    lamp[kRemoteData1] = event;
    return ReadRemoteEventState(lamp.data());
  };
  struct Step {
    uint16_t action;
    uint32_t tuplets;  // the note value's tuplet bits after it
    int32_t tripletLamp;
  } steps[] = {{13, kTripletBit, 1}, {14, kDottedBit, 0}, {14, 0, 0}, {13, kTripletBit, 1}, {13, 0, 0}};
  for (const Step& step : steps) {
    Turn(step.action, 127);
    EXPECT_EQ(gNoteValueState.noteMask & kTupletBits, step.tuplets) << "after action " << step.action;
    EXPECT_EQ(gNoteValueState.noteMask & kNoteLengthBits, 0x04u) << "the length itself changed";
    EXPECT_EQ(lit(kRemoteEventTriplet), step.tripletLamp) << "after action " << step.action;
  }
  EXPECT_EQ(gNoteValueState.noteValue, NoteValueOfMask(0x04));
  // Outside the views with a note value the actions change nothing.
  gCurrentViewMode = kSpecialViewMode;
  Turn(13, 127);
  EXPECT_EQ(gNoteValueState.noteMask & kTupletBits, 0u);
  struct Lamp {
    uint16_t prefs;
    int32_t repeat, listFile;
  } lamps[] = {{0, 0, 0}, {kJukeboxRepeat, 1, 0}, {kJukeboxListFileShown, 0, 1}, {0xFFFF, 1, 1}};
  for (const Lamp& l : lamps) {
    gDrawPrefs = l.prefs;
    EXPECT_EQ(lit(kRemoteEventJukeboxRepeat), l.repeat) << std::hex << l.prefs;
    EXPECT_EQ(lit(kRemoteEventJukeboxListFile), l.listFile) << std::hex << l.prefs;
  }
  gDrawPrefs = savedPrefs;
  gCurrentViewMode = savedMode;
  gNoteValueState = savedValues;
}

TEST_F(RemoteToolActions, TimeSelectionsRunBetweenTheSongPositionAndTheLocators) {
  LocatePoint savedStart = gCycleStartPoint, savedStop = gCycleStopPoint;
  gCycleStartPoint.tick = 480;
  gCycleStopPoint.tick = 7680;
  struct Case {
    uint16_t action;
    uint32_t position, start, end;
  } cases[] = {
      {51, 1920, 1920, 7680},  // the song position to the right locator
      {52, 1920, 480, 1920},   // the left locator to the song position
      {51, 9600, 7680, 9600},  // past the right locator: the two are put in order
  };
  const LocatePoint savedLocate = gLocatePoint;
  for (const Case& c : cases) {
    gLocatePoint.tick = c.position;  // where the stopped song stands
    gTransportClock.songTick.store(c.position + 12345);  // the stopped clock's free count
    Turn(c.action, 127);
    EXPECT_EQ(gTimeSelection.start.tick, c.start) << c.action << " at " << c.position;
    EXPECT_EQ(gTimeSelection.end.tick, c.end) << c.action << " at " << c.position;
  }
  gTransportClock.songTick.store(0);
  gLocatePoint = savedLocate;
  gCycleStartPoint = savedStart;
  gCycleStopPoint = savedStop;
}

TEST_F(RemoteToolActions, InstrumentWindowOptionsFlipOneBitEach) {
  uint8_t saved = gInstrumentWindowOptions;
  gInstrumentWindowOptions = 0;
  Turn(63, 127);
  EXPECT_EQ(gInstrumentWindowOptions, 0x01);
  Turn(64, 127);
  EXPECT_EQ(gInstrumentWindowOptions, 0x03);
  Turn(63, 127);
  EXPECT_EQ(gInstrumentWindowOptions, 0x02);
  gInstrumentWindowOptions = saved;
}

// With the jukebox window in front the transport actions are the jukebox's: the song's
// transport is left alone. Another window in front: they act on the song.
TEST_F(RemoteToolActions, TheJukeboxInFrontTakesTheTransportActions) {
  struct Case {
    int16_t front;
    uint16_t action;
    uint8_t wantedBits;
  } cases[] = {
      {kJukeboxKind, 0, 0}, {kJukeboxKind, 1, 0}, {kJukeboxKind, 2, 0}, {kJukeboxKind, 4, 0},
      {kMainEditorWindowKind, 0, kRequestRunning}, {kMainEditorWindowKind, 4, kRequestLocate},
  };
  for (const Case& c : cases) {
    KeepTransportRequestBits(0);
    gFakeFrontKind = c.front;
    Turn(c.action, 127);
    EXPECT_EQ(GetTransportRequestByte(), c.wantedBits) << "action " << c.action << " front " << c.front;
  }
}

// A page's fields show the instrument window's options by their titles with their state,
// and the selected insert ("None" on a track without plug-ins).
TEST_F(RemoteToolActions, PageFieldsShowTheOptionsAndTheSelectedInsert) {
  uint8_t saved = gInstrumentWindowOptions;
  gInstrumentWindowOptions = 0x02;
  RecordFields link{0xB0, 1, 0xFF, 0, 63}, record{0xB0, 2, 0xFF, 0, 64}, insert{0xB0, 3, 0xFF, 0, 67};
  link.page = record.page = insert.page = 2;
  std::vector<uint8_t> records = MakeRecords({link, record, insert});
  const uint8_t fields[3][3] = {{0, 0, 6}, {7, 0, 6}, {14, 0, 5}};  // column, line, width
  for (int32_t n = 0; n < 3; ++n) {
    uint8_t* r = &records[size_t(n) * kRemoteRecordSize];
    r[kRemoteFieldColumn] = fields[n][0], r[kRemoteFieldLine] = fields[n][1];
    r[kRemoteFieldWidth] = fields[n][2], r[kRemoteFieldShown] = 1;
  }
  int32_t savedList = gRemoteWindowList;
  gRemoteWindowList = kRemoteGlobalList;
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 3));
  gRemoteDisplayPage = 2;
  EXPECT_EQ(BuildRemoteDisplayText(40, 20), std::string("Link t Record None  ") + "Off    On           ");
  gRemoteDisplayPage = 0;
  gRemoteWindowList = savedList;
  gInstrumentWindowOptions = saved;
}

// The list names a level assignment's instrument by its name; the display's field of the
// aux selection names the bus the mixer selects and its number, "--" with a track selected.
TEST_F(RemoteToolActions, InstrumentAndAuxBusAreNamedByTheirNames) {
  ASSERT_EQ(noErr, CreateInstrumentTable(3, 0));
  ASSERT_EQ(noErr, SetAuxBusCount(2, 0, 0, true));
  const unsigned char piano[] = "\005Piano";
  BuildInstrumentName(GetInstrumentRecord(1), piano);
  std::vector<uint8_t> level = MakeRecord({0xB0, 1, 0xFF, 0, 17, 0});
  // The parameter column offers the three instruments; the second chosen.
  RemoteParameterChoice instruments;
  ASSERT_TRUE(GetRemoteParameterChoice(level.data(), &instruments));
  EXPECT_EQ(3, instruments.last);
  StoreRemoteParameterChoice(level.data(), 2);
  EXPECT_EQ(ReadU32BE(&level[kRemoteParameter]), 1u << 16 | 0x7F00);
  EXPECT_EQ(RemoteParameterText(level.data()), "Piano-2");

  RecordFields aux{0xB0, 4, 0xFF, 0, 72};
  aux.page = 1;
  std::vector<uint8_t> records = MakeRecord(aux);
  records[kRemoteFieldWidth] = 8, records[kRemoteFieldShown] = 1;
  int32_t savedList = gRemoteWindowList;
  gRemoteWindowList = kRemoteGlobalList;
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 1));
  gRemoteDisplayPage = 1;
  std::string busName(reinterpret_cast<const char*>(GetInstrumentRecord(gInstrumentCount + 1) + kInstName + 1),
                      GetInstrumentRecord(gInstrumentCount + 1)[kInstName]);
  StoreMixerSelection(kMixerSelectsAuxBus, 2);
  std::string text = BuildRemoteDisplayText(16, 8);
  EXPECT_EQ(text.substr(0, 8), (busName + "        ").substr(0, 8));
  EXPECT_EQ(text.substr(8), "2       ");
  StoreMixerSelection(kMixerSelectsTrack, 0);
  EXPECT_EQ(BuildRemoteDisplayText(16, 8).substr(8), "--      ");
  gRemoteDisplayPage = 0;
  gRemoteWindowList = savedList;
  DisposeInstrumentTable();
}

// A level assignment with a display field shows the fields of the assignments without a page
// for a moment, unless it or the controller has a page; one without a field shows nothing.
TEST_F(RemoteToolActions, ALevelWithAFieldShowsThePagelessFieldsForAMoment) {
  ASSERT_EQ(noErr, CreateInstrumentTable(3, 0));
  struct Case {
    uint8_t shown, page;
    uint16_t controllerPage, displayAfter;
  } const cases[] = {{1, 0, 0, kRemoteTemporaryShowing}, {0, 0, 0, 0}, {1, 2, 0, 0}, {1, 0, 1, 1}};
  for (const Case& c : cases) {
    RecordFields level{0xB0, kKnob, 0xFF, 0, 17, 1u << 16 | 0x7F00};
    level.page = c.page;
    std::vector<uint8_t> r = MakeRecord(level);
    r[kRemoteFieldWidth] = 4, r[kRemoteFieldShown] = c.shown;
    gRemotePage = c.controllerPage;
    gRemoteDisplayPage = c.controllerPage;
    // A record with a page acts only while that page is the controller's.
    if (c.page) gRemotePage = gRemoteDisplayPage = c.page;
    ASSERT_EQ(TurnRecord(r, 90), 1);
    EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(1)), 90);
    EXPECT_EQ(gRemoteDisplayPage, c.page ? c.page : c.displayAfter) << int(c.shown) << " " << int(c.page) << " " << c.controllerPage;
  }
  gRemotePage = 0;
  gRemoteDisplayPage = 0;
  DisposeInstrumentTable();
}

// The display-field column names a record's field by its four bytes, or says it has none.
TEST_F(RemoteToolActions, TheFieldColumnShowsTheDisplayFieldOrNone) {
  std::vector<uint8_t> r = MakeRecord({0xB0, kKnob, 0xFF, 0, 17});
  EXPECT_EQ(RemoteFieldText(r.data()), "None");
  r[kRemoteFieldColumn] = 2, r[kRemoteFieldLine] = 1, r[kRemoteFieldWidth] = 8, r[kRemoteFieldShown] = 1;
  EXPECT_EQ(RemoteFieldText(r.data()), "R=2,1,8,1");
}

TEST_F(RemoteToolActions, TheDisplaySaysExitedAtQuit) {
  SetRemoteQuitting(true);
  EXPECT_EQ(BuildRemoteDisplayText(16, 8), "          Exited");
}

// The arpeggiator's mode, step count, pattern and slot actions do nothing while the keyboard
// window does not exist.
TEST_F(RemoteToolActions, ArpeggiatorActionsWaitForTheKeyboardWindow) {
  uint8_t* slot = gArpSlots[0];
  ASSERT_NE(slot, nullptr);
  uint8_t* pattern = CurrentArpPattern();
  pattern[kArpMode] = 2;
  pattern[kArpStepCount] = 16;
  slot[kArpCurrentPattern] = 0;
  struct Case {
    uint16_t action;
    uint8_t value;
  } cases[] = {{77, 5}, {79, 9}, {81, 3}, {82, 2}};
  for (const Case& c : cases) Turn(c.action, c.value, 0, 8);
  EXPECT_EQ(pattern[kArpMode], 2);
  EXPECT_EQ(pattern[kArpStepCount], 16);
  EXPECT_EQ(slot[kArpCurrentPattern], 0);
  EXPECT_EQ(SelectedArpSlot(), 0);
}

// The key chosen for a send-key assignment: shown with its modifiers' glyphs, and posted as
// a raw key-down with that key code and those modifiers when the controller sends.
TEST_F(RemoteToolActions, TheChosenSendKeyIsShownAndPosted) {
  struct Case {
    uint8_t code, ch;
    uint16_t modifiers;
    const char* shown;
  } cases[] = {
      {0x0F, 'r', 0, "R"},
      {0x0F, 'R', shiftKey | cmdKey, "\u21E7\u2318R"},
      {0x24, 13, controlKey | optionKey | btnState, "\u2303\u232513"},  // the button is no modifier
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r(kRemoteRecordSize, 0);
    SetRemoteKey(r.data(), c.code, c.ch, c.modifiers);
    EXPECT_EQ(RemoteKeyText(r.data()), c.shown);
    FlushEventQueue(GetMainEventQueue());
    std::vector<uint8_t> record = MakeRecord({0xB0, kKnob, 0xFF, 0, 61});
    SetRemoteKey(record.data(), c.code, c.ch, c.modifiers);
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, record.data(), 1));
    processor_->current = RingMessage{100, 0xB0, kKnob, 127, 0, 0, 0};
    ASSERT_EQ(0, HandleRemoteMidiMessage(processor_));
    RingMessage m;
    while (PopMidiInputRing(processor_, &m))
      if (m.status == kRemoteActionStatus) RunRemoteAction(m);
    const EventTypeSpec rawDown{kEventClassKeyboard, kEventRawKeyDown};
    EventRef event = nullptr;
    ASSERT_EQ(noErr, ReceiveNextEvent(1, &rawDown, 0, true, &event)) << c.shown;
    UInt32 code = 0, modifiers = 0;
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    ReleaseEvent(event);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(modifiers, UInt32(c.modifiers & ~btnState));
  }
}

// The key poll posts a waiting send-key action's key while its message is still in the ring,
// once however often it looks, and the ring's reader then posts it no more; the messages stay
// for the reader in their order. With no assignment list the poll posts nothing.
TEST_F(RemoteToolActions, TheKeyPollPostsAWaitingKeyOnceAheadOfTheReader) {
  const EventTypeSpec rawDown{kEventClassKeyboard, kEventRawKeyDown};
  auto countKeys = [&] {
    int n = 0;
    for (EventRef event = nullptr; ReceiveNextEvent(1, &rawDown, 0, true, &event) == noErr; event = nullptr) {
      ReleaseEvent(event);
      ++n;
    }
    return n;
  };
  std::vector<uint8_t> records = MakeRecord({0xB0, kKnob, 0xFF, 0, 61});
  SetRemoteKey(records.data(), 0x0F, 'r', 0);
  std::vector<uint8_t> second = MakeRecord({0xB0, uint8_t(kKnob + 1), 0xFF, 0, 61});
  SetRemoteKey(second.data(), 0x11, 't', 0);
  records.insert(records.end(), second.begin(), second.end());
  struct Case {
    const char* what;
    bool loaded;
    int polls, postedByPoll, postedByReader;
  } const cases[] = {
      {"polled once", true, 1, 2, 0},
      {"polled three times", true, 3, 2, 0},
      {"not polled", true, 0, 0, 2},
      {"no list", false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    FlushEventQueue(GetMainEventQueue());
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, records.data(), 2));
    for (uint8_t knob : {kKnob, uint8_t(kKnob + 1)}) {
      processor_->current = RingMessage{100, 0xB0, knob, 127, 0, 0, 0};
      ASSERT_EQ(0, HandleRemoteMidiMessage(processor_)) << c.what;
    }
    if (!c.loaded) { ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, nullptr, 0)); }
    for (int i = 0; i < c.polls; ++i) PollRemoteKeyActions(processor_);
    EXPECT_EQ(c.postedByPoll, countKeys()) << c.what;
    int actions = 0;
    RingMessage m;
    while (PopMidiInputRing(processor_, &m))
      if (m.status == kRemoteActionStatus && m.data1 == 61) ++actions, RunRemoteAction(m);
    EXPECT_EQ(2, actions) << c.what << ": the messages stay for the reader";
    EXPECT_EQ(c.postedByReader, countKeys()) << c.what;
  }
}

}  // namespace
}  // namespace remote_test
