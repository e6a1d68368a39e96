// The event list's rows: each kind's columns, the time split by the meter map in 4/4 and in
// 6/8 at an odd resolution, the end row at the track's length, and which events the filter
// lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editing/event_list/controller_filter_dialog.h"
#include "editing/event_list/event_list_menus.h"
#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_rows.h"
#include "performance/child_songs.h"
#include "platform/memory/memory.h"
#include "song/events/event_lists.h"
#include "song/model/child_sequences.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/events/seq_event.h"
#include "song/model/track_length.h"
#include "tests/editing/event_list/event_list_fixture.h"

namespace event_list_test {
namespace {

using value_test::Ev;

TEST_F(EventListTest, RowsShowEachKindsColumns) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64},
       {481, 0x93, 62, 0x80 | 90, 0},
       {1921, 0xA1, 64, 30},
       {2000, 0xB0, 7, 100},
       {2001, 0xB2, 10, 128},
       {2400, 0xC0, 5, 128},
       {2401, 0xC0, 0, 3},
       {2880, 0xD0, 40, 128},
       {3000, 0xE0, 0, 64},
       {3001, 0xEF, 0x7F, 0x7F},
       {3002, 0xE0, 0, 0}});
  StoreTrackLength(7681);
  const std::vector<std::string> expected = {
      "1|01|000|||Note|1|C3|100|64|120",
      "1|02|000|||Muted Note|4|D3|90|0|120",
      "2|01|000|||Poly Press.|2|E3|30||",
      "2|01|079|||Control|1|7|100||",
      "2|01|080|||Control|3|10|||",      // a value of 128 is none
      "2|01|479|||Program|1|5|||",
      "2|02|000|||Program|1|0|3||",
      "2|02|479|||Ch. Press.|1|40|||",
      "2|03|119|||Bend|1|0|||",
      "2|03|120|||Bend|16|8191|||",
      "2|03|121|||Bend|1|-8192|||",
      "5|01|000|||End|||||",
  };
  EXPECT_EQ(expected, Rows());
}

// A sequence event's row names the sequence it plays, across the three data cells, with its
// length; a name-less child shows the untitled name.
TEST_F(EventListTest, ASequenceRowNamesItsSequence) {
  MakeOneTrackSong(480, 4, 4);
  ASSERT_EQ(0, SetChildCount(2));
  for (int32_t n = 0; n < 2; ++n) {
    ASSERT_EQ(noErr, PushSongContext());
    GetChildSequence(n);
    ASSERT_EQ(noErr, AddChildSequence(false, SongBlockSize(0)));
    PopSongContext();
  }

  uint8_t* child = reinterpret_cast<uint8_t*>(HandleData(GetChildSequence(1)));
  const char kName[] = "Verse Riff";
  child[kSongName] = uint8_t(sizeof kName - 1);
  std::memcpy(child + kSongName + 1, kName, sizeof kName - 1);

  ASSERT_EQ(noErr, InsertSequenceReference(1, 481, 481 + 960));
  ASSERT_EQ(noErr, InsertSequenceReference(0, 1921, 1921 + 480));
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  EventListRowText text;
  FormatEventListRow(ListedEventAtRow(span, 0), 0, 0, &text);
  EXPECT_EQ("Verse Riff", std::string(reinterpret_cast<const char*>(text.cell[kEventListData1Column] + 1),
                                      text.cell[kEventListData1Column][0]));
  EXPECT_EQ(kEventListData3Column, text.lastColumn[kEventListData1Column]) << "clipped to the data cells";
  const std::string rows[] = {Row(ListedEventAtRow(span, 0)), Row(ListedEventAtRow(span, 1))};
  EXPECT_NE(std::string::npos, rows[0].find("|Verse Riff|")) << rows[0];
  EXPECT_NE(std::string::npos, rows[0].find("|0000960")) << rows[0];
  Str255 untitled;
  GetChildDisplayName(0, untitled);
  ASSERT_GT(untitled[0], 0);
  EXPECT_NE(std::string::npos, rows[1].find("|" + std::string(reinterpret_cast<const char*>(untitled + 1), untitled[0]) + "|"))
      << rows[1];
}

