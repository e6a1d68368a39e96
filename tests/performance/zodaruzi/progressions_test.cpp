// Progressions for an empty selection: the records built at random, worked out against the
// published generator in the order the draws are made; seeding an empty track with chord
// markers; Generate on a track with nothing in the selection (seeded, its chords voiced and
// varied); and chord markers over an empty selection becoming the notes varied.
#include <cmath>
#include <set>

#include "base/resource_files.h"
#include "editing/chords/chord_markers.h"
#include "editing/chords/chord_symbols.h"
#include "editing/chords/chord_voicing.h"
#include "performance/zodaruzi/progressions.h"
#include "performance/performance_tools.h"
#include "performance/zodaruzi/zodaruzi_window.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "song/conductor/markers.h"
#include "song/undo/undo_exchange.h"
#include "tests/performance/scales/scales_fixture.h"
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"

namespace zodaruzi_test {
namespace {

struct Record {
  uint32_t root;
  std::string name;
  float bars;
};

std::vector<Record> Records(Handle h, int32_t count) {
  std::vector<Record> out;
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  for (int32_t i = 0; i < count; ++i, p += kProgressionEntrySize)
    out.push_back({ReadU32BE(p), std::string(reinterpret_cast<const char*>(p + 5), p[4]), ReadF32BE(p + 12)});
  return out;
}

// The first seed from 1 up whose opening draws, read with the published formula, satisfy want.
template <typename Want>
int64_t FindSeed(Want want) {
  for (int64_t seed = 1; seed < 200000; ++seed) {
    ClassicDraws d{seed};
    if (want(d)) return seed;
  }
  return 0;
}

TEST(Progressions, OneBeatCycleGivesAChordPerQuarterAndOpensOnThePlainTonic) {
  // The draws: k = RandomBelow (8) + 1 = 1; the capacity draw; style = RandomBelow (7) in 0..1;
  // (no halving draw with k = 1); the one duration durations[RandomBelow (12)] = 1 (indexes 0,
  // 4..7); dir; then the first chord's p = RandomBelow (100) at most 92: the tonic, no name.
  int64_t seed = FindSeed([](ClassicDraws& d) {
    if (d.Below(8) != 0) return false;
    d.Below(2);
    if (d.Below(7) > 1) return false;
    uint32_t i = d.Below(12);
    if (!(i == 0 || (i >= 4 && i <= 7))) return false;
    d.Below(2);
    return d.Below(100) <= 92;
  });
  ASSERT_NE(0, seed);
  SetQDGlobalsRandomSeed(SInt32(seed));
  int32_t count = 0;
  Handle h = BuildProgressionRecords(2.0f, 4, &count);
  ASSERT_TRUE(h);
  std::vector<Record> r = Records(h, count);
  DisposeHandle(h);
  ASSERT_EQ(8u, r.size()) << "two bars of quarters";
  EXPECT_EQ(0u, r[0].root);
  EXPECT_EQ("", r[0].name);
  for (const Record& x : r) {
    EXPECT_FLOAT_EQ(0.25f, x.bars);
    EXPECT_LT(x.root, 12u);
  }
}

TEST(Progressions, TheSemitoneWalkOpensOnTheSeventhDegree) {
  // Style 2's first root is prev (-1) + dir x 0 = 11, the seventh degree: "m7b5" unless p < 20.
  // The draws before the first chord's p: k, capacity, style = 2, the halving draw when k > 1,
  // the cycle (RandomBelow (12) each, RandomBelow (8) for each but the last when k > 1), the
  // capacity redraw when k > 2, dir.
  int64_t seed = FindSeed([](ClassicDraws& d) {
    uint32_t k = d.Below(8) + 1;
    d.Below(2);
    if (d.Below(7) != 2) return false;
    if (k > 1 && d.Below(2) != 0) k /= 2;
    for (uint32_t i = 0; i < k; ++i) {
      d.Below(12);
      if (k > 1 && i + 1 < k) d.Below(8);
    }
    if (k > 2) d.Below(2);
    d.Below(2);
    uint32_t p = d.Below(100);
    return p >= 20 && p <= 92;
  });
  ASSERT_NE(0, seed);
  SetQDGlobalsRandomSeed(SInt32(seed));
  int32_t count = 0;
  Handle h = BuildProgressionRecords(1.0f, 4, &count);
  ASSERT_TRUE(h);
  std::vector<Record> r = Records(h, count);
  DisposeHandle(h);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(11u, r[0].root);
  EXPECT_EQ("m7b5", r[0].name);
}

TEST(Progressions, EveryProgressionFillsItsBarsAndKeepsToTheBarLines) {
  struct Case {
    float bars;
    int32_t beats;
  } cases[] = {{1, 4}, {4, 4}, {3, 3}, {8, 6}, {2, 5}, {16, 7}};
  for (const Case& c : cases) {
    for (SInt32 seed : {1, 77, 4242, 99991}) {
      SCOPED_TRACE(testing::Message() << c.bars << " bars of " << c.beats << ", seed " << seed);
      SetQDGlobalsRandomSeed(seed);
      int32_t count = 0;
      Handle h = BuildProgressionRecords(c.bars, c.beats, &count);
      ASSERT_TRUE(h);
      std::vector<Record> r = Records(h, count);
      DisposeHandle(h);
      float total = 0, longest = 0;
      for (const Record& x : r) {
        EXPECT_LT(x.root, 12u);
        EXPECT_LE(x.name.size(), 7u);
        EXPECT_GT(x.bars, 0.0f);
        // A duration is whole beats: 1..4 (tripled in a meter of threes) or the rest of a bar.
        float beats = x.bars * float(c.beats);
        EXPECT_NEAR(std::round(beats), beats, 1e-4);
        EXPECT_LE(beats, float(std::max(12, c.beats)));
        total += x.bars;
        longest = std::max(longest, x.bars);
      }
      EXPECT_GE(total, c.bars);
      EXPECT_LT(total - longest, c.bars) << "no chord more than the bars need";
    }
  }
}

// The pattern engine on a song whose selection holds nothing, with the program's chord presets
// in a preferences file of the test's own.
class EmptySelection : public ZodaruziFixture {
 protected:
  void SetUp() override {
    ZodaruziFixture::SetUp();
    savedApp_ = gAppResFile;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &app_));
    files_.Open(app_);
    gChordVoicingMode = 2;
    gChordNoteCount = 4;
    std::memset(gPreviousChord, 0, sizeof gPreviousChord);
    savedQuestion_ = gKeepPatternQuestion;
    gKeepPatternQuestion = [](bool) { return int16_t(kZodaruziDiscard); };
    SetNotes({});
    Select(1, uint32_t(4 * 4 * Resolution() + 1));
  }
  void TearDown() override {
    ResetRhythmSession();
    gKeepPatternQuestion = savedQuestion_;
    files_.Close();
    if (app_ > 0) CloseResFile(app_);
    gAppResFile = savedApp_;
    ZodaruziFixture::TearDown();
  }
  static std::vector<uint32_t> ChordMarkerTicks() {
    std::vector<uint32_t> ticks;
    for (int32_t i = 0; i < CountMarkers(); ++i)
      if (MarkerValue(GetMarkerAt(i)) != 0) ticks.push_back(MarkerTick(GetMarkerAt(i)));
    return ticks;
  }
  scales_test::PresetFiles files_;
  SInt16 app_ = -1, savedApp_ = -1;
  KeepPatternQuestion savedQuestion_ = nullptr;
};

