// The section list: mapping play positions through the repeats, inserting, deleting,
// installing a stored list, shifting and scaling with time edits, and resetting a track's
// play position.
#include <array>

#include "song/events/time_selection.h"
#include "song/model/track_length.h"
#include "tests/song/sections/section_fixture.h"

namespace {

using SectionListTest = SectionTest;

TEST_F(SectionListTest, PositionsMapThroughTheRepeatsOfASection) {
  // The section is 100 ticks long and played 3 times, so its repeats end at 100 + 3 × 100 = 400.
  // In the table, 350 maps to 100 + (350 − 100) mod 100 = 150 on pass (350 − 100) / 100 = 2,
  // counting passes from 0.
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  EXPECT_EQ(400u, Entry(0).repeatsEnd);
  struct Case {
    uint32_t position, mapped, repeat;
  } cases[] = {{50, 50, 0},   {100, 100, 0}, {150, 150, 0}, {250, 150, 1},
               {350, 150, 2}, {399, 199, 2}, {400, 400, 0}, {401, 401, 0}, {5000, 5000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.mapped, MapPositionThroughSections(c.position)) << c.position;
    // The repeat counter is checked only for positions inside the repeats; at 400 and beyond the
    // test expects nothing of it.
    if (c.position < 400) { EXPECT_EQ(c.repeat, Entry(0).currentRepeat) << c.position; }
  }
}

// At the tick where a section's repeats end they are over: the track goes on from that tick,
// or a section that begins there plays its first pass; the counters show no repeat there.
// Bar-long sections at 480 ticks a quarter: 4/4 bar 2 (1921..3841) twice, 6/8 bar 2
// (1441..2881) three times, both over at the bar line 5761; behind the 4/4 one, bar 4
// (5761..7681) twice.
TEST_F(SectionListTest, WhereTheRepeatsEndTheTrackGoesOn) {
  // A long track, so that every tick of the cases lies inside it.
  StoreTrackLength(20000);
  struct Case {
    const char* what;
    std::vector<std::array<uint32_t, 3>> sections;
    struct Tick {
      uint32_t position, mapped;
      int32_t index;    // the entry the mapping found (the count of entries: behind them all)
      uint32_t shown;   // the repeat the counters show
    };
    std::vector<Tick> ticks;
  } cases[] = {
      {"4/4",
       {{1921, 3841, 2}},
       {{1920, 1920, 0, 0}, {1921, 1921, 0, 1}, {3840, 3840, 0, 1}, {3841, 1921, 0, 2}, {5760, 3840, 0, 2},
        {5761, 5761, 1, 0}, {5762, 5762, 1, 0}}},
      {"6/8",
       {{1441, 2881, 3}},
       {{1441, 1441, 0, 1}, {2880, 2880, 0, 1}, {2881, 1441, 0, 2}, {4321, 1441, 0, 3}, {5760, 2880, 0, 3},
        {5761, 5761, 1, 0}, {5762, 5762, 1, 0}}},
      {"4/4, then bar 4",
       {{1921, 3841, 2}, {5761, 7681, 2}},
       {{5760, 3840, 0, 2}, {5761, 5761, 1, 0}, {7680, 7680, 1, 0}, {7681, 5761, 1, 0}, {9600, 7680, 1, 0},
        {9601, 9601, 2, 0}}},
  };
  for (const Case& c : cases) {
    for (const auto& s : c.sections) ASSERT_EQ(noErr, InsertSection(s[0], s[1], s[2]));
    for (const auto& t : c.ticks) {
      // The peeking mapping is used so that one tick's lookup leaves nothing behind for the next.
      // In the 4/4 case the section is 1920 ticks long and its repeats end at 1921 + 2 × 1920 =
      // 5761, so 5760 maps to 1921 + 3839 mod 1920 = 3840 on the second pass, shown as 2.
      SectionMapping m = PeekPositionThroughSections(gCurrentTrack, t.position);
      EXPECT_EQ(t.mapped, m.mapped) << c.what << " at " << t.position;
      EXPECT_EQ(t.index, m.index) << c.what << " at " << t.position;
      EXPECT_EQ(t.shown, GetDisplayedSectionRepeat(gCurrentTrack, t.position)) << c.what << " at " << t.position;
    }
    // Cleared after each case so the next one starts with no sections.
    DisposeTrackSectionList(gCurrentTrack);
  }
}

TEST_F(SectionListTest, SecondSectionTakesPositionsBehindTheFirstsRepeats) {
  ASSERT_EQ(noErr, InsertSection(500, 600, 2));
  ASSERT_EQ(noErr, InsertSection(100, 200, 2));  // goes in front: the list stays sorted
  ASSERT_EQ((std::vector<std::array<uint32_t, 3>>{{100, 200, 2}, {500, 600, 2}}), Entries());
  // Each section maps only between its own start and repeats end (100..300 and 500..700). So 350,
  // lying between them, and 701, lying past both, come back as they are, and 650 is the second
  // pass of the later section.
  EXPECT_EQ(150u, MapPositionThroughSections(250));
  EXPECT_EQ(350u, MapPositionThroughSections(350));
  EXPECT_EQ(550u, MapPositionThroughSections(650));
  EXPECT_EQ(1u, Entry(1).currentRepeat);
  EXPECT_EQ(701u, MapPositionThroughSections(701));
}

TEST_F(SectionListTest, EndlessSectionTakesEveryLaterPosition) {
  ASSERT_EQ(noErr, InsertSection(100, 200, 0));
  EXPECT_EQ(kEndlessRepeatsEnd, Entry(0).repeatsEnd);
  StoreTrackLength(2000000);  // a track that lasts that long
  // With count 0 the repeats never end: 1000037 is (1000037 − 100) / 100 = 9999 passes in, at
  // offset 37, so it maps to 137.
  EXPECT_EQ(137u, MapPositionThroughSections(1000037));
  EXPECT_EQ(9999u, Entry(0).currentRepeat);
  // Once the repeat begins behind the track's own length, the position stays as it is.
  EXPECT_EQ(3000037u, MapPositionThroughSections(3000037));
}

TEST_F(SectionListTest, SectionOfLengthZeroMapsNothing) {
  ASSERT_EQ(noErr, InsertSection(100, 100, 3));
  // Start equals end, so the section has no length and every position, its start included, comes
  // back unchanged.
  for (uint32_t p : {50u, 100u, 101u, 350u}) EXPECT_EQ(p, MapPositionThroughSections(p));
}

TEST_F(SectionListTest, DisplayMappingLeavesListAndTrackAlone) {
  WriteU32BE(gCurrentTrack + kTrackTickLength, 1000);
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  std::vector<uint8_t> list = HandleBytes(List());
  uint32_t length = ReadU32BE(gCurrentTrack + kTrackTickLength);
  // Peeking reports the mapped tick, the pass (2, counted from 0) and where that pass began: 100 +
  // 2 × 100 = 300.
  SectionMapping m = PeekPositionThroughSections(gCurrentTrack, 350);
  EXPECT_EQ(150u, m.mapped);
  EXPECT_EQ(2u, m.repeat);
  EXPECT_EQ(300u, m.currentStart);
  EXPECT_EQ(list, HandleBytes(List()));
  EXPECT_EQ(length, ReadU32BE(gCurrentTrack + kTrackTickLength));
  // The playing mapping stores what it found and the play limit of the section.
  MapPositionThroughSections(350);
  // The list bytes differ after the call, so the playing mapping wrote into the list itself.
  EXPECT_NE(list, HandleBytes(List()));
  EXPECT_EQ(200u, ReadU32BE(gCurrentTrack + kTrackTickLength));
}

TEST_F(SectionListTest, PastTheLastSectionTheTrackGetsItsOwnLengthBack) {
  ASSERT_EQ(noErr, InsertSection(100, 200, 2));
  uint32_t own = ReadU32BE(gCurrentTrack + kTrackTickLength);
  ASSERT_GE(own, 300u);  // the track's end covers the repeats
  MapPositionThroughSections(250);
  // Inside the repeats the length field is cut to the section's end, 200.
  EXPECT_EQ(200u, ReadU32BE(gCurrentTrack + kTrackTickLength));
  // 301 lies past the repeats end, 100 + 2 × 100 = 300, so the field returns to the value read
  // before any mapping.
  MapPositionThroughSections(301);
  EXPECT_EQ(own, ReadU32BE(gCurrentTrack + kTrackTickLength));
}

TEST_F(SectionListTest, TrackReportsItsSavedLengthWhilePlayingBySections) {
  ASSERT_EQ(noErr, InsertSection(100, 200, 2));
  uint32_t own = GetTrackLength();
  // With both the track's section mode flag and gSectionMode set, GetTrackLength reports the saved
  // length even though the mapping below writes 200 into the field.
  gCurrentTrack[kTrackModeFlags] |= kTrackModeSection;
  gSectionMode = 1;
  MapPositionThroughSections(250);
  EXPECT_EQ(own, GetTrackLength());
  gSectionMode = 0;
  EXPECT_EQ(200u, GetTrackLength());  // stopped: the field as it stands
}

TEST_F(SectionListTest, InsertingSetsTheLoopFlagAndCoversTheRepeats) {
  // The flag is set beforehand so the test can show that inserting clears it.
  gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagLengthIgnoresSections;
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  EXPECT_TRUE(Loops());
  EXPECT_FALSE(gCurrentTrack[kTrackPlayFlags] & kTrackPlayFlagLengthIgnoresSections);
  EXPECT_EQ(kNewSectionListBytes, GetHandleSize(List()));
  // Three passes of 100 ticks from 100 end at 400, so the length reaches at least their last tick,
  // 399.
  EXPECT_GE(GetTrackLength(), 399u);
}

TEST_F(SectionListTest, DeletingTheLastEntryDisposesTheList) {
  uint32_t handles = CountLiveHandles();
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  ASSERT_EQ(noErr, InsertSection(300, 400, 1));
  // Only the entry 300..400 lies inside 300..500, so only it goes.
  DeleteSectionsInRange(300, 500, false);
  EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{100, 200, 3}}), Entries());
  DeleteSectionsInRange(100, 150, false);  // its end lies outside: it stays
  EXPECT_TRUE(List());
  // With the last argument true, the entry goes although only its start lies in the range. It was
  // the last one, so the list handle is disposed, the track's list field is zeroed and the loop
  // flag cleared.
  DeleteSectionsInRange(100, 150, true);
  EXPECT_FALSE(List());
  EXPECT_EQ(0u, ReadU32BE(gCurrentTrack + kTrackSectionList));
  EXPECT_FALSE(Loops());
  // The count of live handles is back where it began, so no handle of the list is left over.
  EXPECT_EQ(handles, CountLiveHandles());
}

