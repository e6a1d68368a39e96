// A generation run as a whole: eight lanes from the current track's notes, the source left as
// it was, the seeds that replay a run, the styles the mask allows, and a run that runs out of
// memory leaving the song as it was.
#include "editing/event_list_range_copy.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/drum_sets.h"
#include "toolkit/windows/editor_panes.h"
#include <set>
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"

namespace zodaruzi_test {
namespace {

class RhythmEngine : public ZodaruziFixture {
 protected:
  // A run over the current track's list, as the window starts it.
  int32_t Run() {
    gRhythmSession.source = GetCurrentTrackEventList();
    gRhythmSession.song = gCurrentSongHandle;
    gRhythmSession.trackNumber = gCurrentTrackNumber;
    return GenerateRhythm();
  }
  std::vector<std::vector<Note>> Slots() const {
    std::vector<std::vector<Note>> slots;
    for (Handle h : gRhythmSession.slots) slots.push_back(NotesOf(h));
    return slots;
  }
};

class RhythmEngineAtResolutions : public RhythmEngine, public ::testing::WithParamInterface<int32_t> {
 protected:
  int32_t Resolution() const override { return GetParam(); }
};

TEST_P(RhythmEngineAtResolutions, ARunFillsEveryLaneAndLeavesTheSourceAsItWas) {
  SetPhrase();
  Handle source = GetCurrentTrackEventList();
  const std::vector<uint8_t> before = Bytes(source);
  ASSERT_EQ(0, Run());
  EXPECT_EQ(before, Bytes(source)) << "every lane works on a copy";
  EXPECT_EQ(gRhythmSession.slots[kRhythmSourceCopySlot], GetCurrentTrackEventList()) << "the track shows slot 8";
  EXPECT_EQ(before, Bytes(GetCurrentTrackEventList()));
  for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane) {
    SCOPED_TRACE(lane);
    ASSERT_TRUE(gRhythmSession.slots[lane]);
    EXPECT_EQ(13, LaneStyle(lane, 0)) << "the default mask allows style 13 alone";
    EXPECT_EQ(0, gRhythmSession.laneResults[lane][0]) << "one variation: no lane is tagged";
    EXPECT_FALSE(NotesOf(gRhythmSession.slots[lane]).empty());
    for (const Note& n : NotesOf(gRhythmSession.slots[lane])) {
      EXPECT_GE(n.tick, 1u);
      EXPECT_GE(n.duration, 1);
    }
  }
  EXPECT_EQ(0, gRhythmSession.busy);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RhythmEngineAtResolutions, ::testing::Values(384, 480, 96));

TEST_F(RhythmEngine, ReplayingTheStoredSeedsMakesTheSameLanes) {
  SetPhrase();
  RhythmSettings().SetStyleMask((1u << 4) | (1u << 10) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 8));
  SetQDGlobalsRandomSeed(424242);
  ASSERT_EQ(0, Run());
  const auto first = Slots();
  uint16_t results[kRhythmLaneCount][kRhythmSeedsPerLane];
  std::memcpy(results, gRhythmSession.laneResults, sizeof results);
  SwapTrackList(gRhythmSession.source);
  DisposeRhythmSlots();
  SetQDGlobalsRandomSeed(99);  // another seed: the replay takes the stored ones
  gRhythmSession.replay = 1;
  ASSERT_EQ(0, Run());
  EXPECT_EQ(first, Slots());
  EXPECT_EQ(0, std::memcmp(results, gRhythmSession.laneResults, sizeof results));
  std::set<std::vector<Note>> distinct(first.begin(), first.begin() + kRhythmLaneCount);
  EXPECT_GT(distinct.size(), 1u) << "the lanes differ from one another";
}

TEST_F(RhythmEngine, AStyleMaskOfNothingIsReadAsStyle13Alone) {
  SetPhrase();
  RhythmSettings().SetStyleMask(0);
  ASSERT_EQ(0, Run());
  for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane) EXPECT_EQ(13, LaneStyle(lane, 0)) << lane;
}

