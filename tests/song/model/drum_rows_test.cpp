// The drum rows a press on the drum list selects: one row, more with extend, none again after
// the selection ends; and the notes of the selected rows as the events a press selects.
#include <cstring>
#include <string>

#include "song/events/utility_event_selection.h"
#include "song/model/songs.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_numbers.h"
#include "tests/song/model/model_fixture.h"

namespace {

constexpr uint8_t kRowNotes[] = {36, 38, 42};

class DrumRowsTest : public SongModelTest {
 protected:
  void SetUp() override {
    SongModelTest::SetUp();
    ASSERT_EQ(noErr, CreateSongTracks(1, 1));
    SetCurrentTrackIndex(0);
    Handle map = NewHandleClear(kDrumMapMinimumSize);
    auto* m = reinterpret_cast<uint8_t*>(HandleData(map));
    m[kDrumMapRowCount] = 3;
    for (int r = 1; r <= 3; ++r) {
      m[kDrumMapNoteOfRow + r] = kRowNotes[r - 1];
      m[kDrumMapRowOfNote + kRowNotes[r - 1]] = uint8_t(r);
    }
    // A note without a row carries a stale mark: only a selecting map's marks count.
    m[kDrumMapNoteFlags + 50] = kDrumNoteRowMarked;
    TrackEntryView(gCurrentTrack).SetDrumData(map);
  }
  void TearDown() override { DisposeTrackDrumMap(); }

  // The notes of the selected rows, e.g. "36 42".
  static std::string SelectedNotes() {
    std::string out;
    for (int n = 0; n < 128; ++n) {
      if (!IsNoteInSelectedDrumRow(gCurrentTrack, uint8_t(n))) continue;
      if (!out.empty()) out += ' ';
      out += std::to_string(n);
    }
    return out;
  }
};

TEST_F(DrumRowsTest, PressesSelectOneRowOrExtendAndAPressOnASelectedRowChangesNothing) {
  struct Step {
    int row;
    bool extend;
    bool changed;
    const char* selected;
  } steps[] = {
      {2, false, true, "38"},      // the first press: the map starts selecting rows
      {2, false, false, "38"},     // the same row again
      {3, true, true, "38 42"},    // Shift adds a row
      {1, true, true, "36 38 42"},
      {3, true, false, "36 38 42"},
      {1, false, false, "36 38 42"},  // a selected row, even without Shift, keeps the others
      {4, false, false, "36 38 42"},  // past the last row
      {0, false, false, "36 38 42"},
  };
  EXPECT_EQ("", SelectedNotes()) << "no row is selected before a press";
  for (const Step& s : steps) {
    EXPECT_EQ(s.changed, SelectDrumRow(s.row, s.extend)) << s.row;
    EXPECT_EQ(s.selected, SelectedNotes()) << s.row;
  }
  EXPECT_TRUE(ClearDrumRowSelection());
  EXPECT_EQ("", SelectedNotes());
  EXPECT_FALSE(ClearDrumRowSelection()) << "nothing left to end";
  EXPECT_TRUE(SelectDrumRow(1, true)) << "extend without a selection starts one";
  EXPECT_EQ("36", SelectedNotes());
}

TEST_F(DrumRowsTest, ThePressedRowsNotesBecomeTheSelectedEvents) {
  Handle list = SetCurrentTrackEvents(MakeRecords({{'L', 10, 0x90, 0, 96, 36},
                                                   {'L', 20, 0x90, 0, 96, 42},
                                                   {'S', 25, 0xB0, 0, 0, 42},  // a controller 42 is no note
                                                   {'L', 900000, 0x90, 0, 96, 42}}));
  ASSERT_TRUE(SelectDrumRow(3, false));
  ClearEventSelection();
  SelectNotesWhere([](const uint8_t* e) { return IsNoteInSelectedDrumRow(gCurrentTrack, e[kEventData1]); });
  std::vector<uint8_t> bytes = HandleBytes(list);
  std::string selected;
  for (size_t at : ForwardStarts(bytes)) selected += IsEventSelected(&bytes[at]) ? '1' : '0';
  EXPECT_EQ("0101", selected) << "every note 42 at any time, nothing else";
}

// Velocity levels by the map's five levels: the default ones, then a map of its own (a ramp
// with uneven steps), and a base added.
TEST_F(DrumRowsTest, VelocityLevelsCountTheLevelsAVelocityIsBelow) {
  struct Case {
    uint8_t levels[5];
    uint8_t velocity;
    int16_t base;
    int16_t level;
  };
  const Case cases[] = {
      {{122, 100, 78, 56, 34}, 127, 0, 0},
      {{122, 100, 78, 56, 34}, 122, 0, 0},  // reaching a level is not below it
      {{122, 100, 78, 56, 34}, 121, 0, 1},
      {{122, 100, 78, 56, 34}, 110, 0, 1},
      {{122, 100, 78, 56, 34}, 30, 0, 5},
      {{122, 100, 78, 56, 34}, 0x80 | 30, 0, 5},  // bit 7 is no part of the velocity
      {{122, 100, 78, 56, 34}, 60, 350, 353},
      {{0, 0, 0, 0, 0}, 110, 0, 1},        // a map without levels keeps the loading ones
      {{90, 60, 59, 10, 9}, 59, 0, 2},
      {{90, 60, 59, 10, 9}, 9, 0, 4},
      {{90, 20, 60, 10, 9}, 30, 0, 1},    // counting stops at the first level reached
  };
  for (const Case& c : cases) {
    uint8_t* map = const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
    std::memcpy(map + kDrumMapVelocities, c.levels, 5);
    EXPECT_EQ(c.level, GetVelocityLevel(c.velocity, c.base)) << int(c.velocity) << " over " << int(c.levels[0]);
  }
}

TEST_F(DrumRowsTest, RowFlagsAreSetOnRowNotesAndClearedOnAll) {
  uint8_t* map = const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
  SetRowNotesFlag(map, kDrumNoteTallRowBit);
  EXPECT_EQ(3, CountNotesWithFlag(map, kDrumNoteTallRowBit)) << "only the three notes with rows";
  EXPECT_EQ(1, CountNotesWithFlag(map, kDrumNoteRowMarkedBit)) << "note 50's stale mark";
  ClearRowSelection(map);
  EXPECT_EQ(0, CountNotesWithFlag(map, kDrumNoteRowMarkedBit));
  EXPECT_EQ(3, CountNotesWithFlag(map, kDrumNoteTallRowBit)) << "other flags stay";
  ClearNotesFlag(map, kDrumNoteTallRowBit);
  EXPECT_EQ(0, CountNotesWithFlag(map, kDrumNoteTallRowBit));
  map[kDrumMapNoteOfRow + 1] = 42;
  map[kDrumMapNoteOfRow + 3] = 36;
  RebuildSlotIndex(map);
  EXPECT_EQ(1, map[kDrumMapRowOfNote + 42]);
  EXPECT_EQ(3, map[kDrumMapRowOfNote + 36]);
  EXPECT_EQ(2, map[kDrumMapRowOfNote + 38]);
}

}  // namespace
