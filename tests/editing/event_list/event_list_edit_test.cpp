// Editing the event list's cells: typed texts read as each field's value and held within its
// limits (the beat and tick by the meter at the event, in 4/4 and in 6/8 at an odd
// resolution), the edit written back in place or moved after the events of its new tick as
// one undoable step, and the insert of new events.
#include <gtest/gtest.h>

#include <cstring>

#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_help_tags.h"
#include "editing/event_list/event_list_menus.h"
#include "editing/event_list/event_list_rows.h"
#include "editors/selection/selection_hooks.h"
#include "editors/timeline/lane_values.h"
#include "editors/transport_keys.h"
#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_window.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/tick_scheduler.h"
#include "song/model/song_layout.h"
#include "song/instruments/driver_procs.h"
#include "tests/editors/heard_output.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/instrument_routing.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/value_fields.h"
#include "sequencer/transport/transport_engine.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_scroll_bars.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "song/events/data_events.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_settings.h"
#include "tests/editing/event_list/event_list_fixture.h"

namespace event_list_test {
namespace {

using value_test::Ev;

class EventListEditTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    CreatePlaceholderAppWindow(GetWindowSlot(kEventListKind), &gEventListRecord, kEventListKind, "Event List", Rect{60, 20, 560, 620});
    ASSERT_NE(gEventListRecord.window, nullptr);
    ShowWindow(gEventListRecord.window);
    LayOutEventListColumns();
  }
  void TearDown() override {
    ResetValueField();
    CloseEventListEditCopy();
    EventListTest::TearDown();
  }
  // Opens the edit on record n of the current track.
  void Open(int32_t n, int32_t programBase = 0) { ASSERT_TRUE(OpenEventListEdit(OffsetOf(n), n, programBase)); }
  // A click in the middle of a cell of a visible row, the text typed and Return, as the
  // window's click and the keys reach the list.
  void TypeIntoCell(int32_t row, int16_t column, const char* text) {
    EventListGeometry g = GetEventListGeometry();
    Point where{int16_t(g.listTop + row * g.lineHeight + g.lineHeight / 2),
                int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    EventRecord click{};
    HandleEventListClick(&gEventListRecord, where, &click);
    ASSERT_TRUE(IsValueFieldActive()) << "no field opened";
    for (const char* c = text; *c && HandleValueFieldKeyIfActive(uint8_t(*c)); ++c) {}
    HandleValueFieldKeyIfActive(kReturnCharCode);
    EXPECT_FALSE(IsValueFieldActive());
  }
  // A click in the middle of a cell of a visible row, leaving its field open.
  void ClickCell(int32_t row, int16_t column) {
    EventListGeometry g = GetEventListGeometry();
    Point where{int16_t(g.listTop + row * g.lineHeight + g.lineHeight / 2),
                int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    EventRecord click{};
    HandleEventListClick(&gEventListRecord, where, &click);
  }
  // Record n's value of the field after the edit.
  int32_t ValueOf(int32_t n, int16_t field) {
    Open(n);
    int32_t value = GetEventListFieldValue(gEventListEdit, field);
    CloseEventListEditCopy();
    return value;
  }
  // The field set to value, then read back through the edit.
  int32_t Set(int16_t field, int32_t value) {
    SetEventListFieldValue(&gEventListEdit, field, value);
    return GetEventListFieldValue(gEventListEdit, field);
  }
};

bool IsTimeField(int16_t field) { return field <= kEventFieldTick; }

// Texts typed into a cell of the list as the user types them, each committed with Return: the
// field's value held within its limits (the beat and tick by the meter at the event), a text
// the field does not take leaving the value as it was. Time fields give the event's new tick.
// A note, a controller, a program and a bend, in 4/4 at 480 and 6/8 at 97 ticks a quarter.
TEST_F(EventListEditTest, TextsTypedIntoCellsGiveValuesWithinTheirLimits) {
  const struct {
    int32_t resolution, numerator, denominator;
    Ev event;
    int16_t column, field;
    const char* text;
    int32_t result;  // the value, or for a time field the event's tick
  } kCases[] = {
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "3", 3841},
      {480, 4, 4, {1921, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "0", 1},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "9999", 1 + 9998 * 1920},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "12000", 1 + 1199 * 1920},  // 4 digits
      {480, 4, 4, {1921, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "x", 1921},
      {480, 4, 4, {1921, 0x90, 60, 100, 64}, kEventListBarColumn, kEventFieldBar, "", 1921},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListBeatColumn, kEventFieldBeat, "4", 1441},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListBeatColumn, kEventFieldBeat, "5", 1441},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListTickColumn, kEventFieldTick, "480", 481},  // ticks per beat
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListTickColumn, kEventFieldTick, "481", 481},
      {97, 6, 8, {1, 0x90, 60, 100, 64}, kEventListBeatColumn, kEventFieldBeat, "6", 241},
      {97, 6, 8, {1, 0x90, 60, 100, 64}, kEventListBeatColumn, kEventFieldBeat, "7", 241},
      {97, 6, 8, {289, 0x90, 60, 100, 64}, kEventListTickColumn, kEventFieldTick, "48", 337},
      {97, 6, 8, {289, 0x90, 60, 100, 64}, kEventListTickColumn, kEventFieldTick, "60", 337},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListChannelColumn, kEventFieldChannel, "17", 16},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListChannelColumn, kEventFieldChannel, "0", 1},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData1Column, kEventFieldNote, "64", 64},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData1Column, kEventFieldNote, "E4", 76},  // middle C is C3
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData1Column, kEventFieldNote, "F#2", 54},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData1Column, kEventFieldNote, "200", 127},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData1Column, kEventFieldNote, "Q", 60},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData2Column, kEventFieldVelocity, "127", 127},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData2Column, kEventFieldVelocity, "-3", 100},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListData3Column, kEventFieldRelease, "40", 40},
      {480, 4, 4, {1, 0x90, 60, 100, 64}, kEventListLengthColumn, kEventFieldDuration, "70000", 65535},
      {480, 4, 4, {1, 0xB0, 7, 10}, kEventListData1Column, kEventFieldController, "74", 74},
      {480, 4, 4, {1, 0xB0, 7, 10}, kEventListData2Column, kEventFieldData2, "128", 127},
      {480, 4, 4, {1, 0xC0, 4, 128}, kEventListData1Column, kEventFieldProgram, "128", 127},
      {480, 4, 4, {1, 0xE0, 0, 64}, kEventListData1Column, kEventFieldBend, "-8192", -8192},
      {480, 4, 4, {1, 0xE0, 0, 64}, kEventListData1Column, kEventFieldBend, "-9000", -8192},
      {480, 4, 4, {1, 0xE0, 0, 64}, kEventListData1Column, kEventFieldBend, "9000", 8191},
      {97, 6, 8, {1, 0xE0, 0, 64}, kEventListData1Column, kEventFieldBend, "-1", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " at " +
                 std::to_string(c.resolution) + ", field " + std::to_string(c.field) + " '" + c.text + "'");
    MakeOneTrackSong(c.resolution, c.numerator, c.denominator);
    Put({c.event});
    TypeIntoCell(0, c.column, c.text);
    if (IsTimeField(c.field)) EXPECT_EQ(uint32_t(c.result), Events().at(0).tick);
    else EXPECT_EQ(c.result, ValueOf(0, c.field));
  }
}