TEST_F(RhythmEngine, EveryVariationOfATaggedRunGetsAStyle) {
  SetPhrase();
  RhythmSettings().SetVariations(3);
  RhythmSettings().SetTagChance(100);
  RhythmSettings().SetStyleMask((1u << 4) | (1u << 5) | (1u << 13));
  ASSERT_EQ(0, Run());
  for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane) {
    SCOPED_TRACE(lane);
    EXPECT_EQ(1, gRhythmSession.laneResults[lane][0]);
    for (int32_t v = 0; v < 3; ++v) {
      int32_t s = LaneStyle(lane, v);
      EXPECT_TRUE(s == 4 || s == 5 || s == 13) << s;
    }
    EXPECT_EQ(-1, LaneStyle(lane, 3));
  }
}

TEST_F(RhythmEngine, WithoutASourceTheRunStopsWithTheAbortFlag) {
  gRhythmSession.source = Handle();
  EXPECT_EQ(1, GenerateRhythm());
  for (Handle h : gRhythmSession.slots) EXPECT_FALSE(h);
}

TEST_F(RhythmEngine, ARunThatRunsOutOfMemoryReportsItAndTheSourceStaysWhole) {
  SetPhrase();
  const std::string before = undo_test::SongImage(gCurrentSongHandle);
  const std::vector<uint8_t> events = Bytes(GetCurrentTrackEventList());
  uint64_t budget = GetMemoryBudget();
  SetMemoryBudget(GetMemoryInUse() + 200);  // not even the nine copies fit
  int32_t aborted = Run();
  SetMemoryBudget(budget);
  EXPECT_EQ(1, aborted);
  EXPECT_EQ(events, Bytes(GetCurrentTrackEventList()));
  EXPECT_EQ(gRhythmSession.source, GetCurrentTrackEventList()) << "the track shows its own list";
  DisposeRhythmSlots();
  EXPECT_TRUE(undo_test::SameImage(before, undo_test::SongImage(gCurrentSongHandle)));
}

// A drum kit laid in a drum view on a map whose one row ("Cowbell", 56) names none of the kit's
// instruments: the snare, bass drum and ride find no entry and play their default notes, which
// the map had no rows for. After the run every note of every lane has a row, so that the drum
// view shows what was laid; the map's own row stays. In 4/4 and 6/8, at 384 and 97 ticks.
TEST_F(RhythmEngine, EveryNoteAKitRunLaysInADrumViewHasARowOfTheMap) {
  struct Case {
    int32_t quarter, beats, unit;
  };
  for (const Case& k : {Case{384, 4, 4}, Case{97, 6, 8}, Case{97, 4, 4}}) {
    SCOPED_TRACE(testing::Message() << k.quarter << " " << k.beats << "/" << k.unit);
    gTicksPerQuarter = k.quarter;
    ApplyTimebase();
    SetTimeSignature(k.beats, k.unit);
    ASSERT_EQ(noErr, SetMeterAt(1));
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    ASSERT_TRUE(map);
    const unsigned char kCowbell[] = "\007Cowbell";
    const uint8_t name = AddCustomDrumName(map, kCowbell, kDrumMapCustomNameCount);
    auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
    m[kDrumMapNameNumbers + 56] = name;
    m[kDrumMapRowCount] = 1;
    m[kDrumMapNoteOfRow + 1] = 56;
    RebuildSlotIndex(m);
    TrackEntryView(gCurrentTrack).SetDrumData(map);
    SetNotes({});
    GetConductorStateAt(1);
    Select(1, uint32_t(2 * gConductorState.ticksPerBar + 1));
    gRhythmPartKind = kPartDrumKit;
    gCurrentViewMode = 1;
    SetQDGlobalsRandomSeed(31337);
    ASSERT_EQ(0, Run());
    m = reinterpret_cast<uint8_t*>(HandleData(map));
    std::set<int32_t> rows;
    for (int32_t r = 1; r <= m[kDrumMapRowCount]; ++r) rows.insert(m[kDrumMapNoteOfRow + r]);
    EXPECT_TRUE(rows.count(56)) << "the map's own row";
    int32_t laid = 0;
    for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane)
      for (const Note& n : NotesOf(gRhythmSession.slots[lane])) {
        ++laid;
        EXPECT_TRUE(rows.count(n.note)) << "lane " << lane << ": " << n;
      }
    EXPECT_GT(laid, 0);
    gCurrentViewMode = 0;
    gRhythmPartKind = kPartGeneral;
    SwapTrackList(gRhythmSession.source);
    DisposeRhythmSlots();
    DisposeTrackDrumMap();
  }
  SetTimeSignature(4, 4);
  SetMeterAt(1);
}

}  // namespace
}  // namespace zodaruzi_test
