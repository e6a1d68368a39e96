// The event list in time code and with named controllers: with the program's time display in
// time code the time takes five columns (hours, then two digits each of minutes, seconds,
// frames and subframes from the song start), typed fields move the event by the tempo map and
// an untouched time keeps its tick; a controller named for the track shows its name over the
// data columns and its value in the length column, where it is typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_help_tags.h"
#include "editing/event_list/event_list_window.h"
#include "editors/rulers/bar_ruler.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "song/conductor/song_start_offset.h"
#include "song/conductor/tempo_tables.h"
#include "song/prefs/startup_settings.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "tests/editing/event_list/event_list_fixture.h"

namespace event_list_test {
namespace {

bool gShowTimeCode = false;
bool ShowTimeCode() { return gShowTimeCode; }

// A controller-name list as the preferences keep it: a count, then one name per controller.
Handle NameList(const std::vector<std::string>& names) {
  std::string bytes = {char(names.size() >> 8), char(names.size() & 0xFF)};
  for (const std::string& n : names) bytes += char(n.size()) + n;
  Handle h = nullptr;
  EXPECT_EQ(noErr, PtrToHand(bytes.data(), &h, Size(bytes.size())));
  return h;
}

class EventListTimeCodeTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    savedRate_ = gSmpteRateCode;
    savedOffset_ = gSongStartOffset;
    savedNames_ = gSettingsResource500;
    gSettingsResource500 = nullptr;
    gSongStartOffset = 0;
    SetTimeCodeDisplaySource(ShowTimeCode);
    gShowTimeCode = true;
    CreatePlaceholderAppWindow(GetWindowSlot(kEventListKind), &gEventListRecord, kEventListKind, "Event List", Rect{60, 20, 560, 620});
    ASSERT_NE(gEventListRecord.window, nullptr);
    ShowWindow(gEventListRecord.window);
    EnsureEventListColumns();
  }
  void TearDown() override {
    ResetValueField();
    CloseEventListEditCopy();
    if (gSettingsResource500) DisposeHandle(gSettingsResource500);
    gSettingsResource500 = savedNames_;
    gShowTimeCode = false;
    SetTimeCodeDisplaySource(nullptr);
    SetSmpteFrameRate(savedRate_);
    gSongStartOffset = savedOffset_;
    EventListTest::TearDown();
  }
  // A one-track song whose time code runs at the frame rate (the song sets its own first).
  void MakeSong(int32_t resolution, int32_t numerator, int32_t denominator, uint8_t rate = 1) {
    MakeOneTrackSong(resolution, numerator, denominator);
    SetSmpteFrameRate(rate);  // 1: 25 frames a second
  }
  // A click in the middle of a cell of a visible row, the text typed and Return.
  void TypeIntoCell(int32_t row, int16_t column, const std::string& text) {
    EventListGeometry g = GetEventListGeometry();
    Point where{int16_t(g.listTop + row * g.lineHeight + g.lineHeight / 2),
                int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    EventRecord click{};
    HandleEventListClick(&gEventListRecord, where, &click);
    ASSERT_TRUE(IsValueFieldActive()) << "no field opened in column " << column;
    for (char c : text) HandleValueFieldKeyIfActive(uint8_t(c));
    HandleValueFieldKeyIfActive(kReturnCharCode);
  }
  uint8_t savedRate_ = 0;
  uint32_t savedOffset_ = 0;
  Handle savedNames_ = nullptr;
};

// At 120 quarters a minute and 480 ticks a quarter a beat lasts half a second: 12 frames and
// 40 subframes at 25 frames a second. In 6/8 at 97 the tempo counts quarters too.
TEST_F(EventListTimeCodeTest, RowsShowTheTimeCodeOfTheirTick) {
  const struct {
    int32_t resolution, numerator, denominator;
    uint32_t tick;
    const char* time;
  } kCases[] = {
      {480, 4, 4, 1, "0|00|00|00|00"},
      {480, 4, 4, 481, "0|00|00|12|40"},
      {480, 4, 4, 1 + 480 * 2 * 61, "0|01|01|00|00"},
      {480, 4, 4, 1 + 480 * 2 * 125, "0|02|05|00|00"},
      {480, 4, 4, 1 + 480 * 2 * 3 + 240, "0|00|03|06|20"},
      {97, 6, 8, 1 + 97 * 4, "0|00|02|00|00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.resolution) + ", tick " + std::to_string(c.tick));
    MakeSong(c.resolution, c.numerator, c.denominator);
    Put({{c.tick, 0xB0, 7, 1}});
    EXPECT_EQ(std::string(c.time) + "|Control|1|7|1||", Rows().front());
  }
}

// Time code lays the five fields out in the width of two digits each; bars leave columns 4
// and 5 without width, and the kind column follows the time in both.
TEST_F(EventListTimeCodeTest, TheTimeColumnsFollowTheTimeDisplay) {
  const EventListState& s = gEventListState;
  ASSERT_EQ(1, s.timeCode);
  const int16_t two = int16_t(s.columnRight[kEventListHoursColumn] - s.columnLeft[kEventListHoursColumn]);
  EXPECT_GT(two, 0);
  for (int16_t c = kEventListHoursColumn; c <= kEventListSubframesColumn; ++c)
    EXPECT_EQ(two, s.columnRight[c] - s.columnLeft[c]) << "column " << c;
  EXPECT_LT(s.columnRight[kEventListSubframesColumn], s.columnLeft[kEventListKindColumn]);
  gShowTimeCode = false;
  EnsureEventListColumns();
  EXPECT_EQ(0, s.timeCode);
  EXPECT_EQ(s.columnRight[kEventListTickColumn], s.columnLeft[4]);
  EXPECT_EQ(s.columnLeft[4], s.columnRight[kEventListSubframesColumn]);
  EXPECT_EQ(2 * (s.columnRight[kEventListBarColumn] - s.columnLeft[kEventListBarColumn]),
            4 * (s.columnRight[kEventListBeatColumn] - s.columnLeft[kEventListBeatColumn]))
      << "bars four digits wide, beats two";
}

// Each time-code field typed into a note's row at tick 481 (0:00:00:12.40): the event moves
// to the tick of the new time; the rest of the row stays.
TEST_F(EventListTimeCodeTest, TypedTimeCodeMovesTheEventByTheTempoMap) {
  const struct {
    int16_t column;
    const char* text;
    uint32_t tick;
  } kCases[] = {
      {kEventListHoursColumn, "0", 481},
      {2, "1", 481 + 480 * 2 * 60},           // minutes
      {3, "2", 481 + 480 * 4},                // seconds
      {4, "0", 20},                           // frames: half a frame remains, 0.02 s (19.2 ticks)
      {4, "24", 942},                         // 24.5 frames, 0.98 s
      {kEventListSubframesColumn, "0", 462},  // 12 frames, 0.48 s
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("column ") + std::to_string(c.column) + " '" + c.text + "'");
    MakeSong(480, 4, 4);
    Put({{481, 0x90, 60, 100, 64}});
    TypeIntoCell(0, c.column, c.text);
    ASSERT_EQ(1u, Events().size());
    EXPECT_NEAR(double(c.tick), double(Events()[0].tick), 1.0);
    EXPECT_EQ(60, Events()[0].d1);
    EXPECT_EQ(100, Events()[0].d2);
  }
}

// A tick that time code cannot show exactly keeps its tick when only another field is typed.
TEST_F(EventListTimeCodeTest, AnUntouchedTimeKeepsTheTick) {
  MakeSong(480, 4, 4);
  for (uint32_t tick : {2u, 7u, 483u, 1001u}) {
    SCOPED_TRACE(tick);
    Put({{tick, 0x90, 60, 100, 64}});
    TypeIntoCell(0, kEventListData2Column, "77");
    ASSERT_EQ(1u, Events().size());
    EXPECT_EQ(tick, Events()[0].tick);
    EXPECT_EQ(77, Events()[0].d2);
  }
}

// Drop-frame 29.97 skips frames 0 and 1 at second 0 of minutes that are not a multiple of 10.
TEST_F(EventListTimeCodeTest, DropFrameRefusesTheSkippedFrames) {
  MakeSong(480, 4, 4, 2);
  Put({{1, 0x90, 60, 100, 64}});
  ASSERT_TRUE(OpenEventListEdit(OffsetOf(0), 0, 0));
  const struct {
    int32_t minutes, seconds, lowest;
  } kCases[] = {{1, 0, 2}, {9, 0, 2}, {10, 0, 0}, {0, 0, 0}, {1, 1, 0}, {11, 0, 2}};
  for (const auto& c : kCases) {
    gEventListEdit.code[1] = c.minutes;
    gEventListEdit.code[2] = c.seconds;
    EventListFieldSpec spec = GetEventListFieldSpec(gEventListEdit, kEventFieldFrames);
    EXPECT_EQ(c.lowest, spec.minimum) << c.minutes << ":" << c.seconds;
    EXPECT_EQ(29, spec.maximum);
  }
}

// Controller 7 named in the default list, 10 not: the named row shows the name and the value
// in the length column, where a typed value goes; the other row its number and value. The
// help tags follow.
TEST_F(EventListTimeCodeTest, NamedControllersShowTheirNameAndTakeTheirValueInTheLengthColumn) {
  gShowTimeCode = false;
  EnsureEventListColumns();
  std::vector<std::string> names(128);
  names[7] = "Main Volume";
  gSettingsResource500 = NameList(names);
  MakeSong(480, 4, 4);
  Put({{1, 0xB0, 7, 100}, {2, 0xB0, 10, 64}});
  std::vector<std::string> rows = Rows();
  EXPECT_EQ("1|01|000|||Control|1|Main Volume|||100", rows.at(0));
  EXPECT_EQ("1|01|001|||Control|1|10|64||", rows.at(1));
  EXPECT_EQ(kEventFieldControllerName, FindEventListField(GetEventListSpan(GetCurrentTrackEventList()).first, kEventListData2Column));
  TypeIntoCell(0, kEventListLengthColumn, "33");
  EXPECT_EQ(33, Events().at(0).d2);
  EXPECT_EQ(7, Events().at(0).d1);
  EventListGeometry g = GetEventListGeometry();
  auto pair = [&](int16_t column) {
    Point p{int16_t(g.listTop + 1), int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    return GetEventListHelpPair(p);
  };
  EXPECT_EQ(18, pair(kEventListData1Column));
  EXPECT_EQ(18, pair(kEventListData3Column));
  EXPECT_EQ(19, pair(kEventListLengthColumn));
  gShowTimeCode = true;
  EnsureEventListColumns();
  EXPECT_EQ(15, pair(kEventListHoursColumn));
  EXPECT_EQ(17, pair(3));
  EXPECT_EQ(4, pair(4));
}

}  // namespace
}  // namespace event_list_test