TEST_F(EventListEditTest, ValuesReachTheirBytes) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 0x80 | 100, 64}, {2, 0xE0, 0, 64}, {3, 0xC0, 4, 128}});
  Open(0);
  Set(kEventFieldVelocity, 50);
  EXPECT_EQ(0x80 | 50, gEventListEdit.copy[kEventData2]) << "the velocity byte keeps its top bit";
  Open(1);
  Set(kEventFieldBend, -8192);
  EXPECT_EQ(0, gEventListEdit.copy[kEventData1]);
  EXPECT_EQ(0, gEventListEdit.copy[kEventData2]);
  Set(kEventFieldBend, 8191);
  EXPECT_EQ(0x7F, gEventListEdit.copy[kEventData1]);
  EXPECT_EQ(0x7F, gEventListEdit.copy[kEventData2]);
  Set(kEventFieldBend, 1);
  EXPECT_EQ(1, gEventListEdit.copy[kEventData1]);
  EXPECT_EQ(64, gEventListEdit.copy[kEventData2]);
  Open(2, 1);  // an instrument counting programs from 1
  EXPECT_EQ(5, GetEventListFieldValue(gEventListEdit, kEventFieldProgram));
  EXPECT_EQ(1, Set(kEventFieldProgram, 0));
  EXPECT_EQ(0, gEventListEdit.copy[kEventData1]);
}

// The time fields as the edit opens them give the event's own tick back, whatever the meter:
// an edit that changes nothing leaves the event where it was.
TEST_F(EventListEditTest, TheOpenedTimeGivesTheSameTick) {
  const struct {
    int32_t resolution, numerator, denominator;
  } kMeters[] = {{480, 4, 4}, {97, 6, 8}, {97, 4, 4}, {480, 6, 8}};
  for (const auto& m : kMeters) {
    MakeOneTrackSong(m.resolution, m.numerator, m.denominator);
    for (uint32_t tick : {1u, 2u, 47u, 48u, 49u, 96u, 97u, 288u, 289u, 480u, 481u, 1920u, 1921u, 5000u}) {
      SCOPED_TRACE(std::to_string(m.numerator) + "/" + std::to_string(m.denominator) + " at " +
                   std::to_string(m.resolution) + ", tick " + std::to_string(tick));
      Put({{tick, 0xB0, 7, 10}});
      Open(0);
      EXPECT_EQ(tick, GetEventListEditTick(gEventListEdit));
    }
  }
}

TEST_F(EventListEditTest, AnEditInPlaceChangesThatEventAloneAndUndoes) {
  MakeOneTrackSong(97, 6, 8);
  Put({{1, 0x90, 60, 100, 64}, {49, 0x90, 62, 90, 64}, {97, 0xB0, 7, 10}});
  gSongModified = 0;
  const std::string before = SavedDocument();
  Open(1);
  Set(kEventFieldVelocity, 33);
  Set(kEventFieldNote, 69);
  Set(kEventFieldChannel, 5);
  ASSERT_EQ(1, ApplyEventListEdit(&gEventListEdit));
  EXPECT_EQ((std::vector<Ev>{{1, 0x90, 60, 100, 64}, {49, 0x94, 69, 33, 64}, {97, 0xB0, 7, 10}}), Events());
  EXPECT_NE(0, gSongModified);
  ExpectUndoRestores(before);
}

