// The duration transform on a song: the modes, re-spacing and overlaps in a table of the cases
// that matter, records other than notes left alone, and Undo giving the saved document back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/edit_context.h"
#include "editing/event_filters.h"
#include "editing/transforms/duration_transform.h"
#include "song/conductor/markers.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace edit_test {
namespace {

// One table row: the settings run over the selection from start to end on a track holding before,
// and after is the whole track expected afterwards, events outside the range included.
struct Case {
  const char* name;
  DurationSettings settings;
  uint32_t start, end;
  std::vector<Event> before;
  std::vector<Event> after;
};

// The helpers below start from a default DurationSettings, set the mode and fill only the fields
// that mode reads.
DurationSettings Mode(int32_t mode) {
  DurationSettings s;
  s.mode = mode;
  return s;
}
DurationSettings Percent(int32_t p) {
  DurationSettings s = Mode(kDurationPercent);
  s.fixedPercent = p;
  return s;
}
DurationSettings Ramp(int32_t from, int32_t to) {
  DurationSettings s = Mode(kDurationRamp);
  s.startPercent = from;
  s.endPercent = to;
  return s;
}
DurationSettings Set(int32_t ticks, int32_t flags = 0) {
  DurationSettings s = Mode(kDurationSet);
  s.fixedLength = ticks;
  s.flags = flags;
  return s;
}
DurationSettings Add(int32_t ticks) {
  DurationSettings s = Mode(kDurationAdd);
  s.addedTicks = ticks;
  return s;
}
DurationSettings Legato(int32_t gap) {
  DurationSettings s = Mode(kDurationLegato);
  s.legatoGap = gap;
  return s;
}
// Add(0) leaves lengths as they are, so only the overlap removal and its minimum gap act. In the
// table's row the note at 10 ends 5 ticks before the next note of its pitch at 50 (50 - 5 - 10 =
// 35), and that later note grows from 20 to 60, ending at 110 where the first one ended.
DurationSettings Overlaps(int32_t gap) {
  DurationSettings s = Add(0);
  s.flags = kDurationRemoveOverlaps;
  s.minimumGap = gap;
  return s;
}

class DurationTransformTest : public EditSongTest {
 protected:
  // Every test works on track 0 of a song made fresh for it.
  void SetUp() override {
    EditSongTest::SetUp();
    MakeSong(1, 480, 4, 4);
    UseTrack(0);
  }
  // The events go in before the selection, and the context kind is set after both; a transform
  // that returns false fails the row under its name.
  void Run(const Case& c) {
    SetTrackEvents(c.before);
    SelectTime(c.start, c.end);
    SetEditContextKind();
    ASSERT_TRUE(RunDurationTransform(c.settings)) << c.name;
  }
};

// Only tick, status, data1 and duration are compared. A size mismatch returns from this helper
// alone, so the caller's loop goes on to its next row.
void ExpectEvents(const std::vector<Event>& want, const std::vector<Event>& got, const char* name) {
  ASSERT_EQ(want.size(), got.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].tick, got[i].tick) << name << " event " << i;
    EXPECT_EQ(want[i].status, got[i].status) << name << " event " << i;
    EXPECT_EQ(want[i].data1, got[i].data1) << name << " event " << i;
    EXPECT_EQ(want[i].duration, got[i].duration) << name << " event " << i;
  }
}

// The ramp row gives the note at 501, halfway from 1 to 1001, 150 % of 100. The Set(0) row deletes
// notes at 100 and 299 but keeps the one at 300 and the controller at 150, so the selection's
// start is taken and its end is not.
TEST_F(DurationTransformTest, ModesAndOptions) {
  const Case cases[] = {
      {"50 % keeps a 1-tick note", Percent(50), 1, 1000, {{10, 0x90, 60, 1}, {20, 0x90, 61, 100}},
       {{10, 0x90, 60, 1}, {20, 0x90, 61, 50}}},
      {"200 % stops at 65535", Percent(200), 1, 1000, {{10, 0x90, 60, 65535}}, {{10, 0x90, 60, 65535}}},
      {"ramp 100 % to 200 %", Ramp(100, 200), 1, 1001,
       {{1, 0x90, 60, 100}, {501, 0x90, 62, 100}, {1001, 0x90, 64, 100}},
       {{1, 0x90, 60, 100}, {501, 0x90, 62, 150}, {1001, 0x90, 64, 100}}},
      {"legato over the gap", Mode(kDurationLegato), 1, 400,
       {{1, 0x90, 60, 5}, {11, 0x90, 62, 5}, {101, 0x90, 64, 5}},
       {{1, 0x90, 60, 100}, {11, 0x90, 62, 90}, {101, 0x90, 64, 299}}},
      {"a legato gap above 255 is kept whole", Legato(300), 1, 1000,
       {{1, 0x90, 60, 5}, {201, 0x90, 62, 5}, {601, 0x90, 64, 5}},
       {{1, 0x90, 60, 600}, {201, 0x90, 62, 400}, {601, 0x90, 64, 399}}},
      {"set to 0 deletes the notes", Set(0), 100, 300,
       {{50, 0x90, 60, 10}, {100, 0x90, 61, 10}, {150, 0xB0, 7, 0}, {299, 0x90, 62, 10}, {300, 0x90, 63, 10}},
       {{50, 0x90, 60, 10}, {150, 0xB0, 7, 0}, {300, 0x90, 63, 10}}},
      {"re-space keeps chords together", Set(96, kDurationRespace), 1, 1000,
       {{5, 0x90, 60, 10}, {7, 0x90, 64, 10}, {300, 0x90, 67, 10}},
       {{1, 0x90, 60, 96}, {1, 0x90, 64, 96}, {97, 0x90, 67, 96}}},
      {"add clamps to 1", Add(-500), 1, 1000, {{10, 0x90, 60, 100}}, {{10, 0x90, 60, 1}}},
      {"overlapping notes of one pitch", Overlaps(5), 1, 1000,
       {{10, 0x90, 60, 100}, {50, 0x90, 60, 20}, {60, 0x90, 62, 100}},
       {{10, 0x90, 60, 35}, {50, 0x90, 60, 60}, {60, 0x90, 62, 100}}},
  };
  // Each row's SetTrackEvents replaces whatever the previous row left on the track.
  for (const Case& c : cases) {
    Run(c);
    ExpectEvents(c.after, TrackEvents(), c.name);
  }
}

