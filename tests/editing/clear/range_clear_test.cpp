// Clearing a time range: the note split rules at the range edges, the run delete and the
// child sequences it frees, the lane clears, the track and context clears as undoable steps.
#include "range_edit_fixture.h"

#include "editors/timeline/click_state.h"
#include "toolkit/windows/app_windows.h"
#include "song/model/child_sequences.h"
#include "song/model/redraw_hooks.h"
#include "song/model/song_copies.h"
#include "song/model/track_entries.h"
#include "song/model/track_settings.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "song/model/track_edit_brackets.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_routines.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "song/conductor/conductor_refresh_hooks.h"
#include "song/documents/document_hooks.h"
#include "song/instruments/midi_hooks.h"
#include "song/model/transport_hooks.h"
#include "tests/sequencer/clock/clock_fixture.h"

using range_edit_test::Bend;
using range_edit_test::Ctl;
using range_edit_test::Ev;
using range_edit_test::Note;
using range_edit_test::Ref;

namespace {

TEST_F(RangeEditTest, NotesAtTheRangeEdgesSplitOnlyWhenSplittingIsOn) {
  const struct {
    std::vector<Ev> events;
    bool split;
    int32_t shift;
    const char* expected;
  } cases[] = {
      // A note spanning the range becomes a head and a tail.
      {{Note(49, 192)}, true, 0, "49:n/48 193:n/48"},
      {{Note(49, 192)}, false, 0, "49:n/192"},
      // A note starting inside and ending beyond keeps its tail from the range end.
      {{Note(145, 96)}, true, 0, "193:n/48"},
      {{Note(145, 96)}, false, 0, ""},
      // A note reaching into the range is cut at its start.
      {{Note(49, 100)}, true, 0, "49:n/48"},
      {{Note(49, 100)}, false, 0, "49:n/100"},
      // A note ending where the range begins, and events just outside, stay.
      {{Note(49, 48), Ctl(96), Note(100, 20), Ctl(192), Ctl(193)}, true, 0, "49:n/48 96:b0 193:b0"},
      // With a shift (Remove time) a spanning note shrinks and later events move back.
      {{Note(49, 192), Ctl(200)}, true, -96, "49:n/96 104:b0"},
      {{Note(49, 192), Ctl(200)}, false, -96, "49:n/192 104:b0"},
      {{Note(145, 96), Ctl(150), Ctl(300)}, true, -96, "97:n/48 204:b0"},
  };
  for (const auto& c : cases) {
    Fill(0, c.events);
    Select(97, 193);
    Split(c.split);
    ClearRequest request;
    request.shift = c.shift;
    ClearTimeRangeInTrack(&request);
    EXPECT_EQ(c.expected, Rows(0)) << Rows(0) << " split " << c.split << " shift " << c.shift;
    EXPECT_EQ(0, request.abort);
  }
}

TEST_F(RangeEditTest, TheSplitRestartsAndKeepsTheOtherNotes) {
  // Two spanning notes: each is split once; the walk restarts after each split.
  Fill(0, {Note(10, 300, 60), Note(20, 250, 62), Ctl(150), Note(400, 10)});
  Select(97, 193);
  Split(true);
  ClearTimeRangeInTrack(nullptr);
  EXPECT_EQ("10:n/87 20:n/77 193:n/117 193:n/77 400:n/10", Rows(0));
}

TEST_F(RangeEditTest, TheCopyFilterDecidesWhatLeavesTheRange) {
  Fill(0, {Note(100, 10), Ctl(110), Bend(120), Note(130, 10), Ctl(300)});
  Select(97, 193);
  gCopyFilterProc = NoteOnFilter;
  ClearTimeRangeInTrack(nullptr);
  EXPECT_EQ("110:b0 120:e0 300:b0", Rows(0));
}

TEST_F(RangeEditTest, ARunDeleteTakesOneEventPerStepWithTheCriteriaBit) {
  for (uint8_t criteria : {uint8_t(0), kCriteriaOneEventPerStep}) {
    Fill(0, {Note(100, 10), Ctl(110), Note(120, 10), Ctl(300)});
    Select(97, 193);
    gEventCriteriaFlags = criteria;
    SetCurrentEvent(GetCurrentTrackEventsPtr());
    uint32_t removed = DeleteEventRunAtCursor();
    EXPECT_EQ(criteria ? 14u : 36u, removed);
    EXPECT_EQ(0, gCursorAdvanceArmed);
    ShrinkCurrentTrackEvents(gRemovedEventBytes);
    EXPECT_EQ(criteria ? "110:b0 120:n/10 300:b0" : "300:b0", Rows(0));
    // The whole clear ends the same either way.
    Fill(0, {Note(100, 10), Ctl(110), Note(120, 10), Ctl(300)});
    ClearTimeRangeInTrack(nullptr);
    EXPECT_EQ("300:b0", Rows(0));
  }
  gEventCriteriaFlags = 0;
}

// The run delete steps over every kind of record by its own length: variable records of
// different lengths in the middle of a run go with it, and the record behind the range stays.
TEST_F(RangeEditTest, ARunTakesVariableRecordsWhole) {
  std::vector<uint8_t> bytes = range_edit_test::List({Ctl(100), Note(120, 5), Ctl(300)});
  bytes.resize(bytes.size() - kEndRecordSize);
  auto insertVariable = [&](size_t at, uint32_t t, uint32_t length) {
    std::vector<uint8_t> record(length);
    FillVariableEvent(record.data(), t, length);
    bytes.insert(bytes.begin() + at, record.begin(), record.end());
  };
  insertVariable(kShortEventSize, 110, 30);                                   // behind the first controller
  insertVariable(kShortEventSize + 30 + kLongEventSize, 130, 24);             // behind the note
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  for (EventFilterProc filter : {EventFilterProc(nullptr), EventFilterProc(SelectedEventFilter)}) {
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(bytes);
    for (uint8_t* e = GetCurrentTrackEventsPtr(); SeqEventTime(e) != 0; e += GetSeqEventLength(e))
      e[kEventFlags] |= kEventSelected;
    Select(100, 200);
    gCopyFilterProc = filter;
    ClearTimeRangeInTrack(nullptr);
    gCopyFilterProc = nullptr;
    EXPECT_EQ("300:b0", Rows(0)) << (filter ? "selection" : "every event");
  }
}

TEST_F(RangeEditTest, DeleteCursorEventCountsTheEventsRealLength) {
  Fill(0, {Ctl(50), Note(60, 10), Bend(70)});
  uint8_t* list = GetCurrentTrackEventsPtr();
  SetCurrentEvent(list);
  DeleteCursorEvent(false);
  EXPECT_EQ(uint32_t(kShortEventSize), gRemovedEventBytes);
  gCurrentEvent = list;  // now the note
  DeleteCursorEvent(false);
  EXPECT_EQ(uint32_t(kShortEventSize + kLongEventSize), gRemovedEventBytes);
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  EXPECT_EQ("70:e0", Rows(0));
  EXPECT_EQ(Size(kShortEventSize + kEndRecordSize), GetHandleSize(GetCurrentTrackEventList()));
}

class SequenceReferenceClearTest : public RangeEditTest {
 protected:
  // Song 1 holds a track; track 0 of song 0 gets two children (full copies of song 1).
  void SetUp() override {
    RangeEditTest::SetUp();
    song0_ = gCurrentSongHandle;
    AddSongInSlot(1, 1);
    SetCurrentTrackIndex(0);
    undo_test::SetTrackEvents(undo_test::Events({{10, 0x90, 60}}));
    SelectSongIndex(0);
    SelectSong(song0_);
    SetCurrentTrackIndex(0);
    ASSERT_EQ(0, SetChildCount(2));
    ASSERT_EQ(0, AttachSongAsChild(true, 1, 0));
    ASSERT_EQ(0, AttachSongAsChild(true, 1, 1));
    SelectSongIndex(0);
    SelectSong(song0_);
    SetCurrentTrackIndex(0);
  }
  uint32_t Cell(int32_t n) { return ReadU32BE(gCurrentTrack + kTrackChildTable + kChildCellSize * n); }
  Handle song0_;
};

TEST_F(SequenceReferenceClearTest, AChildGoesWhenItsLastReferenceIsCleared) {
  // Child 0 is referenced inside and outside the range, child 1 only inside.
  Fill(0, {Ref(50, 0), Ref(100, 0), Ref(120, 4), Ctl(300)});
  ASSERT_NE(0u, Cell(0));
  ASSERT_NE(0u, Cell(1));
  std::string before = SongNow();
  Select(97, 193);
  ClearSelection();
  EXPECT_EQ("50:50 300:b0", Rows(0));
  EXPECT_NE(0u, Cell(0)) << "child 0 is still referenced at 50";
  EXPECT_EQ(0u, Cell(1)) << "child 1 lost its only reference";
  EXPECT_EQ(song0_.id, gCurrentSongHandle.id);
  ExpectUndoRedo(before);
}

TEST_F(SequenceReferenceClearTest, DeleteCursorEventDetachesAnUnreferencedChild) {
  Fill(0, {Ref(50, 4), Ref(60, 0), Ref(70, 0)});
  SetCurrentEvent(GetCurrentTrackEventsPtr() + kLongEventSize);  // the first reference to child 0
  DeleteCursorEvent(true);
  EXPECT_NE(0u, Cell(0)) << "another reference to child 0 remains";
  gCurrentEvent = GetCurrentTrackEventsPtr();
  DeleteCursorEvent(true);
  EXPECT_EQ(0u, Cell(1));
  ShrinkCurrentTrackEvents(gRemovedEventBytes);
  EXPECT_EQ("70:50", Rows(0));
  EXPECT_FALSE(IsChildSequenceReferenced(4));
  EXPECT_TRUE(IsChildSequenceReferenced(0));
}

// The sequencer's clock plays a song from the manual Time Manager clock; the program's
// sequencer hooks are installed for the while and the earlier ones put back after.
class PlayingClock {
 public:
  explicit PlayingClock(Handle song)
      : transport_(gSongTransportHooks), midi_(gInstrumentMidiHooks), documents_(gDocumentHooks),
        refresh_(gConductorRefreshHooks) {
    StartManualSequencerClock();
    started_ = PreparePlayback(song, 0) == noErr && InstallClockTimer(ClockTimerPlayProc, 0) == noErr;
  }
  ~PlayingClock() {
    RemoveClockTimer();
    ReleasePlayback();
    UseManualTimeManagerClock(false);
    gSongTransportHooks = transport_;
    gInstrumentMidiHooks = midi_;
    gDocumentHooks = documents_;
    gConductorRefreshHooks = refresh_;
  }
  bool started() const { return started_; }
  void RunTo(uint32_t tick) {
    for (int32_t guard = 0; gTransportClock.songTick < tick && guard < 1000000; ++guard)
      FireTimeManagerTasksUntil(TimeManagerNowNanos() + 50000);
  }
  // The songs of the chain of child sequences that play, in order.
  static std::vector<uint32_t> PlayingChildren() {
    std::vector<uint32_t> ids;
    for (SongPlayState* s = GetPlayingSongState()->nextActive; s && ids.size() < 16; s = s->nextActive)
      ids.push_back(s->song.id);
    return ids;
  }