TEST_F(EventListEditTest, ANewTimeMovesTheEventAfterTheEventsOfItsTick) {
  MakeOneTrackSong(97, 6, 8);
  Put({{1, 0x90, 60, 100, 64}, {145, 0xB0, 7, 10}, {145, 0x90, 64, 80, 0}, {300, 0xE0, 0, 64}});
  const std::string before = SavedDocument();
  Open(0);
  Set(kEventFieldBeat, 4);  // 3 eighths of 48 on: tick 145
  ASSERT_EQ(1, ApplyEventListEdit(&gEventListEdit));
  EXPECT_EQ((std::vector<Ev>{{145, 0xB0, 7, 10}, {145, 0x90, 64, 80, 0}, {145, 0x90, 60, 100, 64}, {300, 0xE0, 0, 64}}),
            Events());
  ExpectUndoRestores(before);
  Open(3);
  Set(kEventFieldBar, 2);
  Set(kEventFieldBeat, 1);
  Set(kEventFieldTick, 0);
  ASSERT_EQ(1, ApplyEventListEdit(&gEventListEdit));
  EXPECT_EQ((std::vector<Ev>{{1, 0x90, 60, 100, 64}, {145, 0xB0, 7, 10}, {145, 0x90, 64, 80, 0}, {289, 0xE0, 0, 64}}),
            Events()) << "moved back before its old place";
}

TEST_F(EventListEditTest, TheTickOfTicksPerBeatIsTheNextBeat) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0xB0, 7, 10}});
  Open(0);
  Set(kEventFieldTick, 480);
  EXPECT_EQ(481u, GetEventListEditTick(gEventListEdit));
}

TEST_F(EventListEditTest, ANoteMovedPastTheTrackEndLengthensTheTrack) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}});
  StoreTrackLength(1920);
  Open(0);
  Set(kEventFieldBar, 9);
  ASSERT_EQ(1, ApplyEventListEdit(&gEventListEdit));
  EXPECT_GE(GetTrackLength(), 15361u + 120 - 1);
}

// An edit is written only to the event it was opened on.
TEST_F(EventListEditTest, AGoneEventIsNotWritten) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}});
  Open(0);
  gEventListEdit.offset = 14 * 5;  // beyond the list
  EXPECT_EQ(0, ApplyEventListEdit(&gEventListEdit));
  EXPECT_EQ((std::vector<Ev>{{1, 0x90, 60, 100, 64}}), Events());
  // The list changed while the edit was open: another event lies at the edit's offset now.
  const std::vector<Ev> changed[] = {
      {{1, 0x90, 60, 100, 64}, {50, 0xB0, 7, 90}, {97, 0x90, 62, 90, 64}},  // one put before it
      {{1, 0x90, 60, 100, 64}, {97, 0x90, 63, 90, 64}},                     // another note there
  };
  for (const std::vector<Ev>& events : changed) {
    Put({{1, 0x90, 60, 100, 64}, {97, 0x90, 62, 90, 64}});
    Open(1);
    Set(kEventFieldVelocity, 33);
    Put(events);
    EXPECT_EQ(0, ApplyEventListEdit(&gEventListEdit));
    EXPECT_EQ(events, Events());
  }
}

TEST_F(EventListEditTest, InsertsTakeTheirKindAfterTheEventsOfTheirTick) {
  MakeOneTrackSong(480, 4, 4);
  Put({{100, 0xB0, 1, 5}, {200, 0x90, 60, 100, 64}});
  const std::string before = SavedDocument();
  EXPECT_EQ(kInsertValueTooLarge, InsertEventOfKind(kInsertNote, 100, 128));
  EXPECT_EQ(before, SavedDocument()) << "a value above 127 changes nothing";
  gLaneController = 300;  // above 127: volume
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertController, 100, 60));
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertPitchBend, 100, 60));
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertChannelPressure, 200, 60));
  const std::vector<Ev> events = Events();
  ASSERT_EQ(5u, events.size());
  EXPECT_EQ((Ev{100, 0xB0, 1, 5}), events[0]);
  EXPECT_EQ((Ev{100, 0xB0, 7, 0}), events[1]);
  EXPECT_EQ((Ev{100, 0xE0, 0, 64}), events[2]);
  EXPECT_EQ(200u, events[4].tick);
  EXPECT_EQ(0xD0, events[4].status);
  EXPECT_EQ(128, events[4].d2) << "no second byte";
  Edit(edit_test::kUndoItem);
  Edit(edit_test::kUndoItem);
  Edit(edit_test::kUndoItem);
  EXPECT_EQ(before, SavedDocument());
}

TEST_F(EventListEditTest, AnInsertedDataEventIsTheEmptyMessageListedWithItsByteCount) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}});
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertDataEvent, 1, 60));
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertNote, 481, 60));
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ("1|01|000|||System Exclusive||SysEx (3)|||", rows[1]);
  EXPECT_EQ(0u, rows[2].find("1|02|000|||Note|1|C3|"));
  // The empty message F0 00 F7 in a 40-byte record.
  const uint8_t* e = ListedEventAtRow(GetEventListSpan(GetCurrentTrackEventList()), 1);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(40u, GetSeqEventLength(e));
  EXPECT_EQ(2u, GetDataEventLength(e));
  EXPECT_EQ(0x00, e[kDataEventData]);
  EXPECT_EQ(0xF7, e[kDataEventData + 1]);
}

