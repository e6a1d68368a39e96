// The take list of cycle recording: stepping through the takes wraps after the last, a take
// muted while it plays ends its note, and the take window's commands; a Stop while stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/transport/movie_sync_hooks.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/record_takes.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "sequencer/transport/transport_stop_hooks.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

class RecordTakes : public TransportTest {
 protected:
  void TearDown() override {
    DeleteAllTakes();
    gTakeWindowOptions = 0;
    TransportTest::TearDown();
  }
  static void ListOf(uint8_t count, uint8_t index) {
    DeleteAllTakes();
    gTakeList.count = count;
    gTakeList.index = index;
  }
};

TEST_F(RecordTakes, NextAndPreviousTakeWalkTheListAndWrapAfterTheLast) {
  struct Row {
    uint8_t count, index;
    bool next;
    uint8_t want;
    bool lastAfter;
  };
  const Row rows[] = {
      {3, 2, true, 0, false},   // three takes: next from the last returns to the first
      {3, 0, true, 1, false},
      {3, 1, true, 2, true},
      {3, 0, false, 0, false},  // previous never goes below 0
      {3, 2, false, 1, false},
      {1, 0, true, 0, true},
  };
  for (const Row& r : rows) {
    ListOf(r.count, r.index);
    r.next ? SelectNextTake() : SelectPreviousTake();
    EXPECT_EQ(r.want, gTakeList.index) << int(r.count) << " takes from " << int(r.index);
    EXPECT_EQ(r.lastAfter, IsLastTake());
  }
}

// Each take of a cycle pass goes onto a new track the engine mixes at once; the take before
// it is muted (and so left out of the mix) unless the window keeps the takes.
TEST_F(RecordTakes, TheNewestTakeIsMixedAndTheOneBeforeIsMuted) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 100}})}, {});
  ASSERT_EQ(noErr, PushSongContext());
  SelectSong(song);
  const uint8_t source = gCurrentTrack[kTrackNumber];
  StartTakeList(song);
  std::vector<uint8_t> note(kLongEventSize, 0);
  note[kEventTime + 3] = 10;
  note[kEventStatus] = 0x90;
  note[kEventData1] = 62;
  note[kEventData2] = 90;
  note[kEventKindMarker] = kLongMarker;
  note[kEventDuration + 1] = 60;
  auto audible = [&](int32_t take) {
    int32_t index = 0;
    SelectSong(song);
    return FindTrackWithNumber(gTakeList.tracks[take], &index) &&
           (GetTrackEntryAt(index)[kTrackFlags] & kTrackFlagAudible) != 0;
  };
  ASSERT_EQ(noErr, AddTake(source, note));
  EXPECT_TRUE(audible(0)) << "the first take is mixed silent";
  ASSERT_EQ(noErr, AddTake(source, note));
  EXPECT_FALSE(audible(0)) << "the earlier take still plays";
  EXPECT_TRUE(audible(1)) << "the newest take is mixed silent";
  PopSongContext();
}

// A take muted from the take window while its song plays ends the note it holds at the next
// tick, not at the note's own end.
TEST_F(RecordTakes, ATakeMutedWhileItPlaysEndsTheNoteItHolds) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 100}})}, {});
  ASSERT_EQ(noErr, PushSongContext());
  SelectSong(song);
  const uint8_t source = gCurrentTrack[kTrackNumber];
  StartTakeList(song);
  std::vector<uint8_t> note(kLongEventSize, 0);
  note[kEventTime + 3] = 10;
  note[kEventStatus] = 0x90;
  note[kEventData1] = 62;
  note[kEventData2] = 90;
  note[kEventKindMarker] = kLongMarker;
  note[kEventDuration] = 0x07;  // 2000 ticks
  note[kEventDuration + 1] = 0xD0;
  ASSERT_EQ(noErr, AddTake(source, note));
  int32_t take = 0;
  SelectSong(song);
  ASSERT_TRUE(FindTrackWithNumber(gTakeList.tracks[0], &take));
  WriteU32BE(GetTrackEntryAt(take) + kTrackDriverProc, kRecorderProc);  // heard by the case
  PopSongContext();
  auto sent = [](bool on) {
    size_t n = 0;
    for (const SentMessage& m : gSent) {
      bool off = (m.status & 0xF0) == 0x80 || ((m.status & 0xF0) == 0x90 && m.data2 == 0);
      if (m.data1 == 62 && (on ? (m.status & 0xF0) == 0x90 && m.data2 > 0 : off)) ++n;
    }
    return n;
  };
  Play(song, 20);
  ASSERT_EQ(1u, sent(true)) << "the take's note did not start";
  gTakeList.index = 0;
  MuteTake();
  RunTicks(25);
  EXPECT_EQ(1u, sent(false)) << "the muted take's note sounds on";
}

