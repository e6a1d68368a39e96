// A record pass as one undo step: Undo gives the armed track's event list back byte for byte
// (the notes a replacing pass cleared back, the recorded ones gone), Redo brings the take
// back, a cycle take made as a new track goes and comes with it, and a pass with the "no
// snapshot" option or one that recorded nothing leaves the undo history as it was (its Redo
// steps and, with a full history, its oldest step too), and no Undo or Redo runs while a pass
// records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "application/menus/edit_menu_state.h"
#include "base/error_report_hooks.h"
#include "base/memory_reserve.h"
#include "editing/edit_commands.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/record_takes.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/events/play_range.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/song_database.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/sequence_references/track_event_replacement.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_steps.h"
#include "song/undo/undo_ring.h"
#include "tests/scoped_restore.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

class RecordUndo : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    if (!gMidiInputs) CreateDefaultInputProcessor();
    gRecordOptions = 0;
    ResetUndoHistory();
  }
  void TearDown() override {
    StopTransport(false);
    DeleteAllTakes();
    gRecordOptions = 0;
    SetCycleMode(false);
    ResetUndoHistory();
    TransportTest::TearDown();
  }
  // A song of the song table whose one track holds a note on each beat of the first two bars
  // (keys 40 up), so that a replacing pass has notes to clear.
  // With more tracks, the others are empty.
  Handle SongWithNotes(int32_t tracks = 1) {
    DisposeUndoRing();
    ResetSongDatabase();
    EXPECT_EQ(noErr, AllocateUndoRing(kDefaultUndoLevels));
    AssignUniqueSongId();
    gCurrentSongIndex = 0;
    EXPECT_EQ(noErr, AddSong(SongBlockSize(0)));
    EXPECT_EQ(noErr, CreateSongTracks(tracks, 1));
    RebuildTrackNumberMap();
    SetCurrentTrackIndex(0);
    FillCurrentTrack(8);
    gTransportSong = gCurrentSongHandle;
    return gTransportSong;
  }
  // The current track's events: count notes, one a beat, keys 40 up.
  static void FillCurrentTrack(uint32_t count) {
    std::vector<uint8_t> list(count * kLongEventSize + kEndRecordSize, 0);
    for (uint32_t i = 0; i < count; ++i)
      FillLongEvent(&list[i * kLongEventSize], 1 + 480u * i, 0x90, uint8_t(40 + i % 80), uint8_t(60 + i % 60), 120);
    EXPECT_EQ(noErr, EnsureTrackEventList());
    Handle events = GetCurrentTrackEventList();
    SetHandleSize(events, Size(list.size()));
    std::memcpy(HandleData(events), list.data(), list.size());
    WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(list.size()));
  }
  static std::vector<uint8_t> TrackBytes(int32_t index) {
    SelectSong(gTransportSong);
    if (index >= GetSongTrackCount()) return {};
    return CopyListRecords(Handle(ReadU32BE(GetTrackEntryAt(index) + kTrackEventList)));
  }
  static uint8_t TrackFlags(int32_t index) {
    SelectSong(gTransportSong);
    return GetTrackEntryAt(index)[kTrackFlags];
  }
  // Records the pass: keys played at the given ticks while the clock runs past them, then Stop.
  void RecordPass(const std::vector<uint8_t>& keys, uint32_t firstTick) {
    SetLocatePoint(1);
    RecordCommand();
    ASSERT_TRUE(IsRecordPassRunning());
    RealtimeProcessor* p = gMidiInputs;
    uint32_t tick = firstTick;
    for (uint8_t key : keys) {
      RunTicks(tick + 100);
      RecordInputMessage(p, RingMessage{tick, 0x90, key, 100, 0, 0, 0}, true);
      RecordInputMessage(p, RingMessage{tick + 90, 0x80, key, 0, 0, 0, 0}, true);
      tick += 240;
    }
    RunTicks(tick + 200);
    RecordPassIdleTask();
    StopTransport(false);
    ASSERT_FALSE(IsRecordPassRunning());
  }
  static std::vector<uint8_t> KeysOf(const std::vector<uint8_t>& records) {
    std::vector<uint8_t> keys;
    for (size_t at = 0; uint32_t n = RecordLengthAt(records, at); at += n)
      if (SeqEventKind(&records[at]) == kKindNote) keys.push_back(records[at + kEventData1]);
    return keys;
  }
};

