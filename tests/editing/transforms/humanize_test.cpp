// Humanize on a song: a stored seed replays the same edit, every deviation stays inside the
// ranges the settings give, the selection's edges hold, and the tempo pass clears and walks the
// tempo map inside the selection only.
#include <gtest/gtest.h>

#include <vector>

#include "editing/edit_context.h"
#include "editing/transforms/humanize.h"
#include "platform/system/quickdraw_random.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace edit_test {
namespace {

// Each test starts from a one-track song at 480 ticks a quarter in 4/4, holding sixteen notes 120
// ticks apart from tick 481, with all of them selected.
class HumanizeTest : public EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    MakeSong(1, 480, 4, 4);
    UseTrack(0);
    // A ramp of notes: times, lengths and velocities all differ.
    std::vector<Event> events;
    // Note i sits at 481 + 120·i with pitch 48 + i and length 60 + 20·i (note 3: tick 841, pitch
    // 51, length 120), so every note has its own pitch and the timing test can match notes by
    // pitch.
    for (uint32_t i = 0; i < 16; ++i) events.push_back({481 + i * 120, 0x90, uint8_t(48 + i), uint16_t(60 + i * 20)});
    SetTrackEvents(events);
    // Runs after SetTrackEvents because it writes into the stored list; the velocities become 10,
    // 17, 24 … up to 10 + 7·15 = 115, all inside 0..127.
    SetVelocities();
    // The end is 481 + 16·120 = 2401, one tick past the last note at 2281, so all sixteen notes
    // fall inside the selection.
    SelectTime(481, 481 + 16 * 120);
    SetEditContextKind();
  }
  void SetVelocities() {
    uint8_t* p = GetCurrentTrackEventsPtr();
    // Walks the stored list until an event whose time is 0, stepping by each event's own length; i
    // counts events, so the k-th event gets velocity 10 + 7·k.
    for (int i = 0; SeqEventTime(p) != 0; p += GetSeqEventLength(p), ++i) p[kEventData2] = uint8_t(10 + i * 7);
  }
  static std::vector<uint8_t> Velocities() {
    std::vector<uint8_t> v;
    // Reads velocities in stored-list order, so index k means the k-th event as the list now
    // stands.
    for (uint8_t* p = GetCurrentTrackEventsPtr(); SeqEventTime(p) != 0; p += GetSeqEventLength(p))
      v.push_back(p[kEventData2]);
    return v;
  }
  // Starts from default settings and replaces only the flags; every other range keeps its default.
  HumanizeSettings Only(uint8_t flags) {
    HumanizeSettings s;
    s.flags = flags;
    return s;
  }
};

TEST_F(HumanizeTest, AStoredSeedReplaysTheSameEdit) {
  std::string before = SavedDocument();
  // The seed is set just before each run, and the Undo in between gives back the starting
  // document, so both runs start from the same state and draw the same numbers.
  SetQDGlobalsRandomSeed(12345);
  ASSERT_TRUE(ApplyHumanize(HumanizeSettings{}));
  std::string first = SavedDocument();
  EXPECT_NE(before, first);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument()) << "Undo gives the document back byte for byte";
  SetQDGlobalsRandomSeed(12345);
  ASSERT_TRUE(ApplyHumanize(HumanizeSettings{}));
  EXPECT_EQ(first, SavedDocument());
}

// The window is timingTicks wide and shifted back by share percent of it: with 40 ticks, share 50
// moves it back 20, giving −20..19, and share 100 gives −40..−1.
TEST_F(HumanizeTest, TimingStaysInsideTheRangeTheShareGives) {
  struct Case {
    int32_t share;
    int32_t earliest;  // deviation bounds, inclusive
    int32_t latest;
  } cases[] = {{0, 0, 39}, {50, -20, 19}, {100, -40, -1}};
  for (const Case& c : cases) {
    // Read anew for each case; the Undo at the loop's end puts back the SetUp ramp first.
    std::vector<Event> before = TrackEvents();
    HumanizeSettings s = Only(kHumanizeTiming);
    s.timingTicks = 40;
    s.earlyShare = c.share;
    SetQDGlobalsRandomSeed(7);
    ASSERT_TRUE(ApplyHumanize(s));
    std::vector<Event> after = TrackEvents();
    ASSERT_EQ(before.size(), after.size());
    bool moved = false;
    for (const Event& a : after) {
      // Notes are told apart by their pitch (the list may have been re-sorted).
      const Event* b = nullptr;
      for (const Event& e : before) if (e.data1 == a.data1) b = &e;
      ASSERT_NE(b, nullptr);
      int32_t d = int32_t(a.tick) - int32_t(b->tick);
      EXPECT_GE(d, c.earliest) << "share " << c.share;
      EXPECT_LE(d, c.latest) << "share " << c.share;
      EXPECT_EQ(b->duration, a.duration);
      moved |= d != 0;
    }
    // At least one note must move; otherwise an edit that does nothing would pass the bound
    // checks.
    EXPECT_TRUE(moved);
    ASSERT_EQ(noErr, UndoLastEdit());
  }
}

