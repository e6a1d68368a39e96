// Scale time on a song of the test's own: every event of the selection moves from its start by
// the ratio (numerator and denominator swapped unless the order bit is set) with its length,
// held in 1..65535; an event at the selection's end stays; with the tempo option the range
// and each of its tempo changes keep their sample position; with the later material moving,
// what follows the selection moves by the difference, its conductor records too; Undo gives
// the list back. In 4/4 and 6/8, at odd resolutions.
#include <algorithm>
#include <string>
#include <vector>

#include "editors/scale_time/scale_time.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "sequencer/transport/transport_engine.h"
#include "song/undo/undo_steps.h"
#include "tests/editors/pane_fixture.h"

namespace editors_test {
namespace {

constexpr float kRate = 48000.0f;

struct Timebase {
  int32_t resolution, numerator, denominator;
};
const Timebase kTimebases[] = {{97, 4, 4}, {97, 6, 8}, {481, 6, 8}, {480, 4, 4}};

struct Ratio {
  int32_t numerator, denominator;
  uint16_t flags;
  int64_t factorNumerator, factorDenominator;  // the factor the flags make of them
};
const Ratio kRatios[] = {
    {1, 2, 0, 2, 1},                       // old : new = 1 : 2, twice as long
    {2, 1, 0, 1, 2},                       // half as long
    {3, 2, kScaleKeepsRatioOrder, 3, 2},   // new : old
    {5, 7, kScaleKeepsRatioOrder, 5, 7},
};

class ScaleTimeTest : public PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    DisposeUndoRing();
    ASSERT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
  }
  void TearDown() override {
    DisposeUndoRing();
    UseTimebase(kDefaultTicksPerQuarter, 4, 4);
    PaneDrawingTest::TearDown();
  }
  // Bar b's first tick in the song's meter.
  static uint32_t Bar(int32_t b) { return uint32_t(BarToTick(b)); }
  // A ramp of notes over bars 0..5, each later and longer than the one before, one at the
  // selection's end, a long one that scaling twice overflows, and a one-tick one.
  std::vector<Note> Ramp(uint32_t start, uint32_t end) {
    std::vector<Note> notes;
    uint32_t last = Bar(5);
    for (int i = 0; i < 12; ++i)
      notes.push_back({uint32_t(1 + int64_t(i) * (last - 1) / 11), uint8_t(48 + i), uint16_t(13 + 29 * i)});
    notes.push_back({start + 3, 70, 40000});
    notes.push_back({start + 5, 71, 1});
    notes.push_back({end, 72, 30});
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    return notes;
  }
  void MakeSong(const Timebase& base, const std::vector<Note>& notes) {
    ResetConductorMap();
    UseTimebase(base.resolution, base.numerator, base.denominator);
    AddTrack(0, NoteRecords(notes));
    WriteU32BE(gCurrentSong + kSongEndTick, Bar(12));
    SelectAllTracks();
  }
  // The notes as "tick/pitch/duration" in list order.
  static std::string Notes() {
    std::string out;
    auto* p = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList()));
    for (; SeqEventTime(p) != 0; p += GetSeqEventLength(p))
      out += std::to_string(SeqEventTime(p)) + "/" + std::to_string(p[kEventData1]) + "/" +
             std::to_string(GetNoteDuration(p)) + " ";
    return out;
  }
  static std::string Expected(std::vector<Note> notes, uint32_t start, uint32_t end, int64_t num, int64_t den,
                              int64_t shiftBehind) {
    for (Note& n : notes) {
      if (n.tick >= start && n.tick < end) {
        n.tick = uint32_t(start + (int64_t(n.tick) - start) * num / den);
        n.duration = uint16_t(std::clamp<int64_t>(int64_t(n.duration) * num / den, 1, 65535));
      } else if (n.tick >= end) {
        n.tick = uint32_t(int64_t(n.tick) + shiftBehind);
      }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    std::string out;
    for (const Note& n : notes)
      out += std::to_string(n.tick) + "/" + std::to_string(n.pitch) + "/" + std::to_string(n.duration) + " ";
    return out;
  }
  static std::string ListBytes() {
    Handle list = GetCurrentTrackEventList();
    return std::string(HandleData(list), size_t(GetHandleSize(list)));
  }
};