int32_t gOpenedSequenceDialog = -1;

// A click on a sequence event's name (the three data cells) opens the sequence event dialog on
// that event and leaves no field open; its length cell opens the length's field; a note's data
// cell opens its own field, no dialog.
TEST_F(EventListEditTest, ASequenceEventsNameOpensItsDialogAndItsLengthAField) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}});
  ASSERT_EQ(noErr, InsertSequenceReference(0, 961, 961 + 480));
  const SelectionHooks saved = gSelectionHooks;
  gSelectionHooks.openSequenceEventDialog = [](int32_t offset) { gOpenedSequenceDialog = offset; };
  const struct {
    int32_t row;
    int16_t column;
    bool dialog;
  } cases[] = {{1, kEventListData1Column, true},   {1, kEventListData2Column, true}, {1, kEventListData3Column, true},
               {1, kEventListLengthColumn, false}, {0, kEventListData1Column, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    gOpenedSequenceDialog = -1;
    ClickCell(c.row, c.column);
    EXPECT_EQ(c.dialog ? OffsetOf(c.row) : -1, gOpenedSequenceDialog);
    EXPECT_EQ(!c.dialog, IsValueFieldActive());
    ResetValueField();
    CloseEventListEdit();
  }
  gSelectionHooks = saved;
}

// A note played on the MIDI input while a field of a note or pressure row is open becomes the
// row's note (whichever field was open, and whatever was typed into it); Return writes it, and
// the event's other values stay. A row of another kind takes no note.
TEST_F(EventListEditTest, ANotePlayedIntoAnOpenFieldBecomesTheRowsNote) {
  const struct {
    int32_t row;
    int16_t column;
    const char* typed;
    bool taken;
    Ev after;
  } cases[] = {
      {0, kEventListData2Column, "", true, {1, 0x90, 67, 100, 64}},      // from the velocity field
      {0, kEventListData1Column, "D5", true, {1, 0x90, 67, 100, 64}},    // over a typed name
      {1, kEventListData2Column, "", true, {481, 0xA2, 67, 30}},         // polyphonic pressure
      {2, kEventListData2Column, "", false, {961, 0xB0, 7, 90}},         // a controller's value
  };
  for (const auto& c : cases) {
    MakeOneTrackSong(480, 4, 4);
    Put({{1, 0x90, 60, 100, 64}, {481, 0xA2, 62, 30}, {961, 0xB0, 7, 90}});
    ClickCell(c.row, c.column);
    ASSERT_TRUE(IsValueFieldActive()) << c.row;
    for (const char* k = c.typed; *k && HandleValueFieldKeyIfActive(uint8_t(*k)); ++k) {}
    EXPECT_EQ(c.taken, TakeNoteIntoEventList(67)) << c.row;
    if (c.taken) { EXPECT_EQ(67, GetEventListFieldValue(gEventListEdit, kEventFieldNote)); }
    HandleValueFieldKeyIfActive(kReturnCharCode);
    CloseEventListEdit();
    const std::vector<Ev> events = Events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(c.after, events[size_t(c.row)]) << c.row;
  }
  EXPECT_FALSE(TakeNoteIntoEventList(67)) << "no field open";
}

using namespace heard_test;

// A click in the mark column selects the row; a note row so selected sounds on the track's
// output, any other row does not.
TEST_F(EventListEditTest, ANoteRowSelectedInTheMarkColumnSounds) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {481, 0xB0, 7, 90}, {961, 0x90, 67, 80, 64}});
  SetDriverProcById(kHearProc, HearMessage);
  ResetNoteOffPool();
  WriteU32BE(gCurrentTrack + kTrackDriverProc, kHearProc);
  gCurrentTrack[kTrackMidiOutput] = 3;
  const struct {
    int32_t row;
    std::vector<std::vector<uint8_t>> heard;
  } cases[] = {{0, {{3, 0x90, 60, 100}}}, {1, {}}, {2, {{3, 0x90, 67, 80}}}};
  for (const auto& c : cases) {
    gHeard.clear();
    ClickCell(c.row, kEventListMarkColumn);
    EXPECT_NE(0, EventAtRow(c.row)[kEventFlags] & kEventSelected) << c.row;
    std::vector<std::vector<uint8_t>> ons;
    for (const auto& m : gHeard)
      if (m.size() == 4 && (m[1] & 0xF0) == 0x90 && m[3] != 0) ons.push_back(m);
    EXPECT_EQ(c.heard, ons) << c.row;
  }
  FlushEveryPendingNoteOff();
  SetDriverProcById(kHearProc, nullptr);
}