// Merge and replace: the pass is one step named Record; Undo gives the track's bytes back as
// they were, Redo the bytes the pass left, and Undo once more the first ones again.
TEST_F(RecordUndo, UndoGivesTheTrackBackAndRedoBringsTheTakeBack) {
  struct Row {
    const char* name;
    uint8_t options;
    std::vector<uint8_t> keysAfter;  // the track's keys after the pass
  };
  const Row rows[] = {
      {"merge", 0, {40, 41, 70, 71, 42, 72, 43, 44, 45, 46, 47}},
      {"replace", kRecordOptionReplace, {70, 71, 72, 44, 45, 46, 47}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SongWithNotes();
    const std::vector<uint8_t> before = TrackBytes(0);
    const uint8_t flagsBefore = TrackFlags(0);
    gRecordOptions = r.options;
    RecordPass({70, 71, 72}, 600);
    const std::vector<uint8_t> after = TrackBytes(0);
    ASSERT_EQ(r.keysAfter, KeysOf(after));
    ASSERT_TRUE(CanUndo());
    EXPECT_EQ(kUndoKindRecord, GetCurrentUndoKind());
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(before, TrackBytes(0)) << "Undo did not give the track back as it was";
    EXPECT_EQ(flagsBefore, TrackFlags(0)) << "Undo left the track's flags as the punch set them";
    ASSERT_TRUE(CanRedo());
    ASSERT_EQ(noErr, RedoEdit());
    EXPECT_EQ(after, TrackBytes(0)) << "Redo did not bring the take back";
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(before, TrackBytes(0));
    ResetUndoHistory();
  }
}

// Two passes are two steps: the first Undo takes back only the second pass.
TEST_F(RecordUndo, EachPassIsItsOwnStep) {
  SongWithNotes();
  const std::vector<uint8_t> before = TrackBytes(0);
  RecordPass({70}, 600);
  const std::vector<uint8_t> first = TrackBytes(0);
  RecordPass({71}, 1200);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(first, TrackBytes(0));
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, TrackBytes(0));
}

// In cycle recording the pass is a take made as a new track: Undo removes it, Redo makes it
// again with what was played.
TEST_F(RecordUndo, ACycleTakeGoesWithUndoAndComesBackWithRedo) {
  SongWithNotes();
  const std::vector<uint8_t> before = TrackBytes(0);
  SetCycleStart(1);
  SetCycleStop(3841);
  SetCycleMode(true);
  RecordPass({70, 71}, 600);
  ASSERT_EQ(2, GetSongTrackCount()) << "no take was made";
  const std::vector<uint8_t> take = TrackBytes(1);
  EXPECT_EQ((std::vector<uint8_t>{70, 71}), KeysOf(take));
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(gTransportSong);
  EXPECT_EQ(1, GetSongTrackCount());
  EXPECT_EQ(before, TrackBytes(0));
  ASSERT_EQ(noErr, RedoEdit());
  SelectSong(gTransportSong);
  ASSERT_EQ(2, GetSongTrackCount());
  EXPECT_EQ(take, TrackBytes(1));
}