TEST_F(SectionListTest, AddSectionEditsAnEntryAndKeepsTheOrder) {
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  ASSERT_EQ(noErr, InsertSection(300, 400, 1));
  // Entry 0 (100..200 × 3) is replaced by 500..600 and the list is re-sorted, so the edited entry
  // now comes after 300..400.
  ASSERT_EQ(noErr, AddSection(500, 600, 0, false, 0));
  EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{300, 400, 1}, {500, 600, 0}}), Entries());
  ASSERT_EQ(noErr, AddSection(50, 60, 2, false, 7));  // past the entries: a new one
  EXPECT_EQ(3u, Entries().size());
  // The new entry sorts in front of the others.
  EXPECT_EQ(50u, Entry(0).start);
}

Handle StoredList(const std::vector<std::array<uint32_t, 3>>& entries) {
  // Room for one entry more than given; NewHandleClear leaves it zeroed after the last written
  // entry.
  Handle h = NewHandleClear(kSectionHeaderBytes + kSectionEntryBytes * Size(entries.size() + 1));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(h)) + kSectionHeaderBytes + kSectionEntryBytes * i;
    WriteU32BE(e + kSectionStart, entries[i][0]);
    WriteU32BE(e + kSectionEnd, entries[i][1]);
    WriteU32BE(e + kSectionRepeatCount, entries[i][2]);
    // The repeats end is computed the way the entry's own fields define it, so the stored list
    // starts out consistent.
    WriteU32BE(e + kSectionRepeatsEnd, SectionRepeatsEnd(entries[i][0], entries[i][1], entries[i][2]));
  }
  return h;
}