// The kind cell's choice mutes a note (the velocity byte's top bit) or sounds it again, one
// undoable change each; a row of another kind is left alone.
TEST_F(EventListEditTest, MutingANoteSetsItsVelocityTopBitAndUndoes) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {481, 0xB0, 7, 90}});
  const std::string before = SavedDocument();
  ASSERT_TRUE(SetNoteMuted(OffsetOf(0), 0, true));
  EXPECT_EQ((Ev{1, 0x90, 60, 0x80 | 100, 64}), Events()[0]);
  EXPECT_EQ(100, ValueOf(0, kEventFieldVelocity)) << "the velocity field shows the velocity alone";
  EXPECT_EQ(0u, Rows()[0].find("1|01|000|||Muted Note|"));
  ASSERT_TRUE(SetNoteMuted(OffsetOf(0), 0, false));
  EXPECT_EQ((Ev{1, 0x90, 60, 100, 64}), Events()[0]);
  EXPECT_FALSE(SetNoteMuted(OffsetOf(1), 1, true));
  EXPECT_EQ((Ev{481, 0xB0, 7, 90}), Events()[1]);
  Edit(edit_test::kUndoItem);
  Edit(edit_test::kUndoItem);
  EXPECT_EQ(before, SavedDocument());
}

// The help tag of a cell names what its column holds for the row's kind: a note's columns as
// they are, pressure's note and value, a controller's number and value, the value of other
// kinds; nothing outside the rows or on the end row.
TEST_F(EventListEditTest, HelpTagsNameTheCellsValueByTheRowsKind) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {2, 0xA0, 60, 30}, {3, 0xB0, 7, 90}, {4, 0xE0, 0, 64}});
  EventListGeometry g = GetEventListGeometry();
  auto pair = [&](int32_t row, int16_t column) {
    Point p{int16_t(g.listTop + row * g.lineHeight + 1),
            int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    return GetEventListHelpPair(p);
  };
  const struct {
    int32_t row;
    int16_t pairs[kEventListColumnCount];
  } cases[] = {
      {0, {0, 1, 2, 3, -1, -1, 6, 7, 8, 9, 10, 11}},
      {1, {0, 1, 2, 3, -1, -1, 6, 7, 8, 19, 19, 19}},
      {2, {0, 1, 2, 3, -1, -1, 6, 7, 18, 19, 20, -1}},
      {3, {0, 1, 2, 3, -1, -1, 6, 7, 19, 19, 19, 19}},
      {4, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},  // the end row
  };
  for (const auto& c : cases)
    for (int16_t column = 0; column < kEventListColumnCount; ++column)
      if (gEventListState.columnRight[column] > gEventListState.columnLeft[column]) {  // shown
        EXPECT_EQ(c.pairs[column], pair(c.row, column)) << "row " << c.row << " column " << column;
      }
  EXPECT_EQ(-1, GetEventListHelpPair(Point{int16_t(g.listTop - 2), gEventListState.columnLeft[kEventListData1Column]}));
  HMHelpContentRec tag{};
  ASSERT_TRUE(GetEventListHelpTag(Point{int16_t(g.listTop + 1), int16_t(gEventListState.columnLeft[kEventListData2Column] + 2)}, &tag));
  EXPECT_EQ(gEventListState.columnLeft[kEventListData2Column], gScratchRect.left) << "the cell is the tag's place";
}

// The set-up events stored with the track's instrument assignment (here a bank select) go in
// at tick 1 on the track's channel, after what lies there, as one undoable insert; without an
// assignment nothing is there to insert.
TEST_F(EventListEditTest, SetUpEventsOfTheTracksAssignmentGoInAtTheStart) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0xC3, 5, 128}, {481, 0x93, 60, 100, 64}});
  ASSERT_FALSE(TrackSetUpEvents());
  uint8_t port = 0, device = 0, channel = 0;
  GetTrackRouting(gCurrentTrack, 0, &port, &device, &channel);  // the track's own output here
  AssignmentOutput output;
  output.kind = device;
  output.port = port;
  const int32_t entry = AddInstrumentAssignment(output, uint16_t(1u << (channel & 15)), reinterpret_cast<ConstStr255Param>("\005Synth"));
  ASSERT_GE(entry, 0);
  SetAssignmentHandle(entry, kAssignmentPatchNames, NewHandleClear(16));
  SetAssignmentHandle(entry, kAssignmentBankMessages, NewBankMessages(3 * 128 + 2, 0));
  ASSERT_TRUE(TrackSetUpEvents());
  const std::string before = SavedDocument();
  ASSERT_EQ(noErr, InsertEventOfKind(kInsertSetUpEvents, 961, 60));
  const uint8_t status = uint8_t(0xB0 | (gShownTrackChannel & 0x0F));
  EXPECT_EQ((std::vector<Ev>{{1, 0xC3, 5, 128}, {1, status, 0, 3}, {1, status, 32, 2}, {481, 0x93, 60, 100, 64}}), Events());
  Edit(edit_test::kUndoItem);
  EXPECT_EQ(before, SavedDocument());
  DisposeInstrumentAssignment(entry);
}

}  // namespace
}  // namespace event_list_test

namespace event_list_test {
namespace {

// A list window three rows high with its scroll bar, as the program makes it.
class EventListFollowTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    UpdateDefaultFontInfo();  // rows as high as the list font's lines
    EventListGeometry g = GetEventListGeometry();
    CreatePlaceholderAppWindow(GetWindowSlot(kEventListKind), &gEventListRecord, kEventListKind, "Event List",
                               Rect{60, 20, int16_t(60 + g.listTop + 3 * g.lineHeight + 2), 620});
    ASSERT_NE(gEventListRecord.window, nullptr);
    LayOutEventListColumns();
    ASSERT_NE(nullptr, NewAppWindowControl(&gEventListRecord, kEventListScrollBarId, false, nullptr, nullptr));
    ShowWindow(gEventListRecord.window);
    ASSERT_EQ(3, CountVisibleEventListRows());
  }
  static constexpr int16_t kEventListScrollBarId = 131;
};