// A cycle pass started from a stop with the cycle off loops between the locators; after Stop,
// and after Undo and Redo of the pass, the cycle is off again with the points it had.
TEST_F(RecordUndo, TheCycleArmedForAPassIsAsBeforeAfterStopAndUndo) {
  SongWithNotes();
  gClockPlayRange[0].tick = 1;
  gClockPlayRange[1].tick = 3841;
  SetCycleStart(5761);
  SetCycleStop(7681);
  SetCycleMode(false);
  gRecordOptions = kRecordOptionCycle;
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  EXPECT_TRUE(gCycleMode) << "the pass did not loop";
  EXPECT_EQ(3841u, gCycleStopPoint.tick);
  RunTicks(700);
  RecordInputMessage(gMidiInputs, RingMessage{600, 0x90, 70, 100, 0, 0, 0}, true);
  RecordInputMessage(gMidiInputs, RingMessage{690, 0x80, 70, 0, 0, 0, 0}, true);
  RunTicks(900);
  RecordPassIdleTask();
  StopTransport(false);
  ASSERT_FALSE(IsRecordPassRunning());
  auto expectCycleAsBefore = [](const char* after) {
    EXPECT_FALSE(gCycleMode) << "the cycle is on after " << after;
    EXPECT_FALSE(std::atomic_ref<uint32_t>(gTransportFlagWord).load() & kTransportCountInOrCycle) << after;
    EXPECT_EQ(5761u, gCycleStartPoint.tick) << after;
    EXPECT_EQ(7681u, gCycleStopPoint.tick) << after;
  };
  expectCycleAsBefore("Stop");
  ASSERT_EQ(2, GetSongTrackCount()) << "no take was made";
  ASSERT_EQ(noErr, UndoLastEdit());
  SelectSong(gTransportSong);
  EXPECT_EQ(1, GetSongTrackCount());
  expectCycleAsBefore("Undo");
  ASSERT_EQ(noErr, RedoEdit());
  expectCycleAsBefore("Redo");
}

// The pass records on the armed second track while the first is current: Undo and Redo leave
// the first current, not the track the pass merged into.
TEST_F(RecordUndo, UndoKeepsTheTrackThatWasCurrentBeforeThePass) {
  SongWithNotes(2);
  SelectSong(gTransportSong);
  GetTrackEntryAt(0)[kTrackModeFlags] &= uint8_t(~kTrackModeArmed);
  GetTrackEntryAt(1)[kTrackModeFlags] |= kTrackModeArmed;
  SetCurrentTrackIndex(0);
  RecordPass({70}, 600);
  ASSERT_EQ((std::vector<uint8_t>{70}), KeysOf(TrackBytes(1))) << "the pass did not go into the armed track";
  SelectSong(gTransportSong);
  ASSERT_EQ(0, GetCurrentTrackIndex()) << "the pass moved the current track";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_TRUE(KeysOf(TrackBytes(1)).empty());
  EXPECT_EQ(0, GetCurrentTrackIndex()) << "Undo made the recorded track current";
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ((std::vector<uint8_t>{70}), KeysOf(TrackBytes(1)));
  EXPECT_EQ(0, GetCurrentTrackIndex()) << "Redo made the recorded track current";
}

// "No snapshot" keeps no step, and a pass that recorded nothing leaves none behind.
TEST_F(RecordUndo, NoStepWithoutSnapshotOrWithoutAnythingRecorded) {
  SongWithNotes();
  gRecordOptions = kRecordOptionNoSnapshot;
  RecordPass({70}, 600);
  EXPECT_FALSE(CanUndo()) << "a pass without a snapshot kept an undo step";
  EXPECT_EQ(9u, KeysOf(TrackBytes(0)).size()) << "the pass was not merged";
  gRecordOptions = 0;
  RecordPass({}, 600);
  EXPECT_FALSE(CanUndo()) << "a pass that recorded nothing kept an undo step";
}

int32_t AddNoteAt2000(void*) {
  std::vector<uint8_t> records = CopyListRecords(GetCurrentTrackEventList());
  std::vector<uint8_t> note(kLongEventSize, 0);
  FillLongEvent(note.data(), 2000, 0x90, 90, 90, 120);
  records.insert(records.end() - kEndRecordSize, note.begin(), note.end());
  SetCurrentUndoKind(kUndoKindEdit);
  return ReplaceCurrentTrackEvents(records) == noErr;
}