TEST_F(SectionListTest, InstallingAStoredListFitsTheCountsIntoTheSong) {
  struct Case {
    std::vector<std::array<uint32_t, 3>> stored, installed;
  } cases[] = {
      // An endless section takes the repeats that fit: 1000 / 300.
      {{{100, 400, 0}}, {{100, 400, 3}}},
      // A counted section stays counted even when longer than the song.
      {{{100, 2100, 5}}, {{100, 2100, 1}}},
      {{{100, 200, 2}, {300, 400, 50}}, {{100, 200, 2}, {300, 400, 10}}},
      // A start beyond the song ends the list there.
      {{{100, 200, 2}, {1001, 1100, 2}, {50, 60, 1}}, {{100, 200, 2}}},
  };
  uint32_t handles = CountLiveHandles();
  for (const Case& c : cases) {
    Handle stored = StoredList(c.stored);
    // Installing takes over the stored handle, which is no longer valid afterwards. Counts are
    // fitted to a song length of 1000: 300..400 × 50 is cut to 1000 / 100 = 10, 100..2100 × 5
    // keeps a count of 1, and 100..200 × 2 stays at 2.
    ASSERT_EQ(noErr, InstallSectionList(gCurrentTrack, stored, 1000));
    EXPECT_FALSE(IsValidHandle(stored));
    EXPECT_EQ(c.installed, Entries());
    EXPECT_TRUE(Loops());
    // Cleared so each case installs into a track without a list.
    DisposeTrackSectionList(gCurrentTrack);
  }
  // Every stored and installed list is gone again.
  EXPECT_EQ(handles, CountLiveHandles());
}