TEST_F(EventListFollowTest, TheMarkerFollowsTheSongPositionAndTheListScrollsToIt) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {481, 0xB0, 7, 1}, {961, 0x90, 62, 100, 64}, {1441, 0xB0, 7, 2}, {1921, 0x90, 64, 90, 64},
       {2401, 0xB0, 7, 3}});
  UpdateEventListScroller(&gEventListRecord);
  SetLocatePoint(481);
  EXPECT_TRUE(FollowSongPositionInEventList());
  EXPECT_EQ(1, gEventListState.playMarkerRow);
  EXPECT_EQ(0, GetEventListTopRow());
  EXPECT_FALSE(FollowSongPositionInEventList()) << "the marker stays where it is";
  SetLocatePoint(1900);  // the next event to play is the fifth
  EXPECT_TRUE(FollowSongPositionInEventList());
  EXPECT_EQ(4, GetEventListTopRow()) << "the playing row scrolled to the top";
  EXPECT_EQ(0, gEventListState.playMarkerRow);
  ApplyEventListFilterChoice(1, false, false);  // notes hidden: the row counts listed events only
  SetLocatePoint(2401);
  EXPECT_TRUE(FollowSongPositionInEventList());
  EXPECT_EQ(2, GetEventListTopRow() + gEventListState.playMarkerRow);
}

// A bar typed into the bar field and Return: the list goes to the bar's first event and the
// field stays open on that bar, its text selected (a Backspace empties it); kept so, it does not
// hold the list from following the song position, a commit of no new bar takes the list
// nowhere, and the window going to the back closes it.
TEST_F(EventListFollowTest, TheBarFieldStaysOpenAfterReturnAndHoldsNothing) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {1921, 0x90, 62, 100, 64}, {3841, 0x90, 64, 100, 64}, {5761, 0x90, 65, 100, 64},
       {7681, 0x90, 67, 100, 64}, {9601, 0x90, 69, 100, 64}});
  UpdateEventListScroller(&gEventListRecord);
  const Rect box = GetEventListGeometry().barField;
  auto typeBar = [&](const char* keys) {
    EventRecord click{};
    HandleEventListClick(&gEventListRecord, Point{int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2)}, &click);
    ASSERT_TRUE(IsValueFieldActive()) << "the bar field did not open";
    for (const char* c = keys; *c; ++c) HandleValueFieldKeyIfActive(uint8_t(*c));
  };
  typeBar("3\r");
  EXPECT_EQ(2, GetEventListTopRow()) << "the first event of bar 3 at the top";
  ASSERT_TRUE(IsValueFieldActive()) << "Return closed the bar field";
  EXPECT_TRUE(IsEventListBarFieldKept());
  EXPECT_EQ("3", std::string(reinterpret_cast<const char*>(gValueField.text + 1), gValueField.text[0]));
  // Nothing typed yet: Space, Enter and the arrows go on to the window, digits are the field's;
  // a dropped document need not wait for it.
  for (uint8_t key : {uint8_t(' '), uint8_t(kEnterCharCode), uint8_t(kLeftArrowCharCode), uint8_t(kDownArrowCharCode)})
    EXPECT_TRUE(ValueFieldPassesKey(key)) << int(key);
  for (uint8_t key : {uint8_t('4'), uint8_t(kBackspaceCharCode), uint8_t(kReturnCharCode)}) EXPECT_FALSE(ValueFieldPassesKey(key)) << int(key);
  EXPECT_TRUE(IsEventListBarFieldUnchanged());
  HandleValueFieldKeyIfActive('5');
  EXPECT_FALSE(IsEventListBarFieldUnchanged()) << "a new bar typed: a dropped document must wait for it";
  EXPECT_FALSE(ValueFieldPassesKey(' ')) << "typed into, the field gave Space away";
  RunValueFieldTextCommand(kValueFieldSelectAll);
  HandleValueFieldKeyIfActive('3');
  EXPECT_TRUE(IsEventListBarFieldUnchanged()) << "the bar it went to typed again is nothing new";
  EXPECT_TRUE(HandleValueFieldKeyIfActive(kBackspaceCharCode));
  EXPECT_EQ(0, gValueField.text[0]) << "the selected bar is not emptied by a Backspace";
  SetLocatePoint(9000);  // the last event plays, below the rows shown
  FollowSongPositionInEventList();
  const int32_t followed = GetEventListTopRow();
  EXPECT_GT(followed, 2) << "the kept field held the list";
  CommitValueFieldEdit();  // a menu item chosen, say
  EXPECT_FALSE(IsValueFieldActive());
  EXPECT_EQ(followed, GetEventListTopRow()) << "the emptied field took the list somewhere";

  typeBar("2\r");
  EXPECT_EQ(1, GetEventListTopRow());
  ActivateEventListWindow(&gEventListRecord, false);
  EXPECT_FALSE(IsValueFieldActive()) << "the bar field stayed open behind other windows";
}

