// Copy into the program's own clipboard: the header record, the split of notes at the range
// edges, the children of copied sequence references, the tracks that take part, and the
// clipboard set aside while an operation uses the machinery.
#include <algorithm>
#include <cstring>

#include "editing/clipboard/clipboard_copies.h"
#include "editing/clipboard/clipboard_copy.h"
#include "editing/editing_hooks.h"
#include "editors/key_command_hooks.h"
#include "editors/selection/selection_hooks.h"
#include "application/app/shutdown.h"
#include "toolkit/windows/window_activation.h"
#include "song/conductor/marker_window_hooks.h"
#include "song/model/clipboard_access_hooks.h"
#include "song/model/song_layout.h"
#include "song/undo/clipboard_hooks.h"
#include "song/events/event_lists.h"
#include "editing/clipboard/paste_options.h"
#include "editing/event_cursor.h"
#include "editing/event_filters.h"
#include "editing/time_range_clear.h"
#include "song/instruments/instrument_table.h"
#include "toolkit/windows/editor_panes.h"
#include "song/model/song_copies.h"
#include "song/undo/undo_exchange.h"
#include "platform/system/quickdraw_random.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::Ev;
using clip_test::Note;
using clip_test::Reference;

namespace {

// One row of the split table: the paste options in force, the events track 1 starts with, and the
// events the clipboard's track 1 must hold after a copy of ticks 97 to 193.
struct SplitCase {
  const char* name;
  uint8_t options;
  std::vector<Ev> source;
  std::vector<Ev> copied;
};

// Lets the test framework print a row by its name alone instead of dumping the whole struct.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class CopySplitTest : public ClipboardFixture, public ::testing::WithParamInterface<SplitCase> {};

// Each row copies the half-open range [97, 193) of track 1 under its options, then checks both the
// clipboard's copy and that the source track is unchanged.
TEST_P(CopySplitTest, CopiesTheRangeWithNotesCutAtItsEdges) {
  const SplitCase& c = GetParam();
  gPasteOptions = c.options;
  SetEvents(1, c.source);
  Copy(1, 97, 193);
  ASSERT_NE(nullptr, GetClipboardRecord());
  EXPECT_EQ(c.copied, ClipboardEventsOf(1));
  EXPECT_EQ(c.source, EventsOf(1)) << "the copy leaves the source alone";
}

// Worked rows: Note(49, 192) ends at 241, so splitting gives time 97 and length min(241, 193) - 97
// = 96, while without splitting a note that starts before 97 is not taken at all. Note(49, 48)
// ends exactly at 97 and is dropped. Note(150, 100) is cut to 193 - 150 = 43. For other events, 96
// and 193 fall outside the range and 97 and 192 fall inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopySplitTest,
    ::testing::Values(
        SplitCase{"NoteAcrossBothEdgesSplit", 0, {Note(49, 192)}, {Note(97, 96)}},
        SplitCase{"NoteAcrossBothEdgesWhole", kPasteNoSplit, {Note(49, 192)}, {}},
        SplitCase{"NoteIntoTheStartSplit", 0, {Note(49, 100)}, {Note(97, 52)}},
        SplitCase{"NoteEndingAtTheStart", 0, {Note(49, 48)}, {}},
        SplitCase{"NoteOutOfTheEndSplit", 0, {Note(150, 100)}, {Note(150, 43)}},
        SplitCase{"NoteOutOfTheEndWhole", kPasteNoSplit, {Note(150, 100)}, {Note(150, 100)}},
        SplitCase{"OtherEventsAtTheEdges", 0,
                  {{96, 0xB0, 7, 1}, {97, 0xB0, 7, 2}, {192, 0xE0, 0, 64}, {193, 0xB0, 7, 3}},
                  {{97, 0xB0, 7, 2}, {192, 0xE0, 0, 64}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection copy takes runs of selected records as they stand; an unselected record, a
// mark that excludes a selected one, or a note cut at the range end breaks the run, and the
// records after it are taken again.
TEST_F(ClipboardFixture, TheSelectionCopyTakesTheSelectedRecordsOfTheRange) {
  std::vector<Ev> source;
  // Records every 6 ticks from 90 to 198. A tick not divisible by 4 gets a controller whose value
  // is the tick. The others get notes 40 long when the tick divides by 3 and 4 long otherwise. So
  // 96 and 192 are long notes crossing the edges, and 132 is a long note.
  for (uint32_t t = 90; t < 200; t += 6) source.push_back(t % 4 ? Ev{t, 0xB0, 7, uint8_t(t)} : Note(t, t % 3 ? 4 : 40));
  // The same source runs once whole and once split, and the expected list is rebuilt for each
  // pass.
  for (bool split : {false, true}) {
    gPasteOptions = split ? 0 : kPasteNoSplit;
    SetEvents(1, source);
    // Every record but those at 120 and 150 is selected; the one at 132 also carries a mark.
    std::vector<Ev> expected;
    // Walks the track's bytes in step with source, which needs SetEvents to leave track 1 current
    // with its records in source order.
    uint8_t* e = GetCurrentTrackEventsPtr();
    for (const Ev& ev : source) {
      bool taken = ev.time != 120 && ev.time != 150 && ev.time != 132;
      // Records at 120 and 150 are left unselected. The one at 132 gets the selected flag plus
      // 0x04, the mark the test says excludes it.
      e[kEventFlags] = ev.time == 120 || ev.time == 150 ? 0 : ev.time == 132 ? kEventSelected | 0x04 : kEventSelected;
      Ev copied = ev;
      bool note = ev.status == 0x90;
      // In the split pass, Note(96, 40) becomes time 97 with length min(136, 193) - 97 = 39. In
      // the whole pass it starts before 97 and drops out below.
      if (split && note && ev.time < 97 && ev.time + ev.length > 97) {
        // A note sounding into the range comes along from the range start.
        copied.time = 97;
        copied.length = std::min(ev.time + ev.length, 193u) - 97;
      } else if (split && note && ev.time + ev.length > 193) {
        copied.length = 193 - ev.time;
      }
      // A record is expected only if it is taken and its possibly moved start lies in [97, 193).
      if (taken && copied.time >= 97 && copied.time < 193) expected.push_back(copied);
      e += GetSeqEventLength(e);
    }
    // The filter applies only to this copy, so it is cleared at once and no later copy in the test
    // is filtered.
    gCopyFilterProc = SelectedEventFilter;
    Copy(1, 97, 193);
    gCopyFilterProc = nullptr;
    EXPECT_EQ(expected, ClipboardEventsOf(1)) << "split " << split;
  }
  // Puts back the option that SetUp and TearDown use.
  gPasteOptions = kPasteNoSplit;
}

// A Cut's clear starts where its copy found the range and takes the copy's first run without
// walking it again: the list, the records ahead of the range and the clipboard must come out
// as from a copy and a clear that know nothing of each other, and a list that changed after
// the copy is walked as usual.
TEST_F(ClipboardFixture, ACutsClearTakesWhatItsCopyFoundAsAPlainClearWould) {
  // Note(10, 300) sounds across the whole range from before it, and a controller sits at 40 ahead
  // of it.
  std::vector<Ev> source = {Note(10, 300), {40, 0xB0, 7, 1}};
  // Ticks 100 to 390 step 10: multiples of 20 get Note(t, 50) and the rest get controllers valued
  // t / 10. Note(500, 10) lies after the range.
  for (uint32_t t = 100; t < 400; t += 10) source.push_back(t % 20 ? Ev{t, 0xB0, 7, uint8_t(t / 10)} : Note(t, 50));
  source.push_back(Note(500, 10));
  const struct {
    const char* name;
    std::vector<uint32_t> unselected;
    uint32_t marked;  // a selected record that a mark excludes (0: none)
    bool changedAfterCopy;
  } cases[] = {
      {"every record selected", {}, 0, false},
      {"the first record of the range unselected", {100}, 0, false},
      {"runs broken by unselected and marked records", {150, 260}, 200, false},
      {"the list changed after the copy", {150}, 0, true},
  };
  // Notes are copied and cleared whole, so the expected lists do not depend on splitting at the
  // edges.
  gPasteOptions = kPasteNoSplit;
  for (const auto& c : cases) {
    std::vector<uint8_t> list[2], clipboard[2];
    KnownEventRun before[2];
    // Pass 0 is a plain copy and clear with no hint. Pass 1 arms the hint, and all its results
    // must equal pass 0's.
    for (int hinted = 0; hinted < 2; ++hinted) {
      SetEvents(1, source);
      for (uint8_t* e = GetCurrentTrackEventsPtr(); SeqEventTime(e) != 0; e += GetSeqEventLength(e)) {
        uint32_t t = SeqEventTime(e);
        bool unselected = std::find(c.unselected.begin(), c.unselected.end(), t) != c.unselected.end();
        // Unselected records get no flags, the marked tick gets the selected flag plus 0x04, and
        // every other record is just selected.
        e[kEventFlags] = unselected ? 0 : t == c.marked ? kEventSelected | 0x04 : kEventSelected;
      }
      // The hint is reset before every pass so nothing found earlier carries over. Only pass 1
      // arms it.
      gCutRangeHint = CutRangeHint();
      gCutRangeHint.armed = hinted == 1;
      gCopyFilterProc = SelectedEventFilter;
      Copy(1, 100, 350);
      if (hinted) {
        // An armed copy must record where it found the range and a run that is not empty.
        EXPECT_TRUE(gCutRangeHint.found) << c.name;
        EXPECT_GT(gCutRangeHint.runEnd, gCutRangeHint.runOffset) << c.name;
      }
      if (c.changedAfterCopy) {
        // A record ahead of the range moves the range's records on.
        uint8_t added[kShortEventSize];
        FillShortEvent(added, 50, 0xB0, 7, 9);
        // Grows the list before inserting the bytes, so the run the hint recorded no longer sits
        // at its recorded offsets.
        ASSERT_EQ(noErr, GrowEventList(kShortEventSize));
        InsertEventBytes(50, added, kShortEventSize);
      }
      ClearRequest request;
      // Clears the range on the current track, which is still track 1 from Copy's SelectOnly.
      ClearTimeRangeInTrack(&request);
      gCopyFilterProc = nullptr;
      gCutRangeHint = CutRangeHint();
      // Captures the cleared list, the record state ahead of the range, and the clipboard's track
      // 1 as raw bytes so the two passes compare exactly.
      list[hinted] = clip_test::ListBytes(GetCurrentTrackEventList());
      before[hinted] = request.before;
      // Pushing and popping the song context keeps the working song current after reading the
      // clipboard song.
      PushSongContext();
      SelectSong(gClipboardPart2);
      if (SelectTrackWithNumber(1)) clipboard[hinted] = clip_test::ListBytes(GetCurrentTrackEventList());
      PopSongContext();
    }
    EXPECT_EQ(list[0], list[1]) << c.name;
    EXPECT_EQ(clipboard[0], clipboard[1]) << c.name;
    EXPECT_EQ(before[0].bytes, before[1].bytes) << c.name;
    EXPECT_EQ(before[0].latest, before[1].latest) << c.name;
    // The clear must actually remove records; otherwise two passes that both did nothing would
    // match.
    EXPECT_LT(list[0].size(), clip_test::Bytes(source).size()) << c.name;
  }
}

// A copy filter that takes an event when the drawing layer's generator says so.
int32_t TakeAtRandom() { return Random() > 0 ? 1 : 0; }

// The bytes are counted with the filter before the copy: both walks must draw the same
// numbers, or the copy takes other events than it made room for.
TEST_F(ClipboardFixture, ARandomCopyFilterTakesTheEventsItCountedRoomFor) {
  std::vector<Ev> source;
  // 24 notes 10 ticks apart from 100 to 330, each 5 long with pitches 40 to 63, so every one lies
  // inside the range 100 to 340.
  for (uint32_t i = 0; i < 24; ++i) source.push_back(Note(100 + 10 * i, 5, uint8_t(40 + i)));
  SetEvents(1, source);
  // Calling the filter once per event from this seed predicts which events it takes. That holds
  // only while the copy also calls it once per event, in order, for each walk.
  SetQDGlobalsRandomSeed(12345);
  std::vector<Ev> expected;
  for (const Ev& e : source)
    if (TakeAtRandom()) expected.push_back(e);
  // The seed must take some events but not all of them; otherwise the test could not tell a
  // filtered copy from a full or an empty one.
  ASSERT_GT(expected.size(), 4u);
  ASSERT_LT(expected.size(), source.size());
  // Reseeding gives the copy the same sequence of draws as the prediction.
  SetQDGlobalsRandomSeed(12345);
  gCopyFilterProc = TakeAtRandom;
  Copy(1, 100, 340);
  gCopyFilterProc = nullptr;
  EXPECT_EQ(expected, ClipboardEventsOf(1));
}

TEST_F(ClipboardFixture, TheHeaderSaysWhatWasCopiedAndFromWhere) {
  SetEvents(2, {Note(100, 10)});
  gFilterLowNote = 36;
  gFilterHighNote = 72;
  Copy(2, 97, 193);
  uint8_t* record = GetClipboardRecord();
  ASSERT_NE(nullptr, record);
  EventClipboardView clip(record);
  EXPECT_EQ(104, GetHandleSize(gClipboard));
  EXPECT_EQ(kClipboardKindTracks, clip.Kind());
  // The song length comes from SetSongEnd(4000) in SetUp.
  EXPECT_EQ(4000u, clip.SongLength());
  EXPECT_EQ(97u, clip.StartTick());
  EXPECT_EQ(193u, clip.EndTick());
  // The low and high notes come from the note filter set just above.
  EXPECT_EQ(36, clip.LowNote());
  EXPECT_EQ(72, clip.HighNote());
  EXPECT_EQ(kContextEditorNotes, clip.Context());
  EXPECT_EQ(0, clip.WholeSong()) << "one track of four";
  EXPECT_TRUE(IsSlotInSelection(clip.Tracks(), 2));
  EXPECT_FALSE(IsSlotInSelection(clip.Tracks(), 1));
  EXPECT_EQ(1, gClipboardOwned);
  EXPECT_EQ(gClipboardPart2, GetClipboardSongPart());
  EXPECT_EQ(Handle(), GetClipboardInstrumentTable()) << "track data, not instrument data";
}

// All four tracks selected and the range running to the song end, in the note context, give a
// whole-song copy.
TEST_F(ClipboardFixture, EverySelectedTrackInTheNoteContextIsAWholeSongCopy) {
  SetEvents(0, {Note(100, 10)});
  undo_test::SelectAllTracks();
  SetTimeRange(1, 4000);
  CopyToClipboard(0, 2);
  ASSERT_NE(nullptr, GetClipboardRecord());
  EXPECT_EQ(1, EventClipboardView(GetClipboardRecord()).WholeSong());
}

TEST_F(ClipboardFixture, AnEmptySelectionCopiesNothingAndKeepsTheClipboard) {
  SetEvents(1, {Note(100, 10)});
  Copy(1, 97, 193);
  Handle before = gClipboard;
  // An empty range (300 to 300) must leave the earlier clipboard and its events in place.
  Copy(1, 300, 300);
  EXPECT_EQ(before, gClipboard);
  EXPECT_EQ(std::vector<Ev>{Note(100, 10)}, ClipboardEventsOf(1));
}

TEST_F(ClipboardFixture, ATrackWithNeitherEventsNorAudioLeavesTheClipboardSelection) {
  SetEvents(1, {Note(100, 10)});
  SetEvents(2, {Note(110, 10)});
  SetEvents(3, {Note(120, 10)});
  // The editor shows track 1 in the note view and track 3 in an audio view; track 2 nowhere.
  gEditorPaneCount = 2;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 1;
  gEditorPanes[1] = EditorPane();
  gEditorPanes[1].track = 3;
  // View mode 9 is the one this test's comment calls an audio view, used here for track 3.
  gEditorPanes[1].viewMode = 9;
  ClearTrackSelectionMask();
  SelectTrackSlot(1);
  SelectTrackSlot(2);
  SelectTrackSlot(3);
  RecomputeSelectionBounds(gTrackSelection, false);
  SetTimeRange(97, 193);
  CopyToClipboard(0, 2);
  // The pane count is cleared right after the copy so the remaining checks and later tests see no
  // panes.
  gEditorPaneCount = 0;
  ASSERT_NE(nullptr, GetClipboardRecord());
  const uint8_t* tracks = GetClipboardRecord() + kClipboardTracks;
  EXPECT_TRUE(IsSlotInSelection(tracks, 1));
  EXPECT_FALSE(IsSlotInSelection(tracks, 2));
  EXPECT_TRUE(IsSlotInSelection(tracks, 3));
  // The selection's first and last slots are recomputed over the kept tracks 1 and 3.
  EXPECT_EQ(1, tracks[kSelectionFirstSlot]);
  EXPECT_EQ(3, tracks[kSelectionLastSlot]);
  EXPECT_EQ(std::vector<Ev>{Note(120, 10)}, EventsOf(3));
  EXPECT_EQ(std::vector<Ev>{}, ClipboardEventsOf(3)) << "an audio view copies no events";
}

class ChildFixture : public ClipboardFixture {
 protected:
  void SetUp() override {
    ClipboardFixture::SetUp();
    // Adds a one-track song in slot 1 whose track holds Note(10, 20), then makes song_ and its
    // track 1 current again and attaches the new song as child 0 of that track.
    child_ = AddSongInSlot(1, 1);
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(clip_test::Bytes({Note(10, 20)}));
    SelectSongIndex(0);
    SelectSong(song_);
    ASSERT_TRUE(SelectTrackWithNumber(1));
    ASSERT_EQ(0, SetChildCount(1));
    ASSERT_EQ(0, AttachSongAsChild(true, 1, 0));
  }
  // The handles the clipboard song holds, children included.
  std::vector<uint32_t> ClipboardHandles() {
    std::vector<uint32_t> handles;
    undo_test::CollectSongHandles(gClipboardPart2, &handles);
    return handles;
  }
  Handle child_;
};

TEST_F(ChildFixture, AReferenceCopiedTwiceCopiesItsChildOnce) {
  SetEvents(1, {Reference(100, 50), Reference(160, 50), Note(170, 5)});
  Copy(1, 97, 300);
  // Both references point at child 0, and the range 97 to 300 covers both references and the note.
  std::vector<uint32_t> twice = ClipboardHandles();
  EXPECT_EQ((std::vector<Ev>{Reference(100, 50), Reference(160, 50), Note(170, 5)}), ClipboardEventsOf(1));
  SetEvents(1, {Reference(100, 50), Note(170, 5)});
  Copy(1, 97, 300);
  std::vector<uint32_t> once = ClipboardHandles();
  // Two references and one reference must leave the clipboard with the same number of handles, so
  // the shared child is copied only once.
  EXPECT_EQ(once.size(), twice.size()) << "the second reference adds no second child copy";
  PushSongContext();
  SelectSong(gClipboardPart2);
  ASSERT_TRUE(SelectTrackWithNumber(1));
  Handle copy(ReadU32BE(gCurrentTrack + kTrackChildTable));
  EXPECT_TRUE(copy && copy != child_ && IsValidHandle(copy)) << "the clipboard owns its own copy";
  PopSongContext();
  // No handle may turn up twice in the collected list.
  EXPECT_TRUE(undo_test::AllDistinct(twice));
}

TEST_F(ChildFixture, AReferenceReachingPastTheRangeIsCutAtItsEnd) {
  SetEvents(1, {Reference(150, 200)});
  Copy(1, 97, 193);
  // Reference(150, 200) reaches 350, so like a note it is cut to 193 - 150 = 43.
  EXPECT_EQ(std::vector<Ev>{Reference(150, 43)}, ClipboardEventsOf(1));
}

TEST_F(ChildFixture, ARangeWithoutReferencesCopiesNoChild) {
  // The reference at 10 ends at 30, before the range, so only the note is copied and no child
  // table is made.
  SetEvents(1, {Reference(10, 20), Note(100, 5)});
  Copy(1, 97, 193);
  PushSongContext();
  SelectSong(gClipboardPart2);
  ASSERT_TRUE(SelectTrackWithNumber(1));
  EXPECT_EQ(0u, ReadU32BE(gCurrentTrack + kTrackChildTable));
  PopSongContext();
}

TEST_F(ClipboardFixture, SaveClipboardStateEmptiesItAndRestoreBringsItBackUnchanged) {
  SetEvents(1, {Note(100, 10), Note(150, 30)});
  Copy(1, 97, 193);
  std::string header = undo_test::Bytes(gClipboard);
  std::string song = undo_test::SongImage(gClipboardPart2);
  ClipboardState kept;
  // Saving moves the clipboard out of the globals: the record, the song part and the owned flag
  // all read empty.
  SaveClipboardState(&kept);
  EXPECT_EQ(nullptr, GetClipboardRecord());
  EXPECT_EQ(Handle(), gClipboardPart2);
  EXPECT_EQ(0, gClipboardOwned);
  SetEvents(2, {Note(400, 10)});
  // A second clipboard built while the first is saved must not touch the saved one.
  Copy(2, 300, 500);  // the running operation's own clipboard
  EXPECT_EQ(std::vector<Ev>{Note(400, 10)}, ClipboardEventsOf(2));
  // That clipboard is disposed before the restore, which then brings back the saved header bytes
  // and song image unchanged.
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, true);
  EXPECT_EQ(header, undo_test::Bytes(gClipboard));
  EXPECT_TRUE(undo_test::SameImage(song, undo_test::SongImage(gClipboardPart2)));
  EXPECT_EQ(1, gClipboardOwned);
}

TEST_F(ClipboardFixture, DisposingTheClipboardFreesEverythingItMade) {
  SetEvents(1, {Note(100, 10)});
  uint32_t before = CountLiveHandles();
  Copy(1, 97, 193);
  EXPECT_GT(CountLiveHandles(), before);
  ClipboardCommand(true, true);
  // Disposal must bring the live handle count back to what it was before the copy.
  EXPECT_EQ(before, CountLiveHandles());
  EXPECT_EQ(nullptr, GetClipboardRecord());
}

TEST_F(ClipboardFixture, TheUndoCopyOfTheRecordOwnsItsRackTable) {
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  SetEvents(1, {Note(100, 10)});
  Copy(1, 97, 193);
  EventClipboardView clip(GetClipboardRecord());
  ASSERT_TRUE(clip.RackTable());
  EXPECT_EQ(2, clip.InstrumentCount());
  // The clipboard keeps its own rack table, not the instrument table in use.
  EXPECT_NE(gInstrumentTable, clip.RackTable());
  OSErr err = noErr;
  Handle copy = CopyClipboardRecord(gClipboard, &err);
  ASSERT_EQ(noErr, err);
  Handle copiedTable = ClipboardRackTableOf(copy);
  EXPECT_TRUE(copiedTable);
  EXPECT_NE(clip.RackTable(), copiedTable);
  // The header bytes before the rack table field must match. The field itself holds each record's
  // own table handle, so it differs.
  EXPECT_EQ(undo_test::Bytes(gClipboard).substr(0, kClipboardRackTable),
            undo_test::Bytes(copy).substr(0, kClipboardRackTable));
  DisposeClipboardRecord(&copy);
  // Disposing the copied record also frees the table it owns.
  EXPECT_FALSE(IsValidHandle(copiedTable));
  DisposeInstrumentTable();
}

}  // namespace

namespace {

TEST_F(ClipboardFixture, UndoOfACopyBringsThePreviousClipboardBack) {
  SetEvents(1, {Note(100, 10), Note(400, 10, 62)});
  SelectOnly(1);
  SetTimeRange(97, 193);
  // CopySelection is the copy that goes through undo, unlike the direct CopyToClipboard calls
  // above.
  CopySelection();
  ASSERT_NE(nullptr, GetClipboardRecord());
  std::string first = undo_test::Bytes(gClipboard);
  SetTimeRange(300, 500);
  CopySelection();
  EXPECT_EQ(std::vector<Ev>{Note(400, 10, 62)}, ClipboardEventsOf(1));
  // Undo must restore the first clipboard byte for byte, and redo must bring back the second.
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(first, undo_test::Bytes(gClipboard));
  EXPECT_EQ(std::vector<Ev>{Note(100, 10)}, ClipboardEventsOf(1));
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(std::vector<Ev>{Note(400, 10, 62)}, ClipboardEventsOf(1));
}

}  // namespace

namespace {

// The whole-song flag asks for every track of the song, not every track slot, in the note
// editor, the track window and the song list only.
TEST_F(ClipboardFixture, TheWholeSongFlagWantsEveryTrackOfTheSongInTheWholeTrackContexts) {
  // Tracks 0 to 3 are every track of this four-track song. Dropping track 2, or using slots 1 to
  // 4, is not whole, and neither is the event list context.
  const struct { uint32_t context; std::vector<int> tracks; uint8_t whole; } kCases[] = {
      {kContextEditorNotes, {0, 1, 2, 3}, 1}, {kContextTrackWindow, {0, 1, 2, 3}, 1},
      {kContextSongList, {0, 1, 2, 3}, 1},    {kContextEventList, {0, 1, 2, 3}, 0},
      {kContextEditorNotes, {0, 1, 3}, 0},    {kContextTrackWindow, {1, 2, 3, 4}, 0},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> scope = undo_test::Scope(c.tracks);
    RestoreTrackSelection(scope.data());
    RecomputeSelectionBounds(gTrackSelection, false);
    gEditContextKind = c.context;
    SetTimeRange(1, 4000);
    // Builds a bare track clipboard and fills only its header, so the flag is checked apart from a
    // real copy.
    ASSERT_EQ(noErr, NewClipboard(kClipboardKindTracks, kClipboardRecordSize, 2));
    FillClipboardHeader(2);
    EXPECT_EQ(c.whole, EventClipboardView(GetClipboardRecord()).WholeSong())
        << "context " << c.context << ", " << c.tracks.size() << " tracks";
    FillClipboardHeader(0);
    EXPECT_EQ(0, EventClipboardView(GetClipboardRecord()).WholeSong()) << "only mode 2 sets it";
  }
}

// An instrument track that no pane shows keeps its audio in a note-editor copy unless the
// edit is limited to a range of notes; a narrowed note filter alone does not limit it.
TEST_F(ClipboardFixture, AnInstrumentTrackNoPaneShowsGoesAlongUnlessNoteRangeEditingIsOn) {
  SetEvents(1, {Note(100, 10)});
  SetEvents(2, {Note(110, 10)});
  // Track 2 is current after its SetEvents, so this marks track 2 as an instrument track.
  gCurrentTrack[kTrackOutputKind] = kInstrumentTrackOutputKind;  // track 2
  gEditorPaneCount = 1;
  gEditorPanes[0] = EditorPane();
  // The only pane shows track 3, so tracks 1 and 2 are shown nowhere.
  gEditorPanes[0].track = 3;
  gFilterLowNote = 36;
  gFilterHighNote = 72;
  ClearTrackSelectionMask();
  SelectTrackSlot(1);
  SelectTrackSlot(2);
  RecomputeSelectionBounds(gTrackSelection, false);
  SetTimeRange(97, 193);
  // The narrowed filter set above does not make note-range editing active while the editor is not
  // in front.
  ASSERT_FALSE(IsNoteRangeEditActive()) << "the editor is not in front";
  CopyToClipboard(0, 2);
  gEditorPaneCount = 0;
  ASSERT_NE(nullptr, GetClipboardRecord());
  const uint8_t* tracks = GetClipboardRecord() + kClipboardTracks;
  EXPECT_FALSE(IsSlotInSelection(tracks, 1)) << "a plain track shown nowhere copies nothing";
  EXPECT_TRUE(IsSlotInSelection(tracks, 2)) << "the instrument track's audio is copied";
  EXPECT_EQ(std::vector<Ev>{}, ClipboardEventsOf(2)) << "shown nowhere: no events";
}

TEST_F(ClipboardFixture, QuitDisposesTheClipboard) {
  SetEvents(1, {Note(100, 10)});
  Copy(1, 97, 193);
  Handle clipboard = gClipboard, song = gClipboardPart2;
  ASSERT_TRUE(IsValidHandle(clipboard));
  // Quitting must dispose both the clipboard record and its song and clear both globals.
  QuitApplication(0);
  EXPECT_EQ(Handle(), gClipboard);
  EXPECT_EQ(Handle(), gClipboardPart2);
  EXPECT_FALSE(IsValidHandle(clipboard));
  EXPECT_FALSE(IsValidHandle(song));
}

// The hooks InstallEditingHooks fills, put back as they were after a test.
struct KeptHooks {
  // Each member copies its global when the object is made. Declaring one keeps the values from
  // before any later InstallEditingHooks call.
  SelectionHooks selection = gSelectionHooks;
  SongClipboardHooks song = gSongClipboardHooks;
  UndoClipboardHooks undo = gUndoClipboardHooks;
  KeyCommandHooks keys = gKeyCommandHooks;
  MarkerWindowHooks markers = gMarkerWindowHooks;
  decltype(gFrontWindowActivatedProc) activated = gFrontWindowActivatedProc;
  // Writes every kept hook back, so hooks a test installs do not reach the next test.
  ~KeptHooks() {
    gSelectionHooks = selection;
    gSongClipboardHooks = song;
    gUndoClipboardHooks = undo;
    gKeyCommandHooks = keys;
    gMarkerWindowHooks = markers;
    gFrontWindowActivatedProc = activated;
  }
};

}  // namespace