TEST_F(RecordTakes, TheWindowHandlesItsCommandsAndHandsBackTheRest) {
  ListOf(0, 0);
  EXPECT_EQ(noErr, TakeWindowCommand(kTakeCommandAutoSelect));
  EXPECT_TRUE(gTakeWindowOptions & kTakeOptionAutoSelect);
  EXPECT_EQ(noErr, TakeWindowCommand(kTakeCommandAutoSelect));
  EXPECT_FALSE(gTakeWindowOptions & kTakeOptionAutoSelect);
  for (int32_t command : {0, 3, 4, 5, 7, int32_t(FourCC("clos"))}) EXPECT_EQ(kTakeCommandNotHandled, TakeWindowCommand(command));
  // Without takes the mute and delete commands change nothing.
  EXPECT_EQ(noErr, TakeWindowCommand(kTakeCommandToggleMute));
  EXPECT_EQ(noErr, TakeWindowCommand(kTakeCommandDelete));
  EXPECT_EQ(0, gTakeList.count);
}

}  // namespace

namespace {

// A second Stop finds the transport stopped: nothing more goes out and the idle clock stays.
TEST_F(TransportTest, StopWhileStoppedOnlyShowsTheStateAgain) {
  TestTrack track;
  track.events = {{1, 0x92, 60, 100, 4000}};
  gTransportSong = MakeSong({track}, {});
  ::Play(1);
  RunTicks(20);
  StopTransport(false);
  EXPECT_FALSE(gTransportRunning);
  bool idleClock = !IsClockTimerOff();
  gSent.clear();
  StopTransport(false);
  EXPECT_TRUE(gSent.empty()) << "a second stop sent " << gSent.size() << " messages";
  EXPECT_EQ(idleClock, !IsClockTimerOff());
}

}  // namespace

namespace {

// Stop ends a record pass in its order: the movie's rate goes to 0 before it is stopped, the
// instruments' plug-ins are reset and the mixer's record control cleared, and the song that
// was recorded is the current one afterwards, whichever song was current before.
TEST_F(TransportTest, StopEndsARecordPassWithTheRecordedSongCurrent) {
  static std::vector<std::string> calls;
  calls.clear();
  gMovieSyncHooks.hasMovie = [] { return true; };
  gMovieSyncHooks.setMovieRate = [](int32_t rate) { calls.push_back("rate " + std::to_string(rate)); };
  gMovieSyncHooks.stopMovie = [] { calls.push_back("stop movie"); };
  gTransportPluginHooks.resetInstrumentRacks = [] { calls.push_back("reset racks"); };
  gTransportStopHooks.clearMixerRecordControl = [] { calls.push_back("record control"); };
  Handle other = MakeSong({Track({{1, 0x90, 62, 100, 100}})}, {});
  Handle recorded = MakeSong({Track({{1, 0x90, 60, 100, 100}})}, {});
  gTransportSong = recorded;
  SetLocatePoint(1);
  RecordCommand();
  ASSERT_TRUE(IsRecordPassRunning());
  RunTicks(20);
  SelectSong(other);
  StopTransport(false);
  EXPECT_FALSE(IsRecordPassRunning());
  EXPECT_EQ(recorded.id, gCurrentSongHandle.id);
  const std::vector<std::string> want{"rate 0", "stop movie", "reset racks", "record control"};
  EXPECT_EQ(want, calls);
  gMovieSyncHooks = MovieSyncHooks{};
  gTransportPluginHooks.resetInstrumentRacks = nullptr;
  gTransportStopHooks = TransportStopHooks{};
}

}  // namespace
