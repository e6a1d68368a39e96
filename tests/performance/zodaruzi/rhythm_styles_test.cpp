// The pattern engine's pieces on small cases worked through by hand: the settings block and its
// older form, the random primitives, repeating notes, doubled-note removal, chord thinning and
// the rhythm grid.
#include <algorithm>
#include <set>
#include <vector>

#include "base/event_records.h"
#include "base/random_numbers.h"
#include "editors/timeline/click_state.h"
#include "editing/transforms/quantize_settings.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "platform/memory/memory.h"
#include "performance/zodaruzi/chord_thinning.h"
#include "performance/zodaruzi/doubled_notes.h"
#include "performance/zodaruzi/figure_builder.h"
#include "performance/zodaruzi/kit_groove.h"
#include "performance/zodaruzi/kit_notes.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_styles.h"
#include "song/conductor/markers.h"
#include "song/model/editor_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/drum_sets.h"
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"

namespace zodaruzi_test {
namespace {

TEST(RhythmSettingsBlock, DefaultsAndTheOlderBlockWidened) {
  uint8_t block[kRhythmSettingsSize];
  SetDefaultRhythmSettings(block);
  RhythmSettingsView s(block);
  EXPECT_EQ(257, s.Version());
  EXPECT_EQ(40, s.DensityMin());
  EXPECT_EQ(100, s.DensityMax());
  EXPECT_EQ(0x2000u, s.StyleMask());
  EXPECT_EQ(12, s.NoteValueIndex());
  EXPECT_EQ(50, s.LengthPercent());
  EXPECT_EQ(0xDB60u, s.NoteValueMask());

  // A 20-byte block of version 256: its own note-value mask, length 50 percent, version 257.
  uint8_t old[kRhythmSettingsOldSize] = {};
  RhythmSettingsView o(old);
  o.SetVersion(256);
  o.SetDensityMin(7);
  o.SetStyleMask(0x4001);
  o.SetOldNoteValueMask(0x1234);
  uint8_t read[kRhythmSettingsSize];
  SetDefaultRhythmSettings(read);
  RhythmSettingsView(read).SetLengthPercent(80);
  ASSERT_EQ(noErr, ReadRhythmSettingsBlock(old, sizeof old, read));
  RhythmSettingsView r(read);
  EXPECT_EQ(257, r.Version());
  EXPECT_EQ(7, r.DensityMin());
  EXPECT_EQ(0x4001u, r.StyleMask());
  EXPECT_EQ(0x1234u, r.NoteValueMask());
  EXPECT_EQ(50, r.LengthPercent());
}

TEST(RhythmSettingsBlock, AnotherVersionOrAShortBlockChangesNothing) {
  uint8_t block[kRhythmSettingsSize];
  SetDefaultRhythmSettings(block);
  const std::vector<uint8_t> before(block, block + sizeof block);
  struct Case {
    uint16_t version;
    int32_t size;
  } cases[] = {{258, 90}, {255, 90}, {257, 20}, {257, 89}, {256, 19}, {0, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> stored(size_t(std::max(c.size, 2)), 0x55);
    WriteU16BE(stored.data(), c.version);
    EXPECT_EQ(paramErr, ReadRhythmSettingsBlock(stored.data(), c.size, block));
    EXPECT_EQ(before, std::vector<uint8_t>(block, block + sizeof block));
  }
}

TEST(RhythmRandom, RangesTheTempoNarrowingAndTheVariationChances) {
  // The classic generator from seed 1: 16807, then 282475249 (low 16 bits 15089).
  SetQDGlobalsRandomSeed(1);
  EXPECT_EQ(10 + 16807 % 5, RhythmRandomInRange(10, 14));
  EXPECT_EQ(-3 + int32_t(15089 % 7), RhythmRandomInRange(-3, 3));
  struct Case {
    int32_t bpm;
    uint32_t expected;
  } cases[] = {{151, 0xDB60 & 0x3FFF}, {150, 0xDB60 & 0xFFF8}, {110, 0xDB60 & 0xFFF8}, {109, 0xDB60 & 0x7FF80}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, NarrowNoteValueMask(0xDB60, c.bpm)) << c.bpm;
  EXPECT_EQ(0x3u, NarrowNoteValueMask(0x3, 100)) << "a mask narrowed to nothing stays whole";
  const int32_t chances[] = {0, 100, 80, 60, 40, 30, 20, 10, 8, 6, 4, 0, 0, 0};
  for (int32_t n = 0; n < 14; ++n) EXPECT_EQ(chances[n], VariationChance(n)) << n;
}

// The bass figure's root: the position of the lowest (highest) pitch of a class among the
// first n, the first of equals, 0 when none. A root already in first place stays there even
// when the class comes again above it.
TEST(FigureRoot, TheLowestOrHighestPitchOfTheClassAmongTheFirstN) {
  struct Case {
    std::vector<uint8_t> sorted;
    int32_t pc, n, lowest, highest;
  } cases[] = {
      {{48, 60, 64, 67}, 0, 4, 0, 1},      // C3 first, C4 above it
      {{55, 60, 36, 72}, 0, 4, 2, 3},      // lowest C in the middle, highest last
      {{55, 60, 36, 72}, 0, 2, 1, 1},      // only the first two looked at
      {{60, 64, 60, 67}, 0, 4, 0, 0},      // equals: the first
      {{64, 67, 71}, 0, 3, 0, 0},          // no C: 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lowest, LowestOfPitchClass(c.sorted.data(), c.pc, c.n)) << int(c.sorted[0]) << " n " << c.n;
    EXPECT_EQ(c.highest, HighestOfPitchClass(c.sorted.data(), c.pc, c.n)) << int(c.sorted[0]) << " n " << c.n;
  }
}

class RhythmPieces : public ZodaruziFixture {};

TEST_F(RhythmPieces, ANoteValueOutsideTheMaskEndsAtTheFirstIndexInsteadOfDrawingForEver) {
  EXPECT_EQ(gNoteValueTicks[4], RandomNoteValue(4, 6, 1u << 12));
  EXPECT_EQ(gNoteValueTicks[0], RandomNoteValue(4, 6, 0));
  for (int i = 0; i < 50; ++i) {
    int32_t v = RandomNoteValue(9, 16, 1u << 12);
    EXPECT_EQ(gNoteValueTicks[12], v);
  }
}

// A quarter note (384 ticks) at tick 1 split with the generator at seed 1:
//   drift = RandomBelow (60) - 10 = 16807 mod 60 - 10 = -3;
//   pct = RandomBelow (100) + 10 = 15089 mod 100 + 10 = 99;
//   halve (step 0): the note keeps 192, the new note at 193 sounds round (192 x 99 / 100) = 190;
//   two thirds (step 1): the note keeps round (2 x 384 / 3) = 256, the new one at 257 sounds
//   round (128 x 99 / 100) = 127; the new note's velocity is 100 - (-3) = 103.
// The draws leave the seed as it was.
TEST_F(RhythmPieces, RepeatNotesSplitsAsWorkedThroughAndKeepsTheSeed) {
  struct Case {
    int32_t step;
    std::vector<Note> expected;
  } cases[] = {{0, {{1, 60, 100, 192}, {193, 60, 103, 190}}}, {1, {{1, 60, 100, 256}, {257, 60, 103, 127}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SetNotes({{1, 60, 100, 384}});
    Select(1, 1537);
    SetQDGlobalsRandomSeed(1);
    EXPECT_TRUE(RepeatNotes(c.step, c.step, 10));
    EXPECT_EQ(c.expected, TrackNotes());
    EXPECT_EQ(1, GetQDGlobalsRandomSeed());
  }
}

// The humanise style on two notes at 384 ticks a quarter (its timing range a sixteenth / 4 =
// 24 ticks, half of it earlier), from the published generator's draws:
//   seed 1: 16807, 15089, -21287, 3114, -18558, -9528. kind = 4 + 16807 mod 2 = 5 (start times
//   and velocities); the velocity range 10 x 150% (15089 mod 5 = 4) = 15. First note: its tick
//   1 + ((2^32 - 21287) mod 24 = 17) - 12 = 6, its velocity 100 + 3114 rem 15 = 109; second note:
//   385 + ((2^32 - 18558) mod 24 = 10) - 12 = 383, velocity 80 + (-9528 rem 15 = -3) = 77.
//   seed 2: -31922, 30178, 22963, 6228. kind = 4 ((2^32 - 31922) mod 2 = 0: velocities only);
//   range 10 x 125% (30178 mod 5 = 3) = 12; velocities 100 + 22963 rem 12 = 107 and 80 + 0.
TEST_F(RhythmPieces, HumaniseMovesStartsAndVelocitiesAsWorkedThrough) {
  struct Case {
    SInt32 seed;
    std::vector<Note> expected;
  } cases[] = {{1, {{6, 60, 109, 384}, {383, 64, 77, 384}}}, {2, {{1, 60, 107, 384}, {385, 64, 80, 384}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    SetNotes({{1, 60, 100, 384}, {385, 64, 80, 384}});
    Select(1, 1537);
    SetQDGlobalsRandomSeed(c.seed);
    EXPECT_TRUE(RunRhythmStyle(7));
    EXPECT_EQ(c.expected, TrackNotes());
  }
}

TEST_F(RhythmPieces, RepeatNotesRepeatsEveryStepAndLeavesShortNotesAlone) {
  // Step 96 over a half note: the note sounds 96 x 99 / 100 = 95 and repeats at 97, 193, 289.
  SetNotes({{1, 60, 100, 384}, {500, 62, 100, 50}});
  Select(1, 1537);
  SetQDGlobalsRandomSeed(1);
  EXPECT_TRUE(RepeatNotes(96, 96, 0));
  std::vector<Note> notes = TrackNotes();
  std::vector<uint32_t> ticks;
  for (const Note& n : notes) ticks.push_back(n.tick);
  EXPECT_EQ((std::vector<uint32_t>{1, 97, 193, 289, 500}), ticks);
  EXPECT_EQ(95, notes[0].duration);
  EXPECT_EQ(50, notes.back().duration) << "a note shorter than the step is left as it was";
}

TEST_F(RhythmPieces, DoubledNotesAreRemovedWithinTheWindowOfTheLastKeptOne) {
  // 100, 102, 104 with window 2: 102 goes, 104 stays (4 from the kept 100). The second note
  // of number 60 on another channel at 300 goes too; 2000 lies outside the selection.
  std::vector<uint8_t> bytes;
  auto add = [&](uint32_t t, uint8_t status, uint8_t note) {
    size_t at = bytes.size();
    bytes.resize(at + kLongEventSize);
    FillLongEvent(&bytes[at], t, status, note, 100, 10);
  };
  add(100, 0x90, 60);
  add(102, 0x90, 60);
  add(104, 0x90, 60);
  add(300, 0x90, 61);
  add(300, 0x93, 61);
  add(2000, 0x90, 61);
  add(2000, 0x90, 61);
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  undo_test::SetTrackEvents(bytes);
  Select(1, 1000);
  gDoubledNoteWindow = 2;
  RemoveDoubledNotes();
  std::vector<uint32_t> ticks;
  for (const Note& n : TrackNotes()) ticks.push_back(n.tick);
  EXPECT_EQ((std::vector<uint32_t>{100, 104, 300, 2000, 2000}), ticks);
  gDoubledNoteWindow = 0;
}

TEST_F(RhythmPieces, ABassPartThinsEveryChordToOneNote) {
  SetPhrase();
  ThinChords(gSixteenthNoteTicks, false, true);
  CollectSelectedNotes();
  std::map<uint32_t, int> perTick;
  for (const Note& n : TrackNotes()) ++perTick[n.tick];
  ASSERT_EQ(16u, perTick.size());
  for (auto [tick, count] : perTick) EXPECT_EQ(1, count) << tick;
}

// A bass chord (C, E, G, C) that starts on a marker keeps one of its Cs, whatever the seed; the
// same chord elsewhere in the bar keeps any of its notes. Each chord has its own place in the
// bar, so neither repeats the other's removals.
TEST_F(RhythmPieces, ABassChordOnAMarkerKeepsThePitchClassOfItsLowestNote) {
  struct Case {
    int16_t beats, unit;
    uint32_t marked, unmarked;
  } cases[] = {{4, 4, 385, 1153}, {6, 8, 577, 961}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beats);
    SetTimeSignature(c.beats, c.unit);
    ASSERT_EQ(noErr, SetMeterAt(1));
    while (CountMarkers() > 0) ASSERT_EQ(noErr, DeleteMarker(GetMarkerAt(0)));
    ASSERT_EQ(noErr, AddMarker(reinterpret_cast<const unsigned char*>("\004Here"), c.marked, 0, 0, 0));
    std::set<int> unmarkedKept;
    for (int32_t seed = 1; seed <= 24; ++seed) {
      std::vector<Note> chord;
      for (uint32_t at : {c.marked, c.unmarked})
        for (uint8_t pitch : {36, 40, 43, 48}) chord.push_back({at, pitch, 90, 96});
      SetNotes(chord);
      Select(1, 1537);
      SetQDGlobalsRandomSeed(seed);
      ThinChords(gSixteenthNoteTicks, false, true);
      CollectSelectedNotes();
      std::vector<Note> kept = TrackNotes();
      ASSERT_EQ(2u, kept.size()) << seed;
      for (const Note& n : kept) {
        if (n.tick == c.marked) { EXPECT_EQ(0, n.note % 12) << "seed " << seed << " kept " << int(n.note); }
        if (n.tick == c.unmarked) unmarkedKept.insert(n.note % 12);
      }
    }
    EXPECT_GT(unmarkedKept.size(), 1u) << "away from a marker any voice may stay";
  }
  while (CountMarkers() > 0) ASSERT_EQ(noErr, DeleteMarker(GetMarkerAt(0)));
  SetTimeSignature(4, 4);
  ASSERT_EQ(noErr, SetMeterAt(1));
}

TEST_F(RhythmPieces, ChordsAtTheirTargetAlreadyLoseNothing) {
  SetNotes({{1, 60, 90, 384}, {385, 62, 90, 384}, {769, 64, 90, 384}});
  Select(1, 1537);
  for (uint32_t seed : {1u, 7u, 12345u}) {
    SetQDGlobalsRandomSeed(int32_t(seed));
    ThinChords(gSixteenthNoteTicks, false, false);
    EXPECT_EQ(0, CollectSelectedNotes()) << seed;
  }
  EXPECT_EQ(3u, TrackNotes().size());
}

TEST_F(RhythmPieces, TheRhythmGridTakesItsCellsInTurnScaledByTheLengthPercent) {
  RhythmSettings().SetLengthSpread(0);
  for (uint32_t seed = 1; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    SetQDGlobalsRandomSeed(int32_t(seed));
    RhythmGrid grid;
    BuildRhythmGrid(90, 30, 50, &grid);
    ASSERT_GE(grid.count, 2);
    ASSERT_LE(grid.count, 16);
    EXPECT_EQ(0, grid.count % 2) << "with two step lengths the count is even";
    for (int32_t i = 0; i < grid.count; ++i) EXPECT_EQ(i % 2 ? 45 : 15, grid.cells[i]);
  }
}

// An accent table keeps to its range, and one the draws sort ends in order. The draws that
// decide, read with the published generator: the count (mod 14, + 2; mod 3 = 0 takes 2 << (mod
// 4)); mod 5 = 0 fills each entry with one draw, else the walk draws its direction, the first
// entry's start and one step per entry (over 40..90 the walk never comes back to 0); then mod
// 4 = 0 sorts, descending when the next draw mod 2 = 0.
TEST_F(RhythmPieces, AccentTablesKeepToTheirRangeAndASortedOneEndsInOrder) {
  constexpr int32_t lo = 40, hi = 90;
  int32_t sortedLong = 0;
  for (uint32_t seed = 1; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    ClassicDraws d{seed};
    int32_t count = int32_t(d.Below(14)) + 2;
    if (d.Below(3) == 0) count = 2 << d.Below(4);
    int32_t fills = d.Below(5) == 0 ? count : count + 2;
    for (int32_t i = 0; i < fills; ++i) d.Next();
    const bool sorts = d.Below(4) == 0;
    const bool descending = sorts && d.Below(2) == 0;
    SetQDGlobalsRandomSeed(int32_t(seed));
    AccentTable table;
    FillAccentTable(&table, lo, hi);
    ASSERT_EQ(count, table.count);
    EXPECT_EQ(0, table.position);
    for (int32_t i = 0; i < table.count; ++i) {
      EXPECT_GE(table.entries[i], lo);
      EXPECT_LE(table.entries[i], hi);
    }
    if (!sorts) continue;
    const uint8_t* begin = table.entries;
    const uint8_t* end = table.entries + table.count;
    if (descending) EXPECT_TRUE(std::is_sorted(begin, end, std::greater<uint8_t>())) << "descending";
    else EXPECT_TRUE(std::is_sorted(begin, end)) << "ascending";
    sortedLong += table.count >= 4 ? 1 : 0;
  }
  EXPECT_GE(sortedLong, 10) << "enough sorted tables of four entries or more to show the order";
}

// The groove merge record of a laid rhythm takes three draws in order: the timing spread
// (mod v, less v, plus 101: v = 26, 26 / (c / quarter) for a cell longer than a quarter,
// halved when a and b differ), the strength (one draw: mod 110 + 10 for a fixed pattern, else
// mod 15 + 85 with a drum track as the groove, else mod 120; 100 with an accent table and no
// drum track) and the length percentage (mod 30 less 30 plus 100 at length spread 1); a fixed
// pattern has no spread and no length percentage. Worked with the published generator at 4/4,
// 384 and 97 ticks a quarter.
TEST_F(RhythmPieces, TheMergeRecordDrawsItsSpreadStrengthAndLengthOnceEach) {
  struct Case {
    int32_t quarter, a, b, c;
    bool fixed, drums, accents;
  };
  const Case kCases[] = {
      {384, 96, 96, 96, false, false, false},  {384, 96, 96, 96, true, false, false},
      {384, 96, 96, 96, false, true, false},   {384, 96, 96, 96, true, true, false},
      {384, 96, 96, 96, false, false, true},   {384, 96, 96, 96, false, true, true},
      {384, 128, 256, 128, false, false, false}, {384, 96, 96, 1152, false, false, false},
      {97, 24, 24, 24, false, true, false},    {97, 32, 65, 97, true, false, true},
      {97, 48, 48, 291, false, false, false},
  };
  const int32_t saved = gTicksPerQuarter;
  for (const Case& k : kCases) {
    for (uint32_t seed : {7u, 1234u, 99991u}) {
      SCOPED_TRACE(testing::Message() << k.quarter << " a " << k.a << " b " << k.b << " c " << k.c << " fixed "
                                      << k.fixed << " drums " << k.drums << " accents " << k.accents << " seed " << seed);
      gTicksPerQuarter = k.quarter;
      int32_t v = k.c > k.quarter ? 26 / (k.c / k.quarter) : 26;
      if (k.a != k.b) v /= 2;
      ClassicDraws d{seed};
      int32_t spread = int32_t(d.Below(uint32_t(v))) - v + 101;
      int32_t strength = k.fixed ? int32_t(d.Below(110)) + 10 : k.drums ? int32_t(d.Below(15)) + 85 : int32_t(d.Below(120));
      if (!k.drums && k.accents) strength = 100;
      int32_t third = int32_t(d.Below(30)) - 30 + 100;
      if (k.fixed) spread = third = 0;
      SetQDGlobalsRandomSeed(int32_t(seed));
      QuantizeSettings q;
      DrawRhythmMergeRecord(k.a, k.b, k.c, k.fixed, k.drums, k.accents, &q);
      EXPECT_EQ(spread, GetQuantizeI16(&q, kQuantizeVelocityStrength));
      EXPECT_EQ(strength, GetQuantizeI16(&q, kQuantizeTimingStrength));
      EXPECT_EQ(third, GetQuantizeI16(&q, kQuantizeDurationStrength));
      EXPECT_EQ(int32_t(d.seed), int32_t(GetQDGlobalsRandomSeed())) << "three draws, no more";
    }
  }
  gTicksPerQuarter = saved;
}

}  // namespace
}  // namespace zodaruzi_test

namespace zodaruzi_test {
namespace {

// The kit groove's notes, by time, over the first beat (ticks 1..end) of an empty track, with
// a = b = c = step, the density range density..density and no jitter, from the seed.
class KitGroove : public ZodaruziFixture {
 protected:
  void TearDown() override {
    SetTimeSignature(4, 4);  // the meter every other test's song starts with
    SetMeterAt(1);
    ZodaruziFixture::TearDown();
  }
  struct Case {
    int32_t seed;
    std::vector<Note> notes;
  };
  std::vector<Note> OnOneBeat(int32_t seed, int32_t step, int32_t density, uint32_t end = 385) {
    gRhythmPartKind = kPartDrumKit;
    SetNotes({});
    Select(1, end);
    SetQDGlobalsRandomSeed(seed);
    EXPECT_TRUE(BuildKitGroove(step, step, step, density, density, 0));
    std::vector<Note> notes = TrackNotes();
    std::sort(notes.begin(), notes.end());
    return notes;
  }
};

// The kit groove on one beat of 4/4 at 384 ticks a quarter, without a drum map: a = b = c =
// an eighth (192), the density 100..100, no jitter, the default velocity 75 and velocity
// spread 1 (so w = 55, the accent table over 45..105, the drum range 58..92). The template's
// length is min (384 - 192, 192) - 1 = 191. Worked through for seed 21, the generator's draws
// (the published formula's low 16 bits; a negative draw is reduced as its unsigned 32-bit
// value) and what each decides:
//   25267 mod 3 = 1: no extra hits; -10809 mod 100 = 87: no flip; 11740 mod 3 = 1: three ride
//   entries (none found); -133 mod 7 = 4: no ride variant; 3509 mod 1: density 100;
//   -3476 mod 3 = 2: accent1 = (-18504 mod 55 = 2) - 55 + 95 = 42; -11804 mod 2 = 0: accent2
//   stays 100. The accent table: count (-8051 mod 14 = 3) + 2 = 5 (23140 mod 3 = 1: kept);
//   -31616 mod 5 = 0: plain entries 45 + x mod 61 for x = -3325, -31347, 2442, 29360, -30498:
//   71, 48, 47, 64, 104; -20751 mod 4 = 1: not sorted. The cymbal table: m = 22117 mod 16 = 5;
//   each entry draws (mod 100 <= 100 always) then mod 8 (0: the open hat) then mod 2 for the
//   closed hat's entry: 997 -> 5, -13853 -> 1: 44; 20925 -> 5, 26492 -> 0: 42; 29220 -> 4,
//   -25144 -> 0: 42; -12752 -> 0: 46; 16544 -> 0: 46. The walk: -12278 mod 250 = 18: the beat
//   hit; its jitter draw 16621 (none); beat 0 unflipped plays the bass drum, entry 0 (draw
//   -22225 of a count of 0): 36, velocity 58 + (-29159 mod 35 = 7) = 65, tag draw 10587. Sub-
//   step 0: cymbal entry 0 (44) with accent 71 at 100%: 71 (jitter 20476, tag 15392); sub-step
//   192: entry 1 (42) with accent 48 x 42% = round (20.16) = 20 (jitter -27917, tag -15152).
// The other seeds' rows follow the same steps: an open hat, a table of 128 cymbals, a skipped
// beat hit.
TEST_F(KitGroove, OneBeatIsTheOneWorkedOutFromItsDraws) {
  const Case kCases[] = {
      {21, {{1, 36, 65, 191}, {1, 44, 71, 191}, {193, 42, 20, 191}}},
      {1, {{1, 36, 88, 191}, {1, 42, 96, 191}, {193, 44, 56, 191}}},
      {13, {{1, 36, 81, 191}, {1, 42, 64, 191}, {193, 46, 44, 191}}},
      {6, {{1, 36, 68, 191}, {1, 42, 45, 191}, {193, 42, 33, 191}}},
      {39, {{1, 36, 78, 191}, {1, 42, 103, 191}, {193, 46, 49, 191}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seed);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(c.notes, OnOneBeat(c.seed, 192, 100)) << "run " << run;
  }
}

// The same beat with a = b = c = a sixteenth (96) and the density 50..50, for seeds that draw
// the extra-hit table (stepFlag): a bar of 16 steps gives a table of 2 x 16 - 8 = 24 entries,
// the cymbal table m = RandomBelow (32) entries. Seed 8, in short: stepFlag (3384 mod 3 = 0);
// e = 2184 mod 10 = 4, then 7363 mod 2 = 1: rolls, r = 19104 mod 2 = 0 so R = 1, 29051 mod 2
// = 1: mode 2; of the 24 entries, 1, 3, 13, 14 and 17 draw 0 mod 6 and hold the bass drum's
// 36 (without a map there are no snare entries, so a bass pick moved to the snare, k =
// RandomBelow (0) = 0, still reads the bass drum's entry 0);
// m = 13735 mod 32 = 7. The beat hit at 1: 36 with 58 + 9 = 67 (it reads entry 0: empty, no
// roll); sub-step 96 reads entry 1, the bass drum again, so mode 2 halves the last velocity: 33, and it replaces the cymbal
// (25870 mod 2 = 0); its roll of one repeat at 97 + round (96 / 2) = 145 halves it again
// (-14351 mod 2 = 1): 16. A roll that would reach the selection's end (385) shortens the
// length, which stays for the notes after it (the 48 of the last two notes).
TEST_F(KitGroove, ExtraHitsAndRollsAreTheOnesWorkedOutFromTheirDraws) {
  const Case kCases[] = {
      {8, {{1, 36, 67, 95}, {97, 36, 33, 95}, {145, 36, 16, 95}, {193, 42, 97, 95}, {289, 36, 16, 95}, {289, 44, 67, 48}, {337, 36, 8, 48}}},
      {3, {{1, 36, 58, 95}, {97, 36, 69, 95}, {145, 36, 34, 95}, {289, 42, 85, 95}}},
      {4, {{1, 36, 76, 95}, {97, 46, 29, 95}, {193, 36, 83, 95}, {193, 44, 27, 95}, {241, 36, 55, 95}, {289, 42, 31, 95}}},
      {12, {{1, 36, 69, 95}, {97, 36, 46, 95}, {97, 36, 63, 95}, {97, 42, 26, 95}, {145, 36, 42, 95}, {193, 44, 36, 95}, {289, 44, 38, 95}}},
      {20, {{1, 36, 63, 95}, {1, 42, 39, 95}, {97, 36, 70, 95}, {193, 36, 55, 95}, {289, 36, 43, 95}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(c.notes, OnOneBeat(c.seed, 96, 50));
  }
}

// In 6/8 the beats (eighths, 192 ticks) go in groups of three: the first group (ticks 1..577)
// is one beat hit and the six sixteenth sub-steps of three eighths; the bar of 1152 ticks
// makes 12 steps of c = 96, an extra-hit table of 2 x 12 - 8 = 16 entries; the density is
// 60..60. A roll count of 2 stays 2 (the beat count, 6, is a multiple of three). Seed 28 draws
// a roll of three repeats after its beat hit (a quarter of a + b apart: 49, 97, 145).
TEST_F(KitGroove, ASixEightGroupIsTheOneWorkedOutFromItsDraws) {
  SetTimeSignature(6, 8);
  ASSERT_EQ(noErr, SetMeterAt(1));
  const Case kCases[] = {
      {1, {{1, 36, 66, 95}, {1, 42, 96, 95}, {193, 44, 56, 95}, {289, 46, 80, 95}, {385, 42, 56, 95}, {481, 44, 80, 95}}},
      {8, {{1, 36, 86, 95}, {1, 42, 97, 95}, {97, 36, 43, 95}, {145, 36, 21, 95}, {289, 36, 21, 95}, {289, 42, 67, 95}, {337, 36, 10, 95}, {385, 44, 65, 95}}},
      {12, {{1, 36, 84, 95}, {1, 42, 64, 95}, {97, 36, 56, 95}, {97, 36, 70, 95}, {145, 36, 35, 95}, {193, 44, 36, 95}, {289, 44, 38, 95}, {385, 36, 68, 95}, {433, 36, 45, 95}, {481, 42, 18, 95}}},
      {28, {{1, 36, 62, 95}, {1, 42, 25, 95}, {49, 36, 31, 95}, {97, 36, 15, 95}, {145, 36, 7, 95}, {289, 44, 46, 95}, {481, 42, 44, 95}}},
      {20, {{1, 36, 66, 95}, {97, 36, 69, 95}, {193, 36, 62, 95}, {289, 36, 55, 95}, {385, 44, 47, 95}, {481, 36, 52, 95}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(c.notes, OnOneBeat(c.seed, 96, 60, 577));
  }
}

// Without a drum map the kit's instruments keep their defaults: snare beat hits 38, bass-drum
// beat hits 36, extra hits 36 or 38, hi-hats 42 or 44 (closed) and 46 (open); the ride variant
// falls back to the hi-hats. Every group of a 4/4 bar starts with a beat hit (but one in 250).
TEST_F(RhythmPieces, ADrumKitWithoutAMapPlaysTheDefaultNotes) {
  gRhythmPartKind = kPartDrumKit;
  GetConductorStateAt(1);
  const int32_t h = gSixteenthNoteTicks;
  const uint32_t end = uint32_t(4 * gConductorState.ticksPerBar + 1);
  int32_t beatHits = 0, beats = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SetNotes({});
    Select(1, end);
    SetQDGlobalsRandomSeed(int32_t(seed));
    ASSERT_TRUE(BuildKitGroove(h, h, h, 40, 100, 0));
    std::set<uint32_t> ticks;
    for (const Note& n : TrackNotes()) {
      EXPECT_TRUE(n.note == 36 || n.note == 38 || n.note == 42 || n.note == 44 || n.note == 46) << n;
      EXPECT_GE(n.tick, 1u);
      EXPECT_LT(n.tick, end);
      if (n.note == 36 || n.note == 38) ticks.insert(n.tick);
    }
    for (uint32_t t = 1; t < end; t += uint32_t(gTicksPerQuarter), ++beats) beatHits += ticks.count(t) ? 1 : 0;
  }
  EXPECT_GE(beatHits, beats - 2) << "a beat hit starts (nearly) every beat";
}

// The kit's instruments found by name among the track's rows, the last row too: a map of
// custom names whose rows are a hat ("Foot Hat", 44) and two snares ("Rim Snare", 41, and, in
// the last row, "Tight Snare", 40). The snare's two entries are the two snares of the rows (not
// its default 38); the closed hat takes 44; a name nothing matches ("RIDE") keeps the defaults
// and counts nothing.
TEST_F(RhythmPieces, TheKitFindsItsNotesByNameAmongTheTracksRowsToTheLast) {
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  ASSERT_TRUE(map);
  const unsigned char kHat[] = "\010Foot Hat", kRim[] = "\011Rim Snare", kSnare[] = "\013Tight Snare";
  const uint8_t hat = AddCustomDrumName(map, kHat, kDrumMapCustomNameCount);
  const uint8_t rim = AddCustomDrumName(map, kRim, kDrumMapCustomNameCount);
  const uint8_t snare = AddCustomDrumName(map, kSnare, kDrumMapCustomNameCount);
  auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
  m[kDrumMapNameNumbers + 44] = hat, m[kDrumMapNameNumbers + 41] = rim, m[kDrumMapNameNumbers + 40] = snare;
  m[kDrumMapRowCount] = 3;
  m[kDrumMapNoteOfRow + 1] = 44, m[kDrumMapNoteOfRow + 2] = 41, m[kDrumMapNoteOfRow + 3] = 40;
  RebuildSlotIndex(m);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  const uint8_t snareDefaults[] = {38, 40}, hatDefaults[] = {42, 44}, rideDefaults[] = {51, 53};
  KitInstrument found;
  FindKitNotes(snareDefaults, 2, "SNARE", "SD", nullptr, nullptr, nullptr, &found);
  EXPECT_EQ(2, found.count);
  EXPECT_EQ((std::set<int>{40, 41}), (std::set<int>{found.entries[0], found.entries[1]})) << "the last row's snare too";
  FindKitNotes(hatDefaults, 2, "HAT", nullptr, nullptr, nullptr, nullptr, &found);
  EXPECT_EQ(1, found.count);
  EXPECT_EQ(44, found.entries[0]);
  FindKitNotes(rideDefaults, 2, "RIDE", nullptr, nullptr, nullptr, nullptr, &found);
  EXPECT_EQ(0, found.count);
  EXPECT_EQ(51, found.entries[0]);
  EXPECT_EQ(53, found.entries[1]);
  DisposeTrackDrumMap();
}

}  // namespace
}  // namespace zodaruzi_test

namespace zodaruzi_test {
namespace {

// The figures play the chords' own pitches (an octave away when a chord is padded) inside the
// selection, and the chords' notes give way to them.
TEST_F(RhythmPieces, FiguresPlayTheChordsPitchesInsideTheSelection) {
  for (int32_t k : {0, 3, 6, 9}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::to_string(k) + " seed " + std::to_string(seed));
      SetPhrase();
      std::set<int32_t> classes;
      for (const Note& n : TrackNotes()) classes.insert(n.note % 12);
      const uint32_t end = gTimeSelection.end.tick;
      SetQDGlobalsRandomSeed(int32_t(seed));
      if (!BuildFigure(k)) continue;
      std::vector<Note> notes = TrackNotes();
      ASSERT_FALSE(notes.empty());
      for (const Note& n : notes) {
        EXPECT_TRUE(classes.count(n.note % 12)) << n;
        EXPECT_GE(n.tick, 1u);
        EXPECT_LE(n.tick, end) << n;
        EXPECT_GE(n.duration, 1);
      }
      for (size_t i = 1; i < notes.size(); ++i) EXPECT_LE(notes[i - 1].tick, notes[i].tick) << "in time order";
    }
  }
}

}  // namespace
}  // namespace zodaruzi_test

namespace zodaruzi_test {
namespace {

int32_t gDrumTrackNumber = -1;

// Another track shown in a drum view, with a hit on every beat and a drum map, becomes the
// groove of a note rhythm while Option is held: every note left starts within the few ticks a
// pull of 85 per cent or more leaves it from a beat, where without it the rhythm's own hits,
// off the beats, are kept.
TEST_F(RhythmPieces, WithOptionHeldADrumTracksHitsAreTheGroove) {
  const int32_t q = Resolution(), h = q / 4;
  SetCurrentTrackIndex(1);
  std::vector<Note> beats;
  for (int32_t beat = 0; beat < 16; ++beat) beats.push_back({uint32_t(beat * q + 1), 36, 100, uint16_t(h)});
  SetNotes(beats);
  Handle map = NewHandleClear(kDrumMapMinimumSize);
  ASSERT_TRUE(map);
  TrackEntryView(gCurrentTrack).SetDrumData(map);
  gDrumTrackNumber = gCurrentTrack[kTrackNumber];
  SetCurrentTrackIndex(0);
  const auto savedHook = gSongEditorHooks.isCurrentTrackInDrumView;
  gSongEditorHooks.isCurrentTrackInDrumView = [] { return gCurrentTrack[kTrackNumber] == gDrumTrackNumber; };
  const uint16_t savedModifiers = gLastEvent.modifiers;

  // A pull of at least 85 per cent that a note survives (it moves less than half the
  // sixteenth) leaves it at most 15 per cent of 56 ticks from its beat.
  constexpr int32_t kNear = 9;
  int32_t offBeat[2] = {0, 0}, notes[2] = {0, 0};
  for (int32_t held = 0; held < 2; ++held) {
    gLastEvent.modifiers = held ? EventModifiers(optionKey) : EventModifiers(0);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(testing::Message() << (held ? "Option held, seed " : "seed ") << seed);
      SetPhrase();
      SetQDGlobalsRandomSeed(int32_t(seed));
      BuildNoteRhythm(h, h, h, 0, 40, 100, 0);
      for (const Note& n : TrackNotes()) {
        const int32_t into = int32_t(n.tick - 1) % q;
        ++notes[held];
        if (std::min(into, q - into) > kNear) ++offBeat[held];
      }
    }
  }
  EXPECT_GT(notes[1], 0);
  EXPECT_EQ(0, offBeat[1]) << "the drum track's beats are the groove";
  EXPECT_GT(offBeat[0], 0) << "without Option (and the rare draw) the rhythm keeps its own hits";

  gLastEvent.modifiers = savedModifiers;
  gSongEditorHooks.isCurrentTrackInDrumView = savedHook;
  SetCurrentTrackIndex(1);
  DisposeTrackDrumMap();
  SetCurrentTrackIndex(0);
}

}  // namespace
}  // namespace zodaruzi_test

namespace zodaruzi_test {
namespace {

// A kit whose rows do not run in note order (42, 36, 49, 38 from the top). The drum view's
// selection keeps the notes of the rows it spans, so rows 2 and 4 dragged (36 and 38) choose
// the rows of 36 and 38, the last row among them; the per-note builder plays those two notes
// and no others.
class KitRows : public ZodaruziFixture {
 protected:
  void SetUp() override {
    ZodaruziFixture::SetUp();
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    ASSERT_TRUE(map);
    map_ = reinterpret_cast<uint8_t*>(HandleData(map));
    const uint8_t kRows[] = {42, 36, 49, 38};
    map_[kDrumMapRowCount] = 4;
    for (int32_t r = 1; r <= 4; ++r) map_[kDrumMapNoteOfRow + r] = kRows[r - 1];
    RebuildSlotIndex(map_);
    TrackEntryView(gCurrentTrack).SetDrumData(map);
  }
  void TearDown() override {
    ResetClickPitchRange();  // the note range 0..127 and no rows clicked
    DisposeTrackDrumMap();
    ZodaruziFixture::TearDown();
  }
  // The notes the per-note builder plays over two bars, no row marked, with twelve seeds.
  void PlayPerNoteBuilder(std::set<int>* played) {
    const uint8_t flags[128] = {};
    GetConductorStateAt(1);
    const int32_t h = gSixteenthNoteTicks;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(seed);
      SetNotes({});
      Select(1, uint32_t(2 * gConductorState.ticksPerBar + 1));
      SetQDGlobalsRandomSeed(int32_t(seed));
      ASSERT_TRUE(BuildKitPerNote(h, h, h, 0, flags, 60, 100, 0));
      for (const Note& n : TrackNotes()) played->insert(n.note);
    }
  }
  uint8_t* map_ = nullptr;
};

TEST_F(KitRows, TheSelectedRangeChoosesTheRowsOfItsNotes) {
  const uint8_t flags[128] = {};
  const struct { uint8_t low, high; std::vector<int32_t> chosen; } kCases[] = {
      {36, 38, {0, 1, 0, 1}}, {36, 42, {1, 1, 0, 1}}, {49, 49, {0, 0, 1, 0}},
      {1, 4, {0, 0, 0, 0}},  // row numbers are not notes
      {0, 127, {0, 0, 0, 0}},  // the whole range chooses nothing
  };
  for (const auto& c : kCases) {
    gFilterLowNote = c.low;
    gFilterHighNote = c.high;
    std::vector<int32_t> chosen;
    for (int32_t row = 1; row <= 4; ++row) chosen.push_back(IsKitSlotChosen(map_, row, 0, flags));
    EXPECT_EQ(c.chosen, chosen) << int(c.low) << ".." << int(c.high);
  }
}

// Rows clicked in the drum view choose themselves, not every row whose note lies between the
// lowest and the highest of their notes: rows 2..4 (36, 49, 38) leave row 1 (42) out, rows 1..2
// (42, 36) row 4 (38). Once the note range is changed otherwise the clicked rows no longer
// stand and the range decides. The per-note builder then plays the clicked rows' notes alone.
TEST_F(KitRows, TheRowsClickedInTheDrumViewChooseThemselvesNotTheNotesBetween) {
  const uint8_t flags[128] = {};
  const struct { int16_t first, last; uint8_t low, high; std::vector<int32_t> chosen; } kCases[] = {
      {2, 4, 36, 49, {0, 1, 1, 1}},
      {1, 2, 36, 42, {1, 1, 0, 0}},
      {3, 3, 49, 49, {0, 0, 1, 0}},
  };
  const auto chosenRows = [&] {
    std::vector<int32_t> chosen;
    for (int32_t row = 1; row <= 4; ++row) chosen.push_back(IsKitSlotChosen(map_, row, 0, flags));
    return chosen;
  };
  for (const auto& c : kCases) {
    SetClickDrumRows(c.first, c.last, c.low, c.high);
    EXPECT_EQ(c.chosen, chosenRows()) << "rows " << c.first << ".." << c.last;
  }
  SetClickDrumRows(1, 2, 36, 42);
  gFilterHighNote = 40;  // the range set anew: 36..40, rows 2 (36) and 4 (38)
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 1}), chosenRows());

  SetClickDrumRows(2, 4, 36, 49);
  std::set<int> played;
  ASSERT_NO_FATAL_FAILURE(PlayPerNoteBuilder(&played));
  EXPECT_EQ((std::set<int>{36, 38, 49}), played);
}

TEST_F(KitRows, ThePerNoteBuilderPlaysTheSelectedRowsNotesToTheLastRow) {
  gFilterLowNote = 36;
  gFilterHighNote = 38;
  std::set<int> played;
  ASSERT_NO_FATAL_FAILURE(PlayPerNoteBuilder(&played));
  EXPECT_EQ((std::set<int>{36, 38}), played);
}

// The kit's rhythm with the last row alone selected: whichever builder the draws choose, the
// row's note is all it plays (with nothing chosen it would be the groove's default kit).
TEST_F(KitRows, TheKitRhythmOfTheLastRowAlonePlaysItsNote) {
  gRhythmPartKind = kPartDrumKit;
  gFilterLowNote = 38;
  gFilterHighNote = 38;
  GetConductorStateAt(1);
  const int32_t h = gSixteenthNoteTicks;
  std::set<int> played;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    SetNotes({});
    Select(1, uint32_t(2 * gConductorState.ticksPerBar + 1));
    SetQDGlobalsRandomSeed(int32_t(seed));
    BuildRhythm(h, h, h, 0);
    for (const Note& n : TrackNotes()) played.insert(n.note);
  }
  EXPECT_EQ((std::set<int>{38}), played);
}

}  // namespace
}  // namespace zodaruzi_test