 private:
  SongTransportHooks transport_;
  InstrumentMidiHooks midi_;
  DocumentHooks documents_;
  ConductorRefreshHooks refresh_;
  bool started_ = false;
};

// A clear takes the last reference of a child that plays: the clock lets go of it (the chain of
// children that play, the track's child slot) before the child is disposed, and plays on with
// the child that keeps its reference.
TEST_F(SequenceReferenceClearTest, APlayingClockLetsGoOfAChildThatAClearDisposes) {
  Fill(0, {Ref(50, 0, 400), Ref(100, 0, 400), Ref(120, 4, 400), Ctl(300)});
  const uint32_t kept = Cell(0), dropped = Cell(1);
  ComputeTrackEnd();
  UpdateSongEnd();
  SetCurrentTrackIndex(0);
  PlayingClock clock(song0_);
  ASSERT_TRUE(clock.started());
  clock.RunTo(130);
  ASSERT_EQ(std::vector<uint32_t>({kept, dropped}), PlayingClock::PlayingChildren());
  TrackPlayState* track = GetPlayingSongState()->tracks[0].get();
  Select(97, 193);
  ClearSelection();
  ASSERT_EQ(song0_.id, gCurrentSongHandle.id);
  SetCurrentTrackIndex(0);
  EXPECT_EQ("50:50 300:b0", Rows(0));
  ASSERT_EQ(kept, Cell(0));
  ASSERT_EQ(0u, Cell(1));
  EXPECT_EQ(std::vector<uint32_t>({kept}), PlayingClock::PlayingChildren());
  ASSERT_EQ(2u, track->children.size());
  EXPECT_EQ(nullptr, track->children[1]) << "the track's slot still starts the disposed child";
  ASSERT_NE(nullptr, track->children[0]);
  EXPECT_EQ(kept, track->children[0]->song.id);
  // A block allocated now may take the disposed child's place; the clock must not play it.
  Handle after = NewHandleClear(kSongHeaderSize);
  clock.RunTo(320);
  EXPECT_EQ(320u, gTransportClock.songTick);
  EXPECT_EQ(0u, gTransportClock.lock.load());
  EXPECT_EQ(std::vector<uint32_t>({kept}), PlayingClock::PlayingChildren());
  DisposeHandle(after);
}

TEST_F(RangeEditTest, LaneDeletesTakeOnlyTheirKindInTheRange) {
  // A ramp of mixed kinds: the order of what stays must not change.
  std::vector<Ev> events;
  for (uint32_t t = 10; t < 400; t += 10) events.push_back(t % 20 ? Bend(t) : Ctl(t, uint8_t(t / 10)));
  Fill(0, events);
  std::vector<Ev> kept;
  for (const Ev& e : events)
    if (e.status != 0xE0 || e.time < 100 || e.time >= 200) kept.push_back(e);
  DeletePitchBendInRange(100, 200);
  EXPECT_EQ(range_edit_test::List(kept), Bytes(0));
  DeleteChannelPressureInRange(1, 1000);
  EXPECT_EQ(range_edit_test::List(kept), Bytes(0)) << "no channel pressure to take";
}

TEST_F(RangeEditTest, ClearingTheVelocityLaneSetsVelocitiesAndDeletesNoNote) {
  Fill(0, {Note(50, 10), Note(100, 10), Ctl(120), Note(150, 300), Note(193, 10)});
  Select(97, 193);
  gEditContextKind = kContextEditorLane;
  gCurrentViewMode = 4;  // lane 2
  ClearLaneRange(0);
  EXPECT_EQ("50:n/10 100:n/10 120:b0 150:n/300 193:n/10", Rows(0));
  uint8_t* e = GetCurrentTrackEventsPtr();
  const uint8_t expected[] = {100, 64, 0, 64, 100};
  for (uint8_t v : expected) {
    if (SeqEventKind(e) == kKindNote) { EXPECT_EQ(v, e[kEventData2]) << SeqEventTime(e); }
    e += GetSeqEventLength(e);
  }
  SetVelocityInRange(1, 1000, 300);
  EXPECT_EQ(127, GetCurrentTrackEventsPtr()[kEventData2]);
}

TEST_F(RangeEditTest, TheTempoAndMasterVolumeLanesDeleteTheirConductorRecords) {
  ASSERT_EQ(noErr, SetTempoAt(1000, 50));
  ASSERT_EQ(noErr, SetTempoAt(1100, 120));
  ASSERT_EQ(noErr, SetMasterVolumeAt(90, 130));
  ASSERT_EQ(noErr, SetTempoAt(1300, 193));
  Select(97, 193);
  gEditContextKind = kContextEditorLane;
  gCurrentViewMode = 8;  // lane 6
  ClearLaneRange(0);
  ASSERT_EQ(3, CountConductorRecords(gCurrentSong));
  gCurrentViewMode = 15;  // lane 13
  ClearLaneRange(0);
  ASSERT_EQ(2, CountConductorRecords(gCurrentSong));
  EXPECT_EQ(50, ConductorTick(GetConductorMap()));
  EXPECT_EQ(193, ConductorTick(GetConductorMap() + kConductorRecordSize));
}

TEST_F(RangeEditTest, TheConductorListDeletesItsSelectedRecordsAsOneStep) {
  ASSERT_EQ(noErr, SetTempoAt(1000, 50));
  ASSERT_EQ(noErr, SetTempoAt(1100, 120));
  ASSERT_EQ(noErr, SetMasterVolumeAt(90, 130));
  StoreConductorEndTick();
  GetConductorMap()[kConductorRecordSize + kConductorFlagsOffset] |= kConductorSelected;
  GetConductorMap()[2 * kConductorRecordSize + kConductorFlagsOffset] |= kConductorSelected;
  gEditContextKind = kContextConductorList;
  std::string before = SongNow();
  ClearSelection();
  ASSERT_EQ(1, CountConductorRecords(gCurrentSong));
  EXPECT_EQ(50, ConductorTick(GetConductorMap()));
  EXPECT_EQ(51u, ReadU32BE(gCurrentSong + kSongConductorEnd));
  ExpectUndoRedo(before);
}

TEST_F(RangeEditTest, TheTrackEditClosesWheneverItWasOpened) {
  for (uint8_t flags : {kClearFlagsNoUndoKind, kClearFlagsCut, kClearKeepLength}) {
    Fill(0, {Note(50, 10), Note(300, 10)});
    Select(97, 193);
    gLocatePoint.tick = 1;
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
    ClearRequest request;
    request.flags = flags;
    ClearTrackRange(&request);
    // The close of the edit places the play cursor at the song position again.
    bool opened = flags & kClearOwnUndoStep;
    EXPECT_EQ(opened ? 1u : 0u, ReadU32BE(gCurrentTrack + kTrackPlayCursorStart)) << int(flags);
  }
}

// The track end after a clear takes the records ahead of the range from the clear's own walk
// and walks only the rest: it must be the end a walk over the whole list gives (4/4 at 480:
// a bar is 1920 ticks from tick 1), with and without splitting.
TEST_F(RangeEditTest, TheTrackEndAfterAClearIsTheEndOfItsLatestEvent) {
  const struct {
    const char* name;
    std::vector<Ev> events;
    uint32_t length;
  } cases[] = {
      {"note ahead of the range ends last", {Note(50, 3900), Ctl(2000), Note(2100, 10), Note(3000, 10)}, 5761},
      {"note ahead of the range ends on bar 1's last tick", {Note(50, 1871), Ctl(2000), Note(2100, 10)}, 1921},
      {"note behind the range ends last", {Note(50, 10), Ctl(2000), Note(4000, 10)}, 5761},
      {"nothing left behind the range", {Note(50, 10), Ctl(2000)}, 1921},
  };
  for (bool split : {false, true}) {
    for (const auto& c : cases) {
      Fill(0, c.events);
      Select(1900, 2200);
      Split(split);
      ClearRequest request;
      request.flags = kClearFlagsCut;
      ClearTrackRange(&request);
      uint32_t cleared = GetTrackLength();
      ComputeTrackEnd();
      EXPECT_EQ(GetTrackLength(), cleared) << c.name << " split " << split;
      if (!split) { EXPECT_EQ(c.length, cleared) << c.name; }
    }
  }
}

TEST_F(RangeEditTest, ATrackThatBecomesEmptyLosesItsNameUnlessAsked) {
  for (uint8_t flags : {kClearFlagsCut, kClearFlagsClear}) {
    Fill(0, {Note(100, 10)});
    SetTrackNameFromText("Lead", 4);
    Select(1, 1000);
    ClearRequest request;
    request.flags = flags;
    ClearTrackRange(&request);
    Str255 name;
    GetTrackNameText(gCurrentTrack, name);
    EXPECT_EQ(flags & kClearKeepName ? 4 : 0, name[0]) << int(flags);
    EXPECT_EQ(0u, GetTrackLength());
  }
}

TEST_F(RangeEditTest, ClearOverEveryTrackTakesConductorAndMarkersAlong) {
  for (bool everyTrack : {true, false}) {
    UseTimebase(96, 6, 8);
    MakeTracks(2);
    Fill(0, {Note(100, 10), Ctl(600)});
    Fill(1, {Note(150, 10), Note(700, 10)});
    ASSERT_EQ(noErr, SetTempoAt(1000, 200));
    ASSERT_EQ(noErr, SetTempoAt(1100, 600));
    ASSERT_EQ(noErr, AddMarker(reinterpret_cast<const unsigned char*>("\x01" "a"), 250, 0, 0, 0));
    ASSERT_EQ(noErr, AddMarker(reinterpret_cast<const unsigned char*>("\x01" "b"), 700, 0, 0, 0));
    if (!everyTrack) {
      ClearTrackSelectionMask();
      SelectTrackSlot(0);
      RecomputeSelectionBounds(gTrackSelection, true);
    }
    Select(97, 577);
    StoreConductorEndTick();  // as every conductor edit leaves it
    std::string before = SongNow();
    ClearSelection();
    EXPECT_EQ("600:b0", Rows(0));
    EXPECT_EQ(everyTrack ? 1 : 2, CountConductorRecords(gCurrentSong));
    EXPECT_EQ(everyTrack ? 1 : 2, CountMarkers());
    EXPECT_EQ(everyTrack ? "700:n/10" : "150:n/10 700:n/10", Rows(1)) << "track 1 is only cleared when selected";
    ExpectUndoRedo(before);
  }
}

TEST_F(RangeEditTest, AClearThatRemovesAnEmptyTrackIsUndoneWhole) {
  MakeTracks(3);
  Fill(0, {Note(100, 10), Ctl(400)});
  Fill(1, {Note(150, 10)});
  Fill(2, {Note(300, 10)});
  Select(97, 193);
  std::string before = SongNow();
  ClearSelection();
  EXPECT_EQ(2, GetSongTrackCount()) << "the track left empty is removed";
  ExpectUndoRedo(before);
  EXPECT_EQ(2, GetSongTrackCount());
}

TEST_F(RangeEditTest, TheEditorClearsTheTracksItsPanesShowAndUndoesThem) {
  MakeTracks(3);
  Fill(0, {Note(100, 10), Ctl(400)});
  Fill(1, {Note(120, 10), Ctl(400)});
  Fill(2, {Note(140, 10), Ctl(400)});
  ClearTrackSelectionMask();
  SelectTrackSlot(0);
  RecomputeSelectionBounds(gTrackSelection, true);
  // One note pane on track 1 and a hidden one on track 2; track 0 is selected but not shown.
  gEditorPaneCount = 2;
  gEditorPanes[0] = EditorPane();
  gEditorPanes[0].track = 1;
  gEditorPanes[1] = EditorPane();
  gEditorPanes[1].track = 2;
  gEditorPanes[1].flags = kPaneHidden;
  gEditContextKind = kContextEditorNotes;
  Select(97, 193);
  std::string before = SongNow();
  ClearSelection();
  EXPECT_EQ("100:n/10 400:b0", Rows(0));
  EXPECT_EQ("400:b0", Rows(1));
  EXPECT_EQ("140:n/10 400:b0", Rows(2));
  ExpectUndoRedo(before);
  gEditorPaneCount = 0;
}

TEST_F(RangeEditTest, AnOtherWindowsClearGoesToItsDelete) {
  static int songDeletes = 0;
  songDeletes = 0;
  gContextDeleteHooks.deleteSelectedSongs = [] { ++songDeletes; };
  Fill(0, {Note(100, 10)});
  Select(97, 193);
  gEditContextKind = kContextSongList;
  ClearSelection();
  EXPECT_EQ(1, songDeletes);
  EXPECT_EQ("100:n/10", Rows(0));
  // The marker list deletes its selected markers as one step.
  ASSERT_EQ(noErr, AddMarkerWithFlags(reinterpret_cast<const unsigned char*>("\x01" "m"), 1, 150, 0, 0, 0,
                                      nullptr, 0));
  std::string before = SongNow();
  gEditContextKind = kContextMarkers;
  ClearSelection();
  EXPECT_EQ(0, CountMarkers());
  ExpectUndoRedo(before);
  gContextDeleteHooks.deleteSelectedSongs = nullptr;
}

}  // namespace