TEST_F(ScaleTimeTest, EventsMoveFromTheSelectionStartByTheRatioWithTheirLengthsHeldInRange) {
  for (const Timebase& base : kTimebases) {
    for (const Ratio& r : kRatios) {
      SCOPED_TRACE(std::to_string(base.resolution) + " " + std::to_string(base.numerator) + "/" +
                   std::to_string(base.denominator) + " ratio " + std::to_string(r.numerator) + ":" +
                   std::to_string(r.denominator) + " flags " + std::to_string(r.flags));
      UseTimebase(base.resolution, base.numerator, base.denominator);
      uint32_t start = Bar(1) + 7, end = Bar(3) + 11;
      std::vector<Note> notes = Ramp(start, end);
      MakeSong(base, notes);
      SetTimeRange(start, end);
      std::string before = ListBytes();
      ScaleTimeSelection(0, r.numerator, r.denominator, r.flags);
      EXPECT_EQ(Expected(notes, start, end, r.factorNumerator, r.factorDenominator, 0), Notes());
      uint32_t newEnd = uint32_t(start + (int64_t(end) - start) * r.factorNumerator / r.factorDenominator);
      EXPECT_EQ(start, gTimeSelection.start.tick);
      EXPECT_EQ(newEnd, gTimeSelection.end.tick);
      // The same through the dialog's undoable step: Undo gives the list back.
      SetTimeRange(start, end);
      AddTrack(0, std::vector<uint8_t>(before.begin(), before.end()));
      SelectAllTracks();
      gScaleTimeSettings = ScaleTimeSettings{r.numerator, r.denominator, r.flags};
      ASSERT_TRUE(ApplyScaleTimeSettings());
      EXPECT_EQ(Expected(notes, start, end, r.factorNumerator, r.factorDenominator, 0), Notes());
      EXPECT_NE(before, ListBytes());
      ASSERT_EQ(noErr, UndoLastEdit());
      EXPECT_EQ(before, ListBytes());
    }
  }
}

TEST_F(ScaleTimeTest, NothingMovesForARatioTermOfZeroOrAnEmptySelection) {
  const Timebase base = kTimebases[1];
  UseTimebase(base.resolution, base.numerator, base.denominator);
  uint32_t start = Bar(1), end = Bar(2);
  MakeSong(base, Ramp(start, end));
  std::string before = ListBytes();
  SetTimeRange(start, end);
  ScaleTimeSelection(0, 0, 2, 0);
  ScaleTimeSelection(0, 3, 0, kScaleKeepsRatioOrder);
  SetTimeRange(start, start);
  ScaleTimeSelection(0, 1, 2, 0);
  EXPECT_EQ(before, ListBytes());
}

