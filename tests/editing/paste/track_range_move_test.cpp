// Dragging a block of tracks: the range moves (or is copied) through a temporary clipboard
// onto the destination tracks at the new time, as one undo step that Undo takes back and Redo
// makes again to the byte, with the user's clipboard left as it was.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/track_range_move.h"
#include "editors/selection/selection_hooks.h"
#include "base/error_report_hooks.h"
#include "song/conductor/markers.h"
#include "song/events/time_selection.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_exchange.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Ev;
using clip_test::Note;

namespace {

class TrackRangeMoveTest : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return 1; };
  }

  std::string Image() { return undo_test::SongImage(song_); }

  // The selection the song keeps (and saves): its time range and whether track slot n is in it.
  std::pair<uint32_t, uint32_t> KeptRange() {
    return {ReadU32BE(gCurrentSong + kSongSelectionSampleStart), ReadU32BE(gCurrentSong + kSongSelectionSampleEnd)};
  }
  bool KeptSlot(int32_t n) { return IsSlotInSelection(gCurrentSong + kSongTrackSelection, n); }

  // Undo gives the song back as it was before, Redo as it was after, each a single step.
  void ExpectOneStepBackAndForth(const std::string& before, const std::string& label) {
    std::string after = Image();
    EXPECT_EQ(kUndoKindTrackMove, GetCurrentUndoKind()) << label;
    ASSERT_EQ(noErr, UndoLastEdit()) << label;
    EXPECT_TRUE(undo_test::SameImage(before, Image())) << label << ": undone";
    EXPECT_FALSE(CanUndo()) << label << ": the move was one step";
    ASSERT_EQ(noErr, RedoEdit()) << label;
    EXPECT_TRUE(undo_test::SameImage(after, Image())) << label << ": redone";
  }

};

// Track 1's range 1000..1100 onto track 2 at 3000: the note at 3020 lies in the destination
// range and goes; the notes outside both ranges stay.
TEST_F(TrackRangeMoveTest, AMoveOrACopyIsOneStepThatUndoAndRedoGiveBackToTheByte) {
  struct Case {
    uint32_t context;
    bool copy;
  };
  for (Case c : {Case{kContextEditorNotes, false}, Case{kContextEditorNotes, true},
                 Case{kContextTrackWindow, false}, Case{kContextTrackWindow, true}}) {
    std::string label = "context " + std::to_string(c.context) + (c.copy ? " copy" : " move");
    TearDown();
    SetUp();
    gEditContextKind = c.context;
    const std::vector<Ev> source = {Note(900, 10, 40), Note(1000, 10, 41), Note(1050, 30, 42), Note(1200, 10, 43)};
    SetEvents(1, source);
    SetEvents(2, {Note(3020, 10, 50), Note(3500, 10, 51)});
    SetEvents(3, {Note(1000, 10, 60)});
    Copy(0, 1, 2000);  // the user's clipboard
    std::string clipboard = undo_test::Bytes(gClipboard);
    // The range the user selected, as the song keeps it.
    SetTimeRange(1000, 1100);
    SelectTrackSlotRange(1, 1);
    std::string before = Image();
    ASSERT_EQ(noErr, TrackRangeClipboardOp(1, 1, 1000, 1100, 2, 3000, c.copy)) << label;
    EXPECT_EQ(c.copy ? source : (std::vector<Ev>{Note(900, 10, 40), Note(1200, 10, 43)}), EventsOf(1)) << label;
    EXPECT_EQ((std::vector<Ev>{Note(3000, 10, 41), Note(3050, 30, 42), Note(3500, 10, 51)}), EventsOf(2)) << label;
    EXPECT_EQ(std::vector<Ev>{Note(1000, 10, 60)}, EventsOf(3)) << label;
    EXPECT_EQ(clipboard, undo_test::Bytes(gClipboard)) << label;
    // The moved range is the selection afterwards.
    EXPECT_TRUE(IsTrackSlotSelected(2) && !IsTrackSlotSelected(1)) << label;
    EXPECT_EQ(3000u, gTimeSelection.start.tick) << label;
    EXPECT_EQ(3100u, gTimeSelection.end.tick) << label;
    // The song keeps it so, and saves it: Undo gives back the range from before.
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{3000, 3100}), KeptRange()) << label;
    EXPECT_TRUE(KeptSlot(2) && !KeptSlot(1)) << label;
    ExpectOneStepBackAndForth(before, label);
    ASSERT_EQ(noErr, UndoLastEdit()) << label;
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{1000, 1100}), KeptRange()) << label;
    EXPECT_TRUE(KeptSlot(1) && !KeptSlot(2)) << label;
  }
}

