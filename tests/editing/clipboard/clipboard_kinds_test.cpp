// What a copy makes in each kind of window, what it does when the selection is empty or memory
// runs out, and the disposal that keeps the clipboard song's block.
#include <string>
#include <vector>

#include "editors/timeline/lane_values.h"
#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "toolkit/windows/editor_panes.h"
#include "song/conductor/conductor_map.h"
#include "song/instruments/instrument_table.h"
#include "song/model/clipboard_record.h"
#include "tests/editing/clipboard/clipboard_fixture.h"

using clip_test::CountedAlerts;
using clip_test::Ev;
using clip_test::gAlerts;
using clip_test::Note;

namespace {

// A copy of the selection with room bytes of memory to spare; true when it was made.
bool CopyWithRoom(uint64_t room) {
  uint64_t budget = GetMemoryBudget();
  SetMemoryBudget(GetMemoryInUse() + room);
  CopyToClipboard(0, 2);
  SetMemoryBudget(budget);
  return GetClipboardRecord() != nullptr;
}

// Copies in the instrument window and the marker list take their own selection; a conductor
// lane says which lane the conductor data came from.
TEST_F(ClipboardFixture, EachWindowMakesItsKindOfClipboard) {
  const struct {
    const char* name;
    uint32_t context;
    int16_t viewMode;
    uint32_t start, end;
    uint8_t kind, lane;
    std::vector<Ev> copied;
  } kCases[] = {
      {"instrument window, no time selection", kContextInstruments, 0, 300, 300, kClipboardKindInstruments, 0, {}},
      {"conductor list", kContextConductorList, 0, 97, 193, kClipboardKindConductor, 0, {}},
      {"tempo lane", kContextEditorLane, kLaneTempo + 2, 97, 193, kClipboardKindConductor, kConductorTempo,
       {Note(100, 10)}},
      {"master-volume lane", kContextEditorLane, kLaneMasterVolume + 2, 97, 193, kClipboardKindConductor,
       kConductorMasterVolume, {Note(100, 10)}},
      {"velocity lane", kContextEditorLane, kLaneVelocity + 2, 97, 193, kClipboardKindTracks, 0, {Note(100, 10)}},
      {"note editor", kContextEditorNotes, 0, 97, 193, kClipboardKindTracks, 0, {Note(100, 10)}},
  };
  ASSERT_EQ(noErr, CreateInstrumentTable(2, 0));
  int16_t keptMode = gCurrentViewMode;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ClipboardCommand(true, true);
    SetEvents(1, {Note(100, 10)});
    gEditContextKind = c.context;
    gCurrentViewMode = c.viewMode;
    Copy(1, c.start, c.end);
    ASSERT_NE(nullptr, GetClipboardRecord());
    EventClipboardView clip(GetClipboardRecord());
    EXPECT_EQ(c.kind, clip.Kind());
    EXPECT_EQ(c.lane, clip.ConductorLane());
    EXPECT_EQ(c.context, clip.Context());
    EXPECT_EQ(c.kind == kClipboardKindInstruments, GetClipboardInstrumentTable() != Handle());
    if (c.kind == kClipboardKindInstruments) { EXPECT_EQ(2, clip.InstrumentCount()); }
    EXPECT_EQ(c.copied, ClipboardEventsOf(1));
  }
  gCurrentViewMode = keptMode;
  ClipboardCommand(true, true);
  DisposeInstrumentTable();
}

TEST_F(ClipboardFixture, AnEmptySelectionIsReported) {
  SetEvents(1, {Note(100, 10)});
  CountedAlerts alerts;
  Copy(1, 300, 300);
  EXPECT_EQ(1, gAlerts) << "the empty selection was not reported";
  EXPECT_EQ(nullptr, GetClipboardRecord());
}

// Wherever memory runs out during a copy, the copy leaves no clipboard and nothing of its own
// behind; with enough memory it copies everything.
TEST_F(ClipboardFixture, ACopyThatRunsOutOfMemoryLeavesNothingBehind) {
  std::vector<Ev> notes;
  for (uint32_t t = 100; t < 1100; t += 5) notes.push_back(Note(t, 3, uint8_t(40 + t % 40)));
  SetEvents(1, notes);
  SetEvents(2, notes);
  ClearTrackSelectionMask();
  SelectTrackSlot(1);
  SelectTrackSlot(2);
  RecomputeSelectionBounds(gTrackSelection, false);
  SetTimeRange(97, 1200);
  CountedAlerts alerts;
  bool copied = false;
  for (uint64_t room = 0; !copied && room < 64 * 1024; room += 128) {
    SCOPED_TRACE(room);
    ClipboardCommand(true, true);
    uint32_t handles = CountLiveHandles();
    copied = CopyWithRoom(room);
    if (!copied) {
      EXPECT_EQ(1, gIterationAbort) << "Cut and the other callers stop on the flag";
      EXPECT_EQ(Handle(), gClipboardPart2);
      EXPECT_EQ(handles, CountLiveHandles()) << "a failed copy left handles behind";
      EXPECT_GE(gAlerts, 1) << "the failure was not reported";
      gAlerts = 0;
    }
  }
  ASSERT_TRUE(copied);
  EXPECT_EQ(notes, ClipboardEventsOf(1));
  EXPECT_EQ(notes, ClipboardEventsOf(2));
}

// With an instrument table the clipboard keeps a rack table too: wherever memory runs out the
// failure is reported, and only once.
TEST_F(ClipboardFixture, ACopyWithARackTableReportsARunOutOfMemoryOnce) {
  ASSERT_EQ(noErr, CreateInstrumentTable(40, 0));
  SetEvents(1, {Note(100, 10), Note(130, 5, 64)});
  SelectOnly(1);
  SetTimeRange(97, 193);
  CountedAlerts alerts;
  bool copied = false;
  for (uint64_t room = 0; !copied && room < 256 * 1024; room += 64) {
    SCOPED_TRACE(room);
    ClipboardCommand(true, true);
    gAlerts = 0;
    copied = CopyWithRoom(room);
    if (!copied) { EXPECT_EQ(1, gAlerts) << "the failure was reported " << gAlerts << " times"; }
    gInsufficientMemoryShown = 0;
  }
  ASSERT_TRUE(copied);
  EXPECT_NE(Handle(), EventClipboardView(GetClipboardRecord()).RackTable());
  ClipboardCommand(true, true);
  DisposeInstrumentTable();
}

// Without the song, the clipboard song's block stays under its id (for whoever holds it) and
// its tracks let go of what they held.
TEST_F(ClipboardFixture, DisposingWithoutTheSongKeepsItsBlockAndFreesItsTracks) {
  SetEvents(1, {Note(100, 10)});
  Copy(1, 97, 193);
  Handle song = gClipboardPart2;
  PushSongContext();
  SelectSong(song);
  ASSERT_TRUE(SelectTrackWithNumber(1));
  Handle events(ReadU32BE(gCurrentTrack + kTrackEventList));
  PopSongContext();
  ASSERT_TRUE(IsValidHandle(events));
  ClipboardCommand(false, true);
  EXPECT_EQ(nullptr, GetClipboardRecord());
  EXPECT_EQ(song, gClipboardPart2);
  EXPECT_TRUE(IsValidHandle(song));
  EXPECT_FALSE(IsValidHandle(events));
  EXPECT_EQ(std::vector<Ev>{}, ClipboardEventsOf(1));
  DisposeSnapshotSong(&gClipboardPart2);
}

}  // namespace