TEST_F(SectionListTest, TimeEditsShiftAndAdjustTheSections) {
  // Section 100..200 x3 (repeats end 400) under an edit at P..selection end.
  struct Case {
    const char* what;
    int32_t delta;
    uint32_t selStart, selEnd;
    std::array<uint32_t, 3> after;
  } cases[] = {
      {"insert before", 50, 50, 50, {150, 250, 3}},
      {"insert at the start", 50, 100, 100, {150, 250, 3}},
      {"insert inside", 50, 150, 150, {100, 250, 3}},
      {"insert in the repeats", 50, 250, 250, {100, 200, 3}},  // (400 + 50 - 100) / 100
      {"insert in the repeats, off a period", 150, 250, 250, {100, 200, 4}},
      {"insert behind the repeats", 50, 450, 450, {100, 200, 3}},
      {"remove before", -30, 20, 50, {70, 170, 3}},
      {"remove across the start", -60, 80, 140, {80, 140, 3}},
      {"remove inside", -20, 150, 170, {100, 180, 3}},
      {"remove across the end", -50, 180, 230, {100, 180, 3}},
      {"remove in the repeats", -100, 250, 350, {100, 200, 2}},
  };
  for (const Case& c : cases) {
    Handle list = StoredList({{100, 200, 3}});
    // Worked cases: inserting 50 in the repeats gives (400 + 50 − 100) / 100 = 3 passes, rounded
    // down. Inserting 150 gives 450 / 100 = 4, and removing 100 there gives (400 − 100 − 100) /
    // 100 = 2. Removing 80..140 moves the start to 80 and the end to 200 − 60 = 140.
    ShiftSectionList(list, c.delta, c.selStart, c.selEnd);
    SectionFields f;
    ASSERT_TRUE(GetSectionFields(list, 0, &f));
    EXPECT_EQ(c.after, (std::array<uint32_t, 3>{f.start, f.end, f.count})) << c.what;
    // Whatever changed, the stored repeats end must agree with the new start, end and count.
    EXPECT_EQ(SectionRepeatsEnd(f.start, f.end, f.count), f.repeatsEnd) << c.what;
    DisposeHandle(list);
  }
}

TEST_F(SectionListTest, RemovingTimeDropsTheSectionsInsideTheSelection) {
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  ASSERT_EQ(noErr, InsertSection(500, 600, 2));
  ASSERT_EQ(noErr, InsertSection(900, 950, 1));
  SetTimeRange(450, 700);
  // 500..600 lies inside 450..700 and is dropped. 900..950 lies behind the selection and moves
  // back by 250 to 650..700, while 100..200 lies before it and stays.
  ShiftSections(-250);
  EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{100, 200, 3}, {650, 700, 1}}), Entries());
  SetTimeRange(1, 2000);
  ShiftSections(-1999);
  // Removing nearly all the time drops every entry, and the emptied list is disposed.
  EXPECT_FALSE(List());
}