// With the marker bit a marker between a note and the note it stretches to ends the stretch;
// a marker at the note's own start or at the next note changes nothing, and without the bit
// markers are passed over.
TEST_F(DurationTransformTest, LegatoStopsAtAMarkerBetweenTheNotes) {
  // With markers at 1, 151, 601 and 800, the first note stretches toward 201 and stops at 151 (150
  // ticks). The last stretches toward the range end and stops at 800 (199 ticks). The marker at
  // 601 is the third note's own start, so the second note keeps 400 either way.
  const std::vector<Event> notes = {{1, 0x90, 60, 5}, {201, 0x90, 62, 5}, {601, 0x90, 64, 5}};
  Str255 name = {1, 'A'};
  for (uint32_t tick : {1u, 151u, 601u, 800u}) ASSERT_EQ(noErr, AddMarker(name, tick, 1, 0, 0));
  DurationSettings atMarkers = Legato(48);
  atMarkers.flags = kDurationStopAtMarkers;
  const Case cases[] = {
      {"markers ignored without the bit", Legato(48), 1, 1000, notes,
       {{1, 0x90, 60, 200}, {201, 0x90, 62, 400}, {601, 0x90, 64, 399}}},
      {"a marker between ends the stretch", atMarkers, 1, 1000, notes,
       {{1, 0x90, 60, 150}, {201, 0x90, 62, 400}, {601, 0x90, 64, 199}}},
  };
  for (const Case& c : cases) {
    Run(c);
    ExpectEvents(c.after, TrackEvents(), c.name);
  }
}

TEST_F(DurationTransformTest, OtherRecordsAreNeverWritten) {
  // With every record taken by the edit filter (as the velocity lane's filter takes them), an
  // 8-byte controller beside the notes keeps its bytes.
  SetTrackEvents({{10, 0x90, 60, 100}, {20, 0xB0, 7, 0}, {30, 0xE0, 1, 0}, {40, 0x90, 62, 100}});
  SelectTime(1, 1000);
  SetEditContextKind();
  // With both filters taking every record, the controller and the pitch bend reach the transform;
  // only the notes' durations may change.
  gEditFilterProc = AcceptAllEvents;
  gCopyFilterProc = AcceptAllEvents;
  std::vector<Event> before = TrackEvents();
  // The transform is called directly, not through RunDurationTransform, and its result is not
  // checked.
  DurationTransform(Set(30));
  std::vector<Event> after = TrackEvents();
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(30u, after[0].duration);
  EXPECT_EQ(before[1].data1, after[1].data1);
  EXPECT_EQ(before[2].data1, after[2].data1);
  EXPECT_EQ(30u, after[3].duration);
}

// The whole saved document is compared, not just the events. Set(0) over 481..961 deletes the
// notes at 481 and 601 and leaves the one at 961.
TEST_F(DurationTransformTest, UndoGivesTheSavedDocumentBack) {
  SetTrackEvents({{481, 0x90, 60, 100}, {601, 0x90, 64, 100}, {700, 0xB0, 7, 0}, {961, 0x90, 67, 100}});
  SelectTime(481, 961);
  SetEditContextKind();
  std::string before = SavedDocument();
  ASSERT_TRUE(RunDurationTransform(Set(0)));
  std::string changed = SavedDocument();
  EXPECT_NE(before, changed);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, SavedDocument());
}

}  // namespace
}  // namespace edit_test