// With relative timing each note's window is timingPercent of its own length: 50% of 400 is 200
// and 50% of 20 is 10, while the controller at 601 and the bend at 841 must not move.
TEST_F(HumanizeTest, RelativeTimingMovesOnlyNotesByTheirLength) {
  SetTrackEvents({{481, 0x90, 60, 400}, {601, 0xB0, 7, 0}, {721, 0x90, 64, 20}, {841, 0xE0, 1, 0}});
  SelectTime(481, 961);
  SetEditContextKind();
  HumanizeSettings s = Only(kHumanizeTiming | kHumanizeRelativeTiming);
  s.timingPercent = 50;  // widths 200 and 10
  s.earlyShare = 0;
  bool movedFar = false;
  for (int32_t seed = 1; seed < 20; ++seed) {
    SetQDGlobalsRandomSeed(seed);
    ASSERT_TRUE(ApplyHumanize(s));
    for (const Event& e : TrackEvents()) {
      if (e.status == 0xB0) { EXPECT_EQ(601u, e.tick) << "other events keep their place"; }
      if (e.status == 0xE0) { EXPECT_EQ(841u, e.tick); }
      if (e.data1 == 60 && e.status == 0x90) {
        EXPECT_LT(e.tick, 481u + 200);
        // Across the 19 seeds, the long note must move at least 10 ticks at some point, which the
        // short note's width of 10 would never allow.
        movedFar |= e.tick >= 481u + 10;
      }
      if (e.data1 == 64 && e.status == 0x90) { EXPECT_LT(e.tick, 721u + 10); }
    }
    ASSERT_EQ(noErr, UndoLastEdit());
  }
  EXPECT_TRUE(movedFar) << "the long note's range follows its length";
}

TEST_F(HumanizeTest, EarlyTimingNeverMovesBeforeTickOne) {
  // A 300-tick early window would push the notes at 1 and 2 below tick 1, so the test checks that
  // they are held at 1 or later.
  SetTrackEvents({{1, 0x90, 60, 100}, {2, 0x90, 62, 100}, {400, 0x90, 64, 100}});
  SelectTime(1, 400);
  SetEditContextKind();
  HumanizeSettings s = Only(kHumanizeTiming);
  s.timingTicks = 300;
  s.earlyShare = 100;
  SetQDGlobalsRandomSeed(99);
  ASSERT_TRUE(ApplyHumanize(s));
  std::vector<Event> after = TrackEvents();
  for (const Event& e : after) EXPECT_GE(e.tick, 1u);
  EXPECT_EQ(400u, after.back().tick) << "an event at the selection end stays";
}

TEST_F(HumanizeTest, DurationsAndVelocitiesStayInRange) {
  SetTrackEvents({{481, 0x90, 60, 1}, {601, 0x90, 62, 2}, {721, 0x90, 64, 65535}, {841, 0x90, 65, 300}});
  uint8_t* p = GetCurrentTrackEventsPtr();
  const uint8_t velocities[] = {0, 1, 127, 0x80 | 5};
  // Steps by kLongEventSize because all four entries are notes of one fixed size; the values cover
  // zero, the floor 1, the ceiling 127, and a byte with its top bit set.
  for (uint8_t v : velocities) { p[kEventData2] = v; p += kLongEventSize; }
  SelectTime(481, 961);
  SetEditContextKind();
  HumanizeSettings s = Only(kHumanizeDurations | kHumanizeVelocities);
  // The widest ranges run over 39 seeds, so the clamps on length and velocity are reached.
  s.durationPercent = 200;
  s.velocityRange = 127;
  for (int32_t seed = 1; seed < 40; ++seed) {
    SetQDGlobalsRandomSeed(seed);
    ASSERT_TRUE(ApplyHumanize(s));
    std::vector<Event> after = TrackEvents();
    std::vector<uint8_t> v = Velocities();
    for (const Event& e : after) EXPECT_GE(e.duration, 1u);
    EXPECT_EQ(0, v[0]) << "a velocity of 0 is never changed";
    EXPECT_GE(v[1], 1);
    EXPECT_LE(v[2], 127);
    EXPECT_EQ(0x80, v[3] & 0x80) << "the top bit is kept";
    EXPECT_GE(v[3] & 0x7F, 1);
    ASSERT_EQ(noErr, UndoLastEdit());
  }
}

TEST_F(HumanizeTest, TempoPassClearsAndWalksOnlyInsideTheSelection) {
  // The tempo at 241 lies before the selection, the one at 961 lies inside it, and the one at 2401
  // lies at its end, which falls outside the half-open range.
  ASSERT_EQ(noErr, SetTempoAt(1200, 241));
  ASSERT_EQ(noErr, SetTempoAt(1300, 961));
  ASSERT_EQ(noErr, SetTempoAt(1400, 2401));  // the selection's end tick
  SelectTime(481, 2401);
  SetEditContextKind();
  HumanizeSettings s = Only(kHumanizeTempo);
  s.tempoTenths = 0;
  ASSERT_TRUE(ApplyHumanize(s));
  std::vector<std::pair<int32_t, int32_t>> tempos;
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (ConductorKind(r) == kConductorTempo) tempos.push_back({ConductorTick(r), ConductorValue(r)});
  std::vector<std::pair<int32_t, int32_t>> kept = {{241, 1200}, {2401, 1400}};
  EXPECT_EQ(kept, tempos) << "a range of 0 still deletes the changes inside the selection";

  s.tempoTenths = 50;
  SetQDGlobalsRandomSeed(3);
  ASSERT_TRUE(ApplyHumanize(s));
  // The walk starts from 1200, the tempo set at 241 that is in force when the selection begins at
  // 481.
  int32_t inside = 0, last = 1200;
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    if (ConductorKind(r) != kConductorTempo) continue;
    int32_t t = ConductorTick(r);
    if (t >= 481 && t < 2401) {
      ++inside;
      EXPECT_LE(std::abs(int32_t(ConductorValue(r)) - last), 49) << "each change is one step of the walk";
      last = ConductorValue(r);
    }
  }
  EXPECT_GT(inside, 0);
}

}  // namespace
}  // namespace edit_test