TEST_F(EventListTest, ANoteOfNoLengthShowsDotsAndProgramsCountFromTheBase) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {2, 0xC0, 5, 128}});
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  SetNoteDuration(span.first, 0);
  EXPECT_EQ("1|01|000|||Note|1|C3|100|64|...", Row(ListedEventAtRow(span, 0)));
  EXPECT_EQ("1|01|001|||Program|1|6|||", Row(ListedEventAtRow(span, 1), 1));
}

// Times through the meter map: 4/4 at 480, 6/8 at 97 ticks a quarter (an eighth is 48 ticks
// and a bar 288), the end row at the track's length and never below tick 1.
TEST_F(EventListTest, TimesFollowTheMeter) {
  const struct {
    int32_t resolution, numerator, denominator;
    uint32_t tick;
    const char* time;
  } kCases[] = {
      {480, 4, 4, 1, "1|01|000"},     {480, 4, 4, 480, "1|01|479"},   {480, 4, 4, 481, "1|02|000"},
      {480, 4, 4, 1921, "2|01|000"},  {480, 4, 4, 1920, "1|04|479"},  {97, 6, 8, 1, "1|01|000"},
      {97, 6, 8, 48, "1|01|047"},     {97, 6, 8, 49, "1|02|000"},     {97, 6, 8, 288, "1|06|047"},
      {97, 6, 8, 289, "2|01|000"},    {97, 6, 8, 300, "2|01|011"},    {97, 6, 8, 2881, "11|01|000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " at " +
                 std::to_string(c.resolution) + ", tick " + std::to_string(c.tick));
    MakeOneTrackSong(c.resolution, c.numerator, c.denominator);
    Put({{c.tick, 0xB0, 7, 1}});
    EXPECT_EQ(std::string(c.time) + "|||Control|1|7|1||", Rows().front());
    StoreTrackLength(c.tick);
    EXPECT_EQ(std::string(c.time) + "|||End|||||", Rows().back());
  }
  StoreTrackLength(0);
  EXPECT_EQ("1|01|000|||End|||||", Rows().back()) << "the end row stands at tick 1 at least";
}

TEST_F(EventListTest, TheFilterListsTheChosenKinds) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {2, 0xB0, 7, 100}, {3, 0xB0, 1, 100}, {4, 0xE0, 0, 64}});
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  ASSERT_EQ(4, CountListedEvents(span));
  ApplyEventListFilterChoice(1, false, false);  // hide notes
  EXPECT_EQ(3, CountListedEvents(span));
  EXPECT_EQ("1|01|001|||Control|1|7|100||", Row(ListedEventAtRow(span, 0)));
  ApplyEventListFilterChoice(3, false, false);  // hide controllers: their numbers follow
  EXPECT_EQ(1, CountListedEvents(span));
  EXPECT_EQ(0, gEventListState.controllerMask[0]);
  ApplyEventListFilterChoice(6, true, false);   // Shift: all but pitch bend, controllers again
  EXPECT_EQ(3, CountListedEvents(span));
  EXPECT_EQ(2, CountListedBefore(span, ListedEventAtRow(span, 2)));
  ApplyEventListFilterChoice(1, false, true);   // Option: notes only
  EXPECT_EQ(1, CountListedEvents(span));
  ApplyEventListFilterChoice(1, false, false);  // every kind hidden: the end row alone
  EXPECT_EQ(0, CountListedEvents(span));
  EXPECT_EQ(span.end, ListedEventAtRow(span, 0));
  EXPECT_NE(std::string::npos, Rows().front().find("|||End|||||"));
}