TEST_F(TrackRangeMoveTest, ACopiedTrackBlockLandsAtTheDropAndTheUserClipboardStays) {
  SetEvents(0, {Note(1000, 10, 39)});
  SetEvents(1, {Note(1000, 10, 40)});
  SetEvents(2, {Note(1050, 10, 41)});
  Copy(0, 1, 2000);
  std::string clipboard = undo_test::Bytes(gClipboard);
  ASSERT_EQ(noErr, TrackRangeClipboardOp(1, 2, 1000, 1100, 1, 3000, true));
  EXPECT_EQ(std::vector<Ev>{Note(1000, 10, 39)}, EventsOf(0));
  EXPECT_EQ((std::vector<Ev>{Note(1000, 10, 40), Note(3000, 10, 40)}), EventsOf(1));
  EXPECT_EQ((std::vector<Ev>{Note(1050, 10, 41), Note(3050, 10, 41)}), EventsOf(2));
  EXPECT_EQ(clipboard, undo_test::Bytes(gClipboard));
}

// A block moved onto tracks the song does not have yet: they are made, and Undo takes them
// away again.
TEST_F(TrackRangeMoveTest, ABlockMovedOntoNewTracksIsUndoneWithThem) {
  SetEvents(1, {Note(1000, 10, 41)});
  SetEvents(2, {Note(1010, 10, 42), Note(2000, 10, 43)});
  std::string before = Image();
  ASSERT_EQ(noErr, TrackRangeClipboardOp(1, 2, 1000, 1100, 6, 1500, false));
  EXPECT_EQ(std::vector<Ev>{}, EventsOf(1));
  EXPECT_EQ(std::vector<Ev>{Note(2000, 10, 43)}, EventsOf(2));
  EXPECT_EQ(std::vector<Ev>{Note(1500, 10, 41)}, EventsOf(6));
  EXPECT_EQ(std::vector<Ev>{Note(1510, 10, 42)}, EventsOf(7));
  ExpectOneStepBackAndForth(before, "new tracks");
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_FALSE(SelectTrackWithNumber(6));
  EXPECT_FALSE(SelectTrackWithNumber(7));
}