// A pass whose step cannot be kept (no memory for the copy of the other track's long list)
// puts up no alert while it records: it records on without its step, and once it stopped one
// alert tells that the undo history was cleared, which it was (undoing the earlier edit would
// have taken the pass's notes out with it).
TEST_F(RecordUndo, AStepThatCannotBeKeptIsToldOnceThePassEnded) {
  SongWithNotes(2);
  SelectSong(gTransportSong);
  SetCurrentTrackIndex(1);
  FillCurrentTrack(20000);
  SetCurrentTrackIndex(0);
  ASSERT_EQ(1, RunUndoableEditForCurrentTrack(AddNoteAt2000));
  static int alertsRecording, alertsAfter;
  alertsRecording = alertsAfter = 0;
  const zarin_test::ScopedRestore alertHook(gErrorReportHooks.showCautionAlert);
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t {
    ++(IsRecordPassRunning() ? alertsRecording : alertsAfter);
    return 1;
  };
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  const uint64_t budget = GetMemoryBudget();
  zarin_test::AtScopeEnd restoreBudget([budget] { SetMemoryBudget(budget); });
  SetMemoryBudget(GetMemoryInUse() + gMemoryReserve + 64 * 1024);
  RealtimeProcessor* p = gMidiInputs;
  RunTicks(700);
  RecordInputMessage(p, RingMessage{600, 0x90, 70, 100, 0, 0, 0}, true);
  RecordInputMessage(p, RingMessage{690, 0x80, 70, 0, 0, 0, 0}, true);
  RunTicks(900);
  RecordPassIdleTask();
  EXPECT_EQ(0, alertsRecording) << "an alert stopped the user while the pass recorded";
  StopTransport(false);
  SetMemoryBudget(budget);
  ASSERT_FALSE(IsRecordPassRunning());
  EXPECT_EQ(0, alertsRecording);
  EXPECT_EQ(1, alertsAfter) << "the lost undo history was not told once the pass ended";
  EXPECT_EQ(10u, KeysOf(TrackBytes(0)).size()) << "the pass's note was not merged";
  EXPECT_FALSE(CanUndo()) << "undo steps kept that would take the pass's notes out";
}

// A pass that records nothing never touches the history: the Redo offered before it is
// offered after it (and brings its edit back), and with every level of the history used the
// oldest step is still there to undo.
TEST_F(RecordUndo, AnEmptyPassKeepsTheRedoSteps) {
  SongWithNotes();
  const std::vector<uint8_t> before = TrackBytes(0);
  ASSERT_EQ(1, RunUndoableEditForCurrentTrack(AddNoteAt2000));
  const std::vector<uint8_t> edited = TrackBytes(0);
  ASSERT_NE(before, edited);
  ASSERT_EQ(noErr, UndoLastEdit());
  ASSERT_TRUE(CanRedo());
  RecordPass({}, 600);
  ASSERT_TRUE(CanRedo()) << "a pass that recorded nothing dropped the Redo step";
  ASSERT_EQ(noErr, RedoEdit());
  EXPECT_EQ(edited, TrackBytes(0));
}

TEST_F(RecordUndo, AnEmptyPassKeepsTheOldestStepOfAFullHistory) {
  SongWithNotes();
  int32_t levels = 0;
  for (; levels < kDefaultUndoLevels + 4; ++levels) {
    SelectSong(gTransportSong);
    SetCurrentTrackIndex(0);
    ASSERT_EQ(1, RunUndoableEditForCurrentTrack(AddNoteAt2000));
  }
  int32_t kept = 0;
  for (; CanUndo(); ++kept) ASSERT_EQ(noErr, UndoLastEdit());
  for (int32_t i = 0; i < kept; ++i) ASSERT_EQ(noErr, RedoEdit());
  RecordPass({}, 600);
  int32_t keptAfter = 0;
  for (; CanUndo(); ++keptAfter) ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(kept, keptAfter) << "a pass that recorded nothing dropped the oldest step";
}