TEST_F(EmptySelection, SeedingWritesChordMarkersFromTheSelectionStart) {
  for (SInt32 seed : {1, 5, 31337}) {
    SCOPED_TRACE(seed);
    SetQDGlobalsRandomSeed(seed);
    Select(1, uint32_t(4 * 4 * Resolution() + 1));
    while (CountMarkers() > 0) ASSERT_EQ(noErr, DeleteMarker(GetMarkerAt(0)));
    EXPECT_EQ(1, SeedEmptyTrack(4));
    std::vector<uint32_t> ticks = ChordMarkerTicks();
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(1u, ticks.front());
  }
}

TEST_F(EmptySelection, GenerateSeedsTheTrackAndVariesItsChords) {
  ASSERT_EQ(noErr, GenerateZodaruziPatterns(false));
  EXPECT_FALSE(ChordMarkerTicks().empty()) << "a progression was written";
  EXPECT_FALSE(TrackNotes().empty()) << "its chords became the track's notes";
  ASSERT_TRUE(gRhythmSession.source);
  int32_t differing = 0;
  for (int32_t lane = 0; lane < kRhythmLaneCount; ++lane)
    if (NotesOf(gRhythmSession.slots[lane]) != TrackNotes()) ++differing;
  EXPECT_GT(differing, 0) << "the lanes vary the chords";
  // Undo takes the run back, then the seeding: the track is empty again and the markers gone.
  ResetRhythmSession();
  ASSERT_EQ(noErr, UndoLastEdit());
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(TrackNotes().empty());
  EXPECT_TRUE(ChordMarkerTicks().empty());
}

TEST_F(EmptySelection, ChordMarkersOverAnEmptySelectionBecomeItsNotesInTheOptionsRange) {
  struct Case {
    uint8_t low, high;
  } cases[] = {{0, 0}, {60, 72}, {36, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.low));
    ResetRhythmSession();
    SetNotes({});
    while (CountMarkers() > 0) ASSERT_EQ(noErr, DeleteMarker(GetMarkerAt(0)));
    uint32_t bass = 0;
    uint16_t code = 0;
    ASSERT_EQ(0, ParseChordSymbol(scales_test::P("Fmaj7"), &bass, &code));
    ASSERT_EQ(noErr, StoreChordMarkerAt(scales_test::P("Fmaj7"), 1, code, uint16_t(4 * Resolution())));
    ASSERT_EQ(0, ParseChordSymbol(scales_test::P("G7"), &bass, &code));
    ASSERT_EQ(noErr, StoreChordMarkerAt(scales_test::P("G7"), uint32_t(4 * Resolution() + 1), code,
                                        uint16_t(4 * Resolution())));
    Select(1, uint32_t(8 * Resolution() + 1));
    RhythmSettings().SetChoice37(c.low);
    RhythmSettings().SetChoice38(c.high);
    ASSERT_EQ(noErr, GenerateZodaruziPatterns(false));
    ASSERT_TRUE(gRhythmSession.source);
    std::vector<Note> chords = NotesOf(gRhythmSession.slots[kRhythmSourceCopySlot]);
    ASSERT_FALSE(chords.empty());
    std::set<uint32_t> ticks;
    for (const Note& n : chords) {
      ticks.insert(n.tick);
      if (c.low < c.high) {
        EXPECT_GE(n.note, c.low);
        EXPECT_LE(n.note, c.high);
      }
    }
    EXPECT_EQ((std::set<uint32_t>{1, uint32_t(4 * Resolution() + 1)}), ticks);
    EXPECT_EQ(2u, ChordMarkerTicks().size()) << "no progression over markers";
  }
}

}  // namespace
}  // namespace zodaruzi_test