// The controller filter dialog's buttons and box: controllers shown one by one, All, None,
// and the controller kind following whether any number is shown when the dialog closes.
TEST_F(EventListTest, TheControllerFilterShowsTheChosenNumbers) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0xB0, 7, 100}, {2, 0xB0, 10, 64}, {3, 0xB0, 127, 1}, {4, 0x90, 60, 100, 64}});
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  uint8_t* mask = gEventListState.controllerMask;
  ApplyControllerFilterHit(kControllerFilterNoneItem, -1, mask);
  ApplyControllerFilterHit(kControllerFilterNamesItem, 10, mask);
  ApplyControllerFilterHit(kControllerFilterNamesItem, 127, mask);
  ApplyControllerFilterHit(kControllerFilterNamesItem, 128, mask);  // outside: nothing
  ApplyControllerFilterHit(kControllerFilterNamesItem, -1, mask);   // nothing chosen
  SyncControllerKindWithMask();
  EXPECT_EQ(3, CountListedEvents(span)) << "controllers 10 and 127, and the note";
  ApplyControllerFilterHit(kControllerFilterNamesItem, 127, mask);  // a second click hides it
  EXPECT_EQ(2, CountListedEvents(span));
  ApplyControllerFilterHit(kControllerFilterNoneItem, -1, mask);
  SyncControllerKindWithMask();
  EXPECT_FALSE(gEventListState.displayMask & 0x04) << "no number shown: the kind is hidden";
  EXPECT_EQ(1, CountListedEvents(span));
  ApplyControllerFilterHit(kControllerFilterAllItem, -1, mask);
  SyncControllerKindWithMask();
  EXPECT_TRUE(gEventListState.displayMask & 0x04);
  EXPECT_EQ(4, CountListedEvents(span));
}

TEST_F(EventListTest, HiddenEventsLoseTheirSelection) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {2, 0xB0, 7, 100}});
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  span.first[kEventFlags] |= kEventSelected;
  NextListedRecord(span, span.first)[kEventFlags] |= kEventSelected;
  ApplyEventListFilterChoice(3, false, false);
  EXPECT_TRUE(span.first[kEventFlags] & kEventSelected) << "the listed note keeps its selection";
  EXPECT_FALSE(NextListedRecord(span, span.first)[kEventFlags] & kEventSelected);
}

TEST_F(EventListTest, ADamagedRecordEndsTheWalk) {
  MakeOneTrackSong(480, 4, 4);
  Put({{1, 0x90, 60, 100, 64}, {2, 0x40, 0, 0}, {3, 0xB0, 7, 100}});
  EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
  // The second record claims a stored length far beyond the list.
  uint8_t* data = NextListedRecord(span, span.first);
  WriteU32BE(data + kEventVariableLength, 0x7FFFFFF0);
  span = GetEventListSpan(GetCurrentTrackEventList());
  EXPECT_LE(CountListedEvents(span), 2);
  EXPECT_EQ(span.end, ListedEventAtRow(span, 5));
}

}  // namespace
}  // namespace event_list_test

#include "platform/dialogs/dialog_resources.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace event_list_test {
namespace {

// The controller filter's dialog opens from the program's own resources with its six items
// (a text of odd length in an item list must be followed by its pad byte, else the items
// after it are misread and the dialog cannot open); and so does every other item list there.
TEST_F(EventListTest, TheControllerFilterAndEveryDialogItemListOfTheProgramRead) {
  DialogRef dialog = GetNewDialog(kControllerFilterDialogId, nullptr, reinterpret_cast<WindowRef>(-1));
  ASSERT_NE(nullptr, dialog) << "error " << GetDialogError();
  EXPECT_EQ(6, CountDITL(dialog));
  DisposeDialog(dialog);
  const SInt16 lists = Count1Resources(FourCC("DITL"));
  ASSERT_GT(lists, 0);
  for (SInt16 n = 1; n <= lists; ++n) {
    Handle h = Get1IndResource(FourCC("DITL"), n);
    ASSERT_TRUE(h);
    SInt16 id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    std::vector<DialogItemTemplate> items;
    EXPECT_TRUE(ParseDialogItemList(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), &items)) << "DITL " << id;
  }
}

}  // namespace
}  // namespace event_list_test