// While a pass records, the Edit menu offers no Undo or Redo and the item does nothing: the
// pass's notes and the earlier step both come out right once it stops.
TEST_F(RecordUndo, NoUndoOrRedoWhileAPassRecords) {
  SongWithNotes();
  const std::vector<uint8_t> before = TrackBytes(0);
  RecordPass({70}, 600);
  const std::vector<uint8_t> first = TrackBytes(0);
  ASSERT_EQ(noErr, UndoLastEdit());
  ASSERT_EQ(noErr, RedoEdit());
  ASSERT_EQ(noErr, UndoLastEdit());
  ASSERT_TRUE(CanRedo());
  ASSERT_EQ(noErr, RedoEdit());
  ASSERT_TRUE(CanUndo());

  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  RealtimeProcessor* p = gMidiInputs;
  RunTicks(1300);
  RecordInputMessage(p, RingMessage{1200, 0x90, 71, 100, 0, 0, 0}, true);
  RecordInputMessage(p, RingMessage{1290, 0x80, 71, 0, 0, 0, 0}, true);
  RunTicks(1500);
  RecordPassIdleTask();
  const EditMenuInputs in = GatherEditMenuInputs();
  EXPECT_FALSE(in.canUndo) << "Undo offered while the pass records";
  EXPECT_FALSE(in.canRedo) << "Redo offered while the pass records";
  DoEditMenuItem(1);  // Undo
  DoEditMenuItem(2);  // Redo
  DoEditMenuItem(1);
  RecordPassIdleTask();
  StopTransport(false);
  ASSERT_FALSE(IsRecordPassRunning());
  EXPECT_EQ((std::vector<uint8_t>{40, 41, 70, 42, 71, 43, 44, 45, 46, 47}), KeysOf(TrackBytes(0)));
  EXPECT_TRUE(GatherEditMenuInputs().canUndo);
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(first, TrackBytes(0)) << "Undo after the pass did not take back only the pass";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(before, TrackBytes(0));
}

// With tempo recording on, the tempos a followed clock measured while the pass ran replace
// the tempo changes of the pass's range (one equal to the last, or outside the tempo range, is
// left out; a change after the range stays), and Undo gives the map back. With it off the map
// stays as it was.
TEST_F(RecordUndo, AFollowedClocksTempoIsRecordedIntoTheTempoMap) {
  using Changes = std::vector<std::pair<int32_t, uint16_t>>;
  auto tempoChanges = [] {
    Changes out;
    int32_t count = 0;
    const uint8_t* r = PeekSongConductorMap(reinterpret_cast<const uint8_t*>(*gTransportSong), &count);
    for (int32_t i = 0; i < count; ++i, r += kConductorRecordSize)
      if (ConductorKind(r) == 2) out.emplace_back(ConductorTick(r), ConductorValue(r));
    return out;
  };
  const uint32_t flagsBefore = gMidiInputFlags;
  const Changes before{{1000, 900}, {30000, 1500}};
  const struct {
    bool recordTempo;
    Changes after;
  } rows[] = {{true, {{500, 1300}, {900, 1400}, {30000, 1500}}}, {false, before}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.recordTempo);
    SongWithNotes();
    ASSERT_EQ(noErr, SetTempoAt(900, 1000));
    ASSERT_EQ(noErr, SetTempoAt(1500, 30000));
    ASSERT_EQ(before, tempoChanges());
    gMidiInputFlags = row.recordTempo ? (flagsBefore | kInputRecordTempo) : (flagsBefore & ~kInputRecordTempo);
    SetLocatePoint(1);
    RecordCommand();
    ASSERT_TRUE(IsRecordPassRunning());
    RunTicks(400);
    // What the MIDI input thread appends as the followed clock's tempo changes.
    for (auto [tick, tempo] : Changes{{500, 1300}, {700, 1300}, {900, 1400}, {950, 5000}})
      AppendTempoRecord(&gTempoRecordBuffer, uint32_t(tick), tempo);
    RealtimeProcessor* p = gMidiInputs;
    RecordInputMessage(p, RingMessage{600, 0x90, 70, 100, 0, 0, 0}, true);
    RecordInputMessage(p, RingMessage{690, 0x80, 70, 0, 0, 0, 0}, true);
    RunTicks(1200);
    RecordPassIdleTask();
    StopTransport(false);
    ASSERT_FALSE(IsRecordPassRunning());
    SelectSong(gTransportSong);
    EXPECT_EQ(row.after, tempoChanges());
    ASSERT_EQ(noErr, UndoLastEdit());
    SelectSong(gTransportSong);
    EXPECT_EQ(before, tempoChanges()) << "Undo did not give the tempo map back";
  }
  gMidiInputFlags = flagsBefore;
}

}  // namespace