// The tempo option: the scaled range ends, to the sample, where the old one ended, and each
// tempo change of the range stands at its old sample position; behind the range the tempo
// that was in force there is in force again. The song is located to the range's start.
TEST_F(ScaleTimeTest, WithTheTempoOptionTheRangeKeepsItsLengthInSeconds) {
  for (const Timebase& base : kTimebases) {
    for (const Ratio& r : kRatios) {
      SCOPED_TRACE(std::to_string(base.resolution) + " " + std::to_string(base.numerator) + "/" +
                   std::to_string(base.denominator) + " ratio " + std::to_string(r.numerator) + ":" +
                   std::to_string(r.denominator));
      UseTimebase(base.resolution, base.numerator, base.denominator);
      uint32_t start = Bar(1) + 7, end = Bar(4) + 11;
      MakeSong(base, Ramp(start, end));
      ASSERT_EQ(noErr, SetTempoAt(1200, 1));
      ASSERT_EQ(noErr, SetTempoAt(1370, int32_t(Bar(2) + 3)));
      ASSERT_EQ(noErr, SetTempoAt(905, int32_t(Bar(3))));
      ASSERT_EQ(noErr, SetTempoAt(1711, int32_t(Bar(9))));
      uint32_t inner[] = {Bar(2) + 3, Bar(3)};
      int64_t innerAt[2] = {TickToSamplePosition(int32_t(inner[0]), kRate), TickToSamplePosition(int32_t(inner[1]), kRate)};
      int64_t startAt = TickToSamplePosition(int32_t(start), kRate), endAt = TickToSamplePosition(int32_t(end), kRate);
      SetTimeRange(start, end);
      gTimeSelection.start.rate = gTimeSelection.end.rate = kRate;
      SetLocatePoint(Bar(6));
      ScaleTimeSelection(kScaleTempoMap, r.numerator, r.denominator, r.flags);
      EXPECT_EQ(start, gLocatePoint.tick) << "the song stands at the range's start";
      auto scaled = [&](uint32_t t) { return int32_t(start + (int64_t(t) - start) * r.factorNumerator / r.factorDenominator); };
      EXPECT_EQ(startAt, TickToSamplePosition(int32_t(start), kRate));
      // The tempo tables hold fixed-point steps per tick: a sum over other segments may round
      // to the next sample.
      EXPECT_NEAR(double(endAt), double(TickToSamplePosition(scaled(end), kRate)), 1.0);
      // The selection is the scaled range: its ticks, and in samples where the range ended
      // before (not its samples scaled by the ratio, which would leave the range behind).
      EXPECT_EQ(uint32_t(scaled(end)), gTimeSelection.end.tick);
      EXPECT_NEAR(double(endAt), double(gTimeSelection.end.sample), 1.0);
      for (int i = 0; i < 2; ++i) {
        // Inside the range the tempi's tenths leave a few thousandths of a segment over.
        EXPECT_NEAR(double(innerAt[i]), double(TickToSamplePosition(scaled(inner[i]), kRate)),
                    double(innerAt[i] - startAt) / 1000.0) << i;
      }
      ConductorState state;
      GetConductorStateAtInSong(scaled(end), gCurrentSong, &state);
      EXPECT_EQ(905u, state.tempo & 0xFFFF);
      GetConductorStateAtInSong(int32_t(Bar(9)), gCurrentSong, &state);
      EXPECT_EQ(1711u, state.tempo & 0xFFFF);
    }
  }
}

// With the later material moving, every event behind the selection and the conductor records
// there move by the difference of the range's lengths.
TEST_F(ScaleTimeTest, TheMaterialBehindTheSelectionMovesByTheDifference) {
  for (const Timebase& base : kTimebases) {
    for (const Ratio& r : kRatios) {
      SCOPED_TRACE(std::to_string(base.resolution) + " " + std::to_string(base.numerator) + "/" +
                   std::to_string(base.denominator) + " ratio " + std::to_string(r.numerator) + ":" +
                   std::to_string(r.denominator));
      UseTimebase(base.resolution, base.numerator, base.denominator);
      uint32_t start = Bar(1) + 7, end = Bar(3) + 11;
      std::vector<Note> notes = Ramp(start, end);
      MakeSong(base, notes);
      ASSERT_EQ(noErr, SetTempoAt(1333, int32_t(Bar(4))));
      SetTimeRange(start, end);
      ScaleTimeSelection(0, r.numerator, r.denominator, uint16_t(r.flags | kScaleMovesLaterMaterial));
      int64_t newEnd = start + (int64_t(end) - start) * r.factorNumerator / r.factorDenominator;
      EXPECT_EQ(Expected(notes, start, end, r.factorNumerator, r.factorDenominator, newEnd - end), Notes());
      const uint8_t* tempo = FindConductorRecordAt(int32_t(Bar(4) + newEnd - end), GetConductorMap());
      ASSERT_NE(nullptr, tempo);
      EXPECT_EQ(kConductorTempo, ConductorKind(tempo));
      EXPECT_EQ(int32_t(Bar(4) + newEnd - end), ConductorTick(tempo));
      EXPECT_EQ(1333, ConductorValue(tempo));
    }
  }
}

}  // namespace
}  // namespace editors_test