// The copy is taken whole before anything is cleared, so a destination that overlaps the
// source in time or in tracks gets the source as it was.
TEST_F(TrackRangeMoveTest, ADropOntoAnOverlappingRangeMovesTheSourceAsItWas) {
  struct Case {
    const char* name;
    int32_t toFirst;
    uint32_t to;
    std::vector<Ev> track0, track1, track2, track3;
  };
  const Case cases[] = {
      {"later in time, same tracks", 1, 1050,
       {},
       {Note(900, 10, 40), Note(1050, 10, 41), Note(1110, 10, 42), Note(1200, 10, 43)},
       {Note(1070, 10, 50), Note(1140, 10, 51)},
       {Note(1000, 10, 60)}},
      {"one track down, same time", 2, 1000,
       {},
       {Note(900, 10, 40), Note(1200, 10, 43)},
       {Note(1000, 10, 41), Note(1060, 10, 42)},
       {Note(1020, 10, 50), Note(1090, 10, 51)}},
      {"one track up, earlier", 0, 950,
       {Note(950, 10, 41), Note(1010, 10, 42)},
       {Note(900, 10, 40), Note(970, 10, 50), Note(1040, 10, 51), Note(1200, 10, 43)},
       {},
       {Note(1000, 10, 60)}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    SetEvents(1, {Note(900, 10, 40), Note(1000, 10, 41), Note(1060, 10, 42), Note(1200, 10, 43)});
    SetEvents(2, {Note(1020, 10, 50), Note(1090, 10, 51)});
    SetEvents(3, {Note(1000, 10, 60)});
    std::string before = Image();
    ASSERT_EQ(noErr, TrackRangeClipboardOp(1, 2, 1000, 1100, c.toFirst, c.to, false)) << c.name;
    EXPECT_EQ(c.track0, EventsOf(0)) << c.name;
    EXPECT_EQ(c.track1, EventsOf(1)) << c.name;
    EXPECT_EQ(c.track2, EventsOf(2)) << c.name;
    EXPECT_EQ(c.track3, EventsOf(3)) << c.name;
    ExpectOneStepBackAndForth(before, c.name);
  }
}

// The block stays within tracks 0..47: a first track past 47 is track 0, a last track past 47
// is track 47, and a destination that would run past track 47 moves up until the block fits.
TEST_F(TrackRangeMoveTest, ADropIsKeptWithinTracks0To47) {
  struct Case {
    const char* name;
    int32_t first, last, toFirst;
    std::vector<int32_t> landed;  // the tracks that hold the moved notes afterwards
  };
  const Case cases[] = {
      {"destination past the last track", 1, 2, 47, {46, 47}},
      {"destination before the first track", 2, 3, -5, {0, 1}},
      {"first track past 47", 60, 1, 10, {10, 11}},
      {"last track past 47", 46, 60, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    int32_t source = c.first > 47 ? 0 : c.first, sourceLast = std::min(c.last, 47);
    for (int32_t n = source; n <= sourceLast; ++n) {
      gCurrentTrackNumber = n;
      ASSERT_EQ(noErr, SelectOrAddTrackForNumber());
      SetEvents(n, {Note(1000, 10, uint8_t(40 + n))});
    }
    std::string before = Image();
    ASSERT_EQ(noErr, TrackRangeClipboardOp(c.first, c.last, 1000, 1100, c.toFirst, 2000, false)) << c.name;
    for (size_t i = 0; i < c.landed.size(); ++i) {
      uint8_t pitch = uint8_t(40 + source + int32_t(i));
      EXPECT_EQ(std::vector<Ev>{Note(2000, 10, pitch)}, EventsOf(c.landed[i])) << c.name << " track " << c.landed[i];
    }
    ExpectOneStepBackAndForth(before, c.name);
  }
}

// A block that holds every track of the song moves tracks only: the markers of its range stay
// where they are and are not copied to the destination.
TEST_F(TrackRangeMoveTest, MovingEveryTrackLeavesTheMarkersAlone) {
  for (int32_t n = 0; n < kTracks; ++n) SetEvents(n, {Note(1000, 10, uint8_t(40 + n))});
  const unsigned char verse[] = {5, 'V', 'e', 'r', 's', 'e'};
  ASSERT_EQ(noErr, AddMarker(verse, 1050, 1, 0, 0));
  ASSERT_EQ(noErr, TrackRangeClipboardOp(0, kTracks - 1, 1000, 1100, 0, 2000, false));
  ASSERT_EQ(1, CountMarkers());
  EXPECT_EQ(1050u, MarkerTick(GetMarkerAt(0)));
  EXPECT_EQ(std::vector<Ev>{Note(2000, 10, 43)}, EventsOf(3));
}

TEST_F(TrackRangeMoveTest, NothingToMoveLeavesTheSongAndTheUndoHistoryAlone) {
  SetEvents(1, {Note(1000, 10, 41)});
  std::string before = Image();
  EXPECT_EQ(paramErr, TrackRangeClipboardOp(1, 1, 1000, 1100, 1, 1000, false));  // the same place
  EXPECT_EQ(paramErr, TrackRangeClipboardOp(1, 1, 1100, 1100, 2, 3000, false));  // an empty range
  EXPECT_EQ(paramErr, TrackRangeClipboardOp(3, 1, 1000, 1100, 2, 3000, false));  // no tracks
  EXPECT_TRUE(undo_test::SameImage(before, Image()));
  EXPECT_FALSE(CanUndo());
}

// The program's set-up gives the editor's drop its range move: a dragged selection is a range,
// so the events in it move whether or not they were marked one by one; the others stay.
TEST_F(TrackRangeMoveTest, TheEditorsDropReachesTheMove) {
  ASSERT_NE(nullptr, gSelectionHooks.trackRangeClipboardOp);
  SetEvents(1, {Note(900, 10, 40), Note(1000, 10, 41), Note(1050, 10, 42), Note(1200, 10, 43)});
  GetCurrentTrackEventsPtr()[kEventFlags] |= kEventSelected;  // the note at 900, outside the range
  std::string before = Image();
  EXPECT_EQ(noErr, CallTrackRangeClipboardOp(1, 2, 1000, 100, 3000, false));
  EXPECT_EQ((std::vector<Ev>{Note(900, 10, 40), Note(1200, 10, 43)}), EventsOf(1));
  EXPECT_EQ((std::vector<Ev>{Note(3000, 10, 41), Note(3050, 10, 42)}), EventsOf(2));
  ExpectOneStepBackAndForth(before, "drop");
}

}  // namespace