// End and Home, as the program's hooks route them, scroll the open list to the first event at
// or after the new song position.
TEST_F(EventListFollowTest, ALocateScrollsTheListToTheSongPosition) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {481, 0xB0, 7, 1}, {961, 0x90, 62, 100, 64}, {1441, 0xB0, 7, 2}, {1921, 0x90, 64, 90, 64},
       {2401, 0xB0, 7, 3}});
  UpdateEventListScroller(&gEventListRecord);
  LocateAndShowInWindows(1900, kEditorWindowKindsMask);
  EXPECT_EQ(4, GetEventListTopRow());
  LocateAndShowInWindows(1, kEditorWindowKindsMask);
  EXPECT_EQ(0, GetEventListTopRow());
}

// Scrolling by lines and pages steps from the row at the top: every top row is the one the
// list counts from its start, with the notes hidden as with every kind shown, down to the end
// row and back; an edit of the list (the song changed) takes the top row again from the start.
TEST_F(EventListFollowTest, ScrolledTopRowsAreTheRowsCountedFromTheStart) {
  MakeOneTrackSong(480, 4, 4);
  std::vector<Ev> events;
  for (uint32_t k = 0; k < 40; ++k)
    events.push_back(k % 3 == 1 ? Ev{1 + 60 * k, 0xB0, uint8_t(k % 2 ? 7 : 10), uint8_t(k)} : Ev{1 + 60 * k, 0x90, uint8_t(40 + k), 90, 64});
  Put(events);
  for (bool notesHidden : {false, true}) {
    SCOPED_TRACE(notesHidden ? "notes hidden" : "every kind");
    if (notesHidden) ApplyEventListFilterChoice(1, false, false);
    UpdateEventListScroller(&gEventListRecord);
    EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
    const int16_t parts[] = {21, 21, 23, 21, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 20, 22, 22, 20, 22, 22, 22, 22,
                             22, 22, 22, 22, 22, 22};
    for (int16_t part : parts) {
      ScrollEventList(part);
      const int32_t row = GetEventListTopRow();
      EXPECT_EQ(ListedEventAtRow(span, row), GetEventListTopEvent(span)) << "part " << part << " to row " << row;
    }
    for (int k = 0; k < 40 && GetEventListTopRow() > 0; ++k) ScrollEventList(22);
    EXPECT_EQ(0, GetEventListTopRow());
    EXPECT_EQ(ListedEventAtRow(span, 0), GetEventListTopEvent(span));
  }
  ScrollEventList(23);
  ASSERT_EQ(2, GetEventListTopRow());
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  ASSERT_NE(nullptr, GetEventListTopEvent(span));
  RemoveEventAt(span.first, GetCurrentTrackEventList());  // the first note: later records move
  SetSongModified();
  span = GetEventListSpan(GetCurrentTrackEventList());
  EXPECT_EQ(ListedEventAtRow(span, 2), GetEventListTopEvent(span));
}


// The list's rows as the window's port holds them.
std::vector<uint32_t> ListPixels() {
  Rect rows = GetEventListRowRect(0);
  rows.bottom = GetEventListRowRect(CountVisibleEventListRows() - 1).bottom;
  return WindowPixels(gEventListRecord.window, rows);
}

// Pixels of ink in the mark column of a visible row, left of x or from x on.
int MarkInk(int32_t row, bool leftOfX, int16_t x) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gEventListRecord.window);
  Rect r = GetEventListRowRect(row);
  r.left = leftOfX ? 0 : x;
  r.right = leftOfX ? x : gEventListState.columnRight[kEventListMarkColumn];
  int ink = qd_test::CountPixels(r, [](uint32_t p) { return p != qd_test::kWhite; });
  SetPort(saved);
  return ink;
}

// A line scroll moves the drawn rows' pixels and draws the row it uncovers: after each line
// down and up the rows look as the whole list drawn at that top row does, the selected rows'
// marks with them; a line up at the first row changes nothing. The marks are the list's
// images: the selection mark in the mark column, the song-position marker left of it.
TEST_F(EventListFollowTest, ALineScrollShowsWhatTheWholeListDrawnThereShows) {
  MakeOneTrackSong(97, 6, 8);
  std::vector<Ev> events;
  for (uint32_t k = 0; k < 9; ++k)
    events.push_back(k % 4 == 2 ? Ev{1 + 50 * k, 0xB0, 7, uint8_t(10 * k)} : Ev{1 + 50 * k, 0x90, uint8_t(48 + 3 * k), uint8_t(20 + 9 * k), 64});
  Put(events);
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  for (int32_t n : {1, 4, 5}) ListedEventAtRow(span, n)[kEventFlags] |= kEventSelected;
  SelectWindow(gEventListRecord.window);  // in front of the editor, where its pixels show
  UpdateEventListScroller(&gEventListRecord);
  DrawEventListWindow();
  SetLocatePoint(1 + 50 * 2);
  ASSERT_TRUE(FollowSongPositionInEventList());
  const struct {
    int16_t part;
    int32_t top;
  } steps[] = {{21, 1}, {21, 2}, {21, 3}, {20, 2}, {21, 3}, {21, 4}, {20, 3}, {20, 2}, {20, 1}, {20, 0}, {20, 0}};
  for (const auto& step : steps) {
    std::vector<uint32_t> before = ListPixels();
    int32_t topBefore = GetEventListTopRow();
    ScrollEventList(step.part);
    ASSERT_EQ(step.top, GetEventListTopRow()) << "part " << step.part;
    std::vector<uint32_t> scrolled = ListPixels();
    EXPECT_EQ(step.top != topBefore, scrolled != before) << "part " << step.part << " to row " << step.top;
    DrawEventListWindow();
    EXPECT_TRUE(scrolled == ListPixels()) << "part " << step.part << " to row " << step.top;
  }
  // The selection mark right of the marker's place, the marker at the list's left edge.
  const int16_t markX = int16_t(gEventListState.columnLeft[kEventListMarkColumn] + 6);
  EXPECT_GT(MarkInk(1, false, markX), 0) << "a selected row carries its mark";
  EXPECT_EQ(0, MarkInk(0, false, markX)) << "an unselected row carries none";
  SetLocatePoint(1 + 50 * 2);
  FollowSongPositionInEventList();
  ASSERT_EQ(2, gEventListState.playMarkerRow);
  EXPECT_GT(MarkInk(2, true, markX), 0) << "the marker at the playing row";
  EXPECT_EQ(0, MarkInk(1, true, markX));
}