TEST_F(SectionListTest, ScalingTakesTheSectionsStartingInTheSelection) {
  ASSERT_EQ(noErr, InsertSection(50, 90, 2));
  ASSERT_EQ(noErr, InsertSection(101, 201, 3));
  ASSERT_EQ(noErr, InsertSection(301, 351, 1));
  SetTimeRange(100, 300);
  // Only 101..201 starts inside 100..300: its length of 100 becomes 150, so it ends at 251. 50..90
  // starts before the range and 301..351 behind it, so both stay.
  ScaleSections(1.5);
  EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{50, 90, 2}, {101, 251, 3}, {301, 351, 1}}), Entries());
  EXPECT_EQ(101u + 3 * 150, Entry(1).repeatsEnd);
}

TEST_F(SectionListTest, TrackLoopWrapsOverItsLength) {
  struct Case {
    uint32_t length, position, wrapped;
  } cases[] = {{11, 5, 5}, {11, 9, 9}, {11, 10, 0}, {11, 25, 5}, {1, 7, 0}, {0, 7, 0}};
  for (const Case& c : cases) {
    WriteU32BE(gCurrentTrack + kTrackTickLength, c.length);
    // The cases match position mod (length − 1): with length 11, 25 gives 25 mod 10 = 5 and 10
    // gives 0, while lengths 1 and 0 always give 0.
    EXPECT_EQ(c.wrapped, WrapTrackPosition(c.position)) << c.length << " " << c.position;
  }
}

TEST_F(SectionListTest, ResettingATrackMapsItsPositionAndFindsTheNextEvent) {
  SetCurrentTrackEvents(MakeRecords({{'L', 1, 0x90}, {'L', 120, 0x90}, {'L', 160, 0x90}, {'L', 700, 0x90}}));
  WriteU32BE(gCurrentTrack + kTrackPendingWord, 7);
  WriteU16BE(gCurrentTrack + kTrackCentre72, 300);
  ASSERT_EQ(noErr, InsertSection(100, 200, 3));
  // Resetting at 351 gives position 150 inside the section, and the next event is the one at 160,
  // the third record. The pending word is cleared and the bend field set back to 8192.
  TrackPositionReset r = ResetTrackPosition(gCurrentTrack, 351);
  EXPECT_EQ(150u, r.position);
  EXPECT_EQ(2 * kLongEventSize, r.nextEvent);  // the event at 160
  EXPECT_EQ(0u, ReadU32BE(gCurrentTrack + kTrackPendingWord));
  EXPECT_EQ(8192u, ReadU16BE(gCurrentTrack + kTrackCentre72));
  // A track that shows its alternate regions keeps its bend; an inactive one is only parked.
  WriteU16BE(gCurrentTrack + kTrackCentre72, 300);
  gCurrentTrack[kTrackOutputFlags] |= kTrackOutputSecondRegions;
  ResetTrackPosition(gCurrentTrack, 351);
  EXPECT_EQ(300u, ReadU16BE(gCurrentTrack + kTrackCentre72));
  gCurrentTrack[kTrackOutputFlags] &= uint8_t(~kTrackOutputSecondRegions);
  gCurrentTrack[kTrackFlags] |= kTrackInactiveFlag;
  WriteU32BE(gCurrentTrack + kTrackPendingWord, 7);
  // An inactive track gets position 0 and no next event (-1). Its pending word is still cleared,
  // but its bend field is left at 300.
  r = ResetTrackPosition(gCurrentTrack, 351);
  EXPECT_EQ(0u, r.position);
  EXPECT_EQ(-1, r.nextEvent);
  EXPECT_EQ(0u, ReadU32BE(gCurrentTrack + kTrackPendingWord));
  EXPECT_EQ(300u, ReadU16BE(gCurrentTrack + kTrackCentre72));
}

}  // namespace
