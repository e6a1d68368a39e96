// A generation run as a whole: eight lanes from the current track's notes, the source left as
// it was, the seeds that replay a run, the styles the mask allows, and a run that runs out of
// memory leaving the song as it was.
#include "editing/event_list_range_copy.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/rhythm_engine.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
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

// The sixteenths style lays its notes in pairs of two sixteenths split by the swing of the
// editors' pattern: straight for 50 (and for a swing outside 1..99); for 75 the pair's second
// step comes three quarters into it, for 25 one quarter. The notes are humanised by a few
// ticks, so each step is a window around its position.
TEST_F(RhythmEngine, SixteenthPairsAreSplitByTheEditorsSwing) {
  SetPhrase();
  RhythmSettings().SetStyleMask(1u << 14);
  uint8_t* pattern = SelectedArpPattern();
  const uint8_t saved = pattern[kArpSwing];
  const int32_t pair = 2 * gSixteenthNoteTicks;
  struct Case {
    int32_t swing, second, never;  // where the pair's second step lies, and where it must not
  } cases[] = {{50, pair / 2, -1}, {0, pair / 2, -1}, {75, pair * 3 / 4, pair / 4}, {25, pair / 4, pair * 3 / 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swing);
    pattern[kArpSwing] = uint8_t(c.swing);
    ASSERT_EQ(0, Run());
    int32_t atSecond = 0, atNever = 0;
    for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane)
      for (const Note& n : NotesOf(gRhythmSession.slots[lane])) {
        int32_t offset = int32_t(n.tick - 1) % pair;
        atSecond += std::abs(offset - c.second) <= 8;
        atNever += c.never >= 0 && std::abs(offset - c.never) <= 8;
      }
    EXPECT_GT(atSecond, 8) << "the pairs' second steps";
    EXPECT_EQ(0, atNever) << "the straight or mirrored split";
  }
  pattern[kArpSwing] = saved;
}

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

// An event list of a note of pitch at every tick of [from, to).
Handle DenseList(uint8_t pitch, uint32_t from, uint32_t to) {
  std::vector<uint8_t> bytes;
  for (uint32_t t = from; t < to; ++t) {
    size_t at = bytes.size();
    bytes.resize(at + kLongEventSize);
    FillLongEvent(&bytes[at], t, 0x90, pitch, 80, 1);
  }
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  Handle h = NewHandle(Size(bytes.size()));
  if (h) std::memcpy(HandleData(h), bytes.data(), bytes.size());
  return h;
}

// Combining two variations in mode 5: segments of note values from the mask (triplets and
// thirty-seconds among them), the last of several taking the rest of its beat, so that one
// round of the segments ends on a beat. The variations are told apart by pitch (60 and 72 at
// every tick), the segments alternate between them, and the k-th change of pitch after the
// selection start lies a whole number of quarters after it. The seeds are those whose draws
// (read with the published generator) choose mode 5 (mod 12), k segments (2, or 1 + mod 4
// when mod 4 = 0) and no single segment (the third draw after the mode's, mod 2 = 0); at 96
// and 97 ticks a quarter.
TEST_F(RhythmEngine, ModeFiveSegmentsEndTheirRoundOnABeat) {
  for (int32_t quarter : {96, 97}) {
    gTicksPerQuarter = quarter;
    ApplyTimebase();
    int32_t checked = 0;
    for (int64_t seed = 1; seed < 4000 && checked < 12; ++seed) {
      ClassicDraws d{seed};
      if (d.Below(12) != 5) continue;
      uint32_t k = 2;
      if (d.Below(4) == 0) k = 1 + d.Below(4);
      d.Below(3);
      if (d.Below(2) != 0 || k < 2) continue;
      SCOPED_TRACE(testing::Message() << quarter << " seed " << seed << " k " << k);
      ++checked;
      const uint32_t start = 1, end = uint32_t(1 + 8 * 4 * quarter);
      Handle copies[2] = {DenseList(60, start, end), DenseList(72, start, end)};
      Handle lane = DenseList(0, 0, 0);
      ASSERT_TRUE(copies[0] && copies[1] && lane);
      Select(start, end);
      SetQDGlobalsRandomSeed(int32_t(seed));
      CombineVariations(lane, copies, 2);
      std::vector<uint32_t> changes;
      int32_t pitch = -1;
      for (const Note& n : NotesOf(lane)) {
        if (pitch >= 0 && n.note != pitch) changes.push_back(n.tick);
        pitch = n.note;
      }
      ASSERT_GE(changes.size(), k);
      EXPECT_EQ(0u, (changes[k - 1] - start) % uint32_t(quarter)) << "the round ends at " << changes[k - 1];
      for (Handle h : {copies[0], copies[1], lane}) DisposeHandle(h);
    }
    EXPECT_GE(checked, 6);
  }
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