namespace {

// The destination clear of Paste selects the range as it walks instead of walking the list
// first: the list must come out byte for byte as after SelectEventsInRange and the clear,
// flags included (notes before the range that sound into it stay selected).
TEST_F(RangeEditTest, AClearThatSelectsAsItWalksMatchesSelectingFirst) {
  std::vector<Ev> events;
  for (uint32_t t = 1; t < 60000; t += 700) events.push_back(Ctl(t, uint8_t(t % 128)));
  // Before the range: a note that sounds into it from far back, one that ends short of it,
  // one that spans it and one that reaches into it.
  for (Ev e : {Note(61000, 65535), Note(62000, 100), Note(64000, 3000), Note(65900, 200)}) events.push_back(e);
  for (uint32_t t = 66000; t < 66960; t += 40) events.push_back(t % 80 ? Ctl(t) : Note(t, uint16_t(t % 3 ? 30 : 2000)));
  for (uint32_t t = 67000; t < 68000; t += 100) events.push_back(Note(t, 10));
  const struct {
    bool split;
    uint8_t mode;
    bool userSelection;
    bool unsteppable;  // a record before the range that cannot be stepped back over
  } cases[] = {{false, 0, false, false}, {true, 0, false, false}, {false, 0x80, false, false},
               {true, 0x80, true, false},  {false, 0, true, false},  {false, 0, false, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> result[2];
    for (int fused = 0; fused < 2; ++fused) {
      Fill(0, events);
      uint8_t* list = reinterpret_cast<uint8_t*>(HandleData(GetCurrentTrackEventList()));
      if (c.userSelection) list[kEventFlags] |= kEventSelected;
      uint8_t* last = list;  // the note at 65900, the last record before the range
      while (SeqEventTime(last) != 65900) last += GetSeqEventLength(last);
      if (c.unsteppable) last[kEventKindMarker] = 0;
      Select(66000, 66960);
      Split(c.split);
      gEditorModeByte = c.mode;
      gCopyFilterProc = SelectedEventFilter;
      gEditFilterProc = nullptr;
      ASSERT_TRUE(SelectionTakesEveryEvent());
      ClearRequest request;
      if (fused) request.selectsRange = true;
      else SelectEventsInRange();
      ClearTimeRangeInTrack(&request);
      result[fused] = Bytes(0);
    }
    gEditorModeByte = 0;
    EXPECT_EQ(result[0], result[1]) << "split " << c.split << " mode " << int(c.mode) << " user " << c.userSelection
                                    << " unsteppable " << c.unsteppable;
    EXPECT_LT(result[0].size(), range_edit_test::List(events).size()) << "the clear took the range";
  }
}

}  // namespace

namespace {

// A clear in the editor through a narrowed note range, with every track selected, takes
// only the notes in the range: the conductor map and the markers stay, and only the track
// it leaves empty goes. The same clear over the full note range is a whole-song clear.
TEST_F(RangeEditTest, ANoteRangeClearLeavesTheConductorAndMarkers) {
  auto savedFront = gRedrawHooks.frontWindowKind;
  gRedrawHooks.frontWindowKind = [] { return int16_t(kMainEditorWindowKind); };
  for (bool noteRange : {true, false}) {
    UseTimebase(96, 6, 8);
    MakeTracks(3);
    Fill(0, {Note(120, 10, 40), Ctl(400)});
    Fill(1, {Note(100, 10, 64)});
    Fill(2, {Note(130, 10, 64), Note(140, 10, 30)});
    ASSERT_EQ(noErr, SetTempoAt(1000, 150));
    ASSERT_EQ(noErr, AddMarker(reinterpret_cast<const unsigned char*>("\x01" "a"), 160, 0, 0, 0));
    StoreConductorEndTick();
    gEditorPaneCount = 3;
    for (int16_t k = 0; k < 3; ++k) {
      gEditorPanes[k] = EditorPane();
      gEditorPanes[k].track = k;
    }
    gEditContextKind = kContextEditorNotes;
    gPointerMode = 0;
    gFilterLowNote = noteRange ? 60 : 0;
    gFilterHighNote = noteRange ? 72 : 127;
    UpdateEventFilters();
    Select(97, 193);
    std::string before = SongNow();
    ClearSelection();
    SCOPED_TRACE(noteRange ? "note range" : "full range");
    EXPECT_EQ(noteRange ? 1 : 0, CountConductorRecords(gCurrentSong));
    EXPECT_EQ(noteRange ? 1 : 0, CountMarkers());
    ASSERT_EQ(noteRange ? 2 : 1, GetSongTrackCount()) << "the tracks left empty go";
    EXPECT_EQ(noteRange ? "120:n/10 400:b0" : "400:b0", Rows(0));
    if (noteRange) { EXPECT_EQ("140:n/10", Rows(1)); }
    ExpectUndoRedo(before);
  }
  gEditorPaneCount = 0;
  gFilterLowNote = 0;
  gFilterHighNote = 127;
  SetDefaultEventFilters();
  gRedrawHooks.frontWindowKind = savedFront;
}

}  // namespace