// A list one row longer than a bar's positive half counts keeps one row a step in the bar's
// negative half: lines, pages and a jump to a time reach the rows counted from the start, and
// the last row is the end row; one row more and the bar steps by two rows from 0.
TEST_F(EventListFollowTest, ARangeOf32768RowsIsKeptAsTheNegatedRow) {
  MakeOneTrackSong(480, 4, 4);
  const int32_t visible = CountVisibleEventListRows();
  const int32_t listed = 32768 + visible - 1;  // and the end row
  std::vector<Ev> events;
  for (int32_t k = 0; k < listed; ++k) events.push_back(Ev{uint32_t(1 + 5 * k), 0xB0, 7, uint8_t(k % 128)});
  Put(events);
  UpdateEventListScroller(&gEventListRecord);
  ControlRef bar = gEventListRecord.vScrollBar;
  ASSERT_EQ(kNegatedRowScale, gEventListState.scrollScale);
  EXPECT_EQ(-32768, GetControlMinimum(bar));
  EXPECT_EQ(0, GetControlMaximum(bar));
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  const struct {
    int16_t part;
    int32_t top;
  } steps[] = {{21, 1}, {23, 1 + visible - 1}, {20, visible - 1}, {22, 0}, {20, 0}};
  for (const auto& step : steps) {
    ScrollEventList(step.part);
    EXPECT_EQ(step.top, GetEventListTopRow()) << "part " << step.part;
    EXPECT_EQ(-step.top, GetControlValue(bar));
  }
  ScrollEventListToTime(1 + 5 * 32000);
  EXPECT_EQ(32000, GetEventListTopRow());
  EXPECT_EQ(ListedEventAtRow(span, 32000), GetEventListTopEvent(span));
  ScrollEventListToTime(1 + 5 * uint32_t(listed));
  EXPECT_EQ(32768, GetEventListTopRow());
  EXPECT_EQ(span.end, EventAtRow(visible - 1)) << "the end row last";
  ScrollEventList(21);
  EXPECT_EQ(32768, GetEventListTopRow());
  events.push_back(Ev{uint32_t(1 + 5 * listed), 0xB0, 7, 1});
  Put(events);
  UpdateEventListScroller(&gEventListRecord);
  EXPECT_EQ(2, gEventListState.scrollScale);
  EXPECT_EQ(0, GetControlMinimum(bar));
  EXPECT_LE(0, GetEventListTopRow());
}


// Where the bar steps by two rows, a line still moves one row: the row is kept while the bar
// shows its step, and the rows it names are those counted from the start; the thumb moved
// elsewhere gives the row of its step, and lines go on from there.
TEST_F(EventListFollowTest, ALineMovesOneRowWhereTheBarStepsByTwo) {
  MakeOneTrackSong(480, 4, 4);
  const int32_t visible = CountVisibleEventListRows();
  std::vector<Ev> events;
  for (int32_t k = 0; k < 32767 + visible + 100; ++k) events.push_back(Ev{uint32_t(1 + 5 * k), 0xB0, 7, uint8_t(k % 128)});
  Put(events);
  UpdateEventListScroller(&gEventListRecord);
  ASSERT_EQ(2, gEventListState.scrollScale);
  ControlRef bar = gEventListRecord.vScrollBar;
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  const struct {
    int16_t part;
    int32_t top;
  } steps[] = {{21, 1}, {21, 2}, {21, 3}, {23, 3 + visible - 1}, {20, visible + 1}, {22, 2}, {20, 1}, {20, 0}, {20, 0}};
  for (const auto& step : steps) {
    ScrollEventList(step.part);
    EXPECT_EQ(step.top, GetEventListTopRow()) << "part " << step.part;
    EXPECT_EQ(step.top / 2, GetControlValue(bar));
    EXPECT_EQ(ListedEventAtRow(span, step.top), GetEventListTopEvent(span)) << "part " << step.part;
  }
  SetControlValue(bar, 1000);  // the thumb let go
  ScrollEventList(129);
  EXPECT_EQ(2000, GetEventListTopRow());
  ScrollEventList(21);
  EXPECT_EQ(2001, GetEventListTopRow());
  EXPECT_EQ(ListedEventAtRow(span, 2001), GetEventListTopEvent(span));
}

}  // namespace
}  // namespace event_list_test
