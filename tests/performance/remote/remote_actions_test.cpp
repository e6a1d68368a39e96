// The remote control's actions on the main thread: transport requests, the track switches with
// and without the absolute choice, selecting and stepping tracks, and the learned assignment.
#include <gtest/gtest.h>

#include "base/arithmetic.h"
#include "editing/transforms/event_dialog_fields.h"
#include "editors/key_command_hooks.h"
#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_files.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_matching.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_programs.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "sequencer/clock/transport_clock.h"
#include "song/model/utility_track_access.h"
#include "tests/editors/pane_fixture.h"
#include "tests/performance/remote/remote_fixture.h"

namespace remote_test {
namespace {

using editors_test::Note;
using editors_test::NoteRecords;

class RemoteActions : public editors_test::PaneDrawingTest {
 protected:
  void SetUp() override {
    PaneDrawingTest::SetUp();
    for (uint8_t n : {0, 1, 2, 47}) AddTrack(n, NoteRecords({Note{10, uint8_t(60 + n % 12), 100}}));
    KeepTransportRequestBits(0);
    gRemoteShift = 0;
  }
  void TearDown() override {
    DisposeRemoteLists();
    KeepTransportRequestBits(0);
    PaneDrawingTest::TearDown();
  }
  // Record 0 of the global list with the action and flags; the action's message with value.
  void Run(uint16_t action, uint8_t value, uint8_t flags = 0, uint8_t track = 0, int32_t scaled = 0) {
    std::vector<uint8_t> r = MakeRecord({0xB0, 1, 0xFF, flags, action});
    ASSERT_EQ(0, ReplaceRemoteList(kRemoteGlobalList, r.data(), 1));
    RunRemoteAction(RingMessage{1, kRemoteActionStatus, uint8_t(action), value, track,
                                MakeRemoteRecordRef(kRemoteGlobalList, 0), uint32_t(scaled)});
  }
  static uint8_t* Track(uint8_t n) {
    SelectTrackNumber(n);
    return gCurrentTrack;
  }
  static bool Muted(uint8_t n) { return Track(n)[kTrackFlags] & kTrackFlagMute; }
  static uint8_t CurrentNumber() { return gCurrentTrack[kTrackNumber]; }
};

TEST_F(RemoteActions, TransportRequests) {
  Run(0, 127);
  EXPECT_TRUE(GetTransportRequestByte() & kRequestRunning);
  Run(1, 127);
  EXPECT_TRUE(GetTransportRequestByte() & kRequestStop);
  KeepTransportRequestBits(0);
  Run(2, 127);  // the toggle plays while stopped
  EXPECT_TRUE(GetTransportRequestByte() & kRequestRunning);
  Run(2, 127);  // and stops while running
  EXPECT_TRUE(GetTransportRequestByte() & kRequestStop);
}

// Loop Song switches the song loop on and, pressed again, off: a later play with the cycle
// armed loops only while it is on. The transport requests it finds are dropped, the other
// flags stay.
TEST_F(RemoteActions, LoopSongSwitchesTheSongLoopOnAndOff) {
  SetTransportFlagBits(kTransportCycleArmed);
  gTransportClock.flags.store(0x00AB0000u | kClockFlagVarispeed);
  Run(3, 127);
  EXPECT_EQ(kClockFlagLoopSong | kClockFlagVarispeed, gTransportClock.flags.load());
  UpdateCycleMode();
  EXPECT_EQ(1, gCycleMode) << "the armed cycle loops";
  Run(3, 127);
  EXPECT_EQ(kClockFlagVarispeed, gTransportClock.flags.load()) << "nothing keeps the song looping";
  UpdateCycleMode();
  EXPECT_EQ(0, gCycleMode) << "a later play with the cycle armed does not loop";
  ClearTransportFlagBits(kTransportCycleArmed);
  gTransportClock.flags.store(0);
}

// A change of the lists that finds them busy for the whole wait changes nothing and answers
// that they were busy, neither a lack of memory nor a bare 1.
TEST_F(RemoteActions, BusyListsAreToldAsBusy) {
  std::vector<uint8_t> r = MakeRecord({0xB0, 7, 0xFF, 0, 2});
  ASSERT_EQ(noErr, ReplaceRemoteList(kRemoteGlobalList, r.data(), 1));
  ASSERT_TRUE(LockRemoteLists(kRemoteLockRaise));  // the MIDI side holds them
  EXPECT_EQ(kRemoteListsBusyErr, AddRemoteAssignment(0xB0080000u, 2, 0, kRemoteGlobalList));
  EXPECT_EQ(kRemoteListsBusyErr, ReplaceRemoteList(kRemoteGlobalList, nullptr, 0));
  EXPECT_EQ(kRemoteListsBusyErr, WriteRemoteListLocked(kRemoteGlobalList));
  LockRemoteLists(kRemoteLockRelease);
  EXPECT_EQ(1, CountRemoteRecords(kRemoteGlobalList));
}

TEST_F(RemoteActions, MuteTogglesOrFollowsTheAbsoluteChoice) {
  struct Step {
    uint8_t value;
    uint8_t flags;
    bool muted;
  } steps[] = {
      {0, 0, true},                  // without the choice every message toggles
      {0, 0, false},
      {64, kRemoteAbsolute, false},  // 64 does nothing
      {65, kRemoteAbsolute, true},   // 65 and more switch on
      {127, kRemoteAbsolute, true},  // on stays on
      {63, kRemoteAbsolute, false},  // 63 and less switch off
      {0, kRemoteAbsolute, false},
  };
  Track(1);
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.value));
    Run(34, s.value, s.flags);
    EXPECT_EQ(Muted(1), s.muted);
  }
  EXPECT_FALSE(Muted(0));
  EXPECT_FALSE(Muted(2));
}

TEST_F(RemoteActions, ATrackActionSwitchesItsOwnTrackAndLeavesTheCurrentOne) {
  Track(0);
  Run(30, 127, 0, 2);
  EXPECT_EQ(CurrentNumber(), 0);
  EXPECT_TRUE(Muted(2));
  EXPECT_FALSE(Muted(0));
}

TEST_F(RemoteActions, SelectingAndSteppingTracksWraps) {
  Track(0);
  Run(33, 0, 0, 0, 2);
  EXPECT_EQ(CurrentNumber(), 2);
  Track(47);
  Run(42, 65, 0, 0, 1);  // past 47 comes 0
  EXPECT_EQ(CurrentNumber(), 0);
  Run(42, 63, 0, 0, -1);  // below 0 comes 47
  EXPECT_EQ(CurrentNumber(), 47);
}

uint32_t gLocated = 0;

// Locate by value: 4 apart moves four beats, 5 apart a share of the song (from the song
// position each time); an output low bound of 127 forgets the stored value.
TEST_F(RemoteActions, LocateMovesBeatsOrAShareOfTheSong) {
  auto saved = gKeyCommandHooks.locateToPosition;
  gKeyCommandHooks.locateToPosition = [](uint32_t tick) { gLocated = tick; };
  WriteU32BE(gCurrentSong + kSongEndTick, 100000);
  const LocatePoint savedLocate = gLocatePoint;
  gLocatePoint.tick = 5000;  // where the stopped song stands
  gTransportClock.songTick.store(70000);  // the stopped clock's free count, not the song's place
  gRemoteLastPosition = kNoRemotePosition;
  gLocated = 0;
  Run(62, 0, 0, 0, 10);  // the first value is only stored
  EXPECT_EQ(gLocated, 0u);
  Run(62, 0, 0, 0, 14);
  EXPECT_EQ(gLocated, 5000u + 4u * uint32_t(GetEventMeter(5000).ticksPerBeat));
  Run(62, 0, 0, 0, 19);
  EXPECT_EQ(gLocated, 5000u + uint32_t(MulDivRound(100000 - 1, 5, 127)));
  Run(62, 0, 0, 0, 0);  // far below: held to the song's first tick
  EXPECT_EQ(gLocated, 1u);
  gKeyCommandHooks.locateToPosition = saved;
  gTransportClock.songTick.store(0);
  gLocatePoint = savedLocate;
}

// The display's position is where the stopped song stands, however far the clock's free count
// has run since the program started.
TEST_F(RemoteActions, TheDisplaysPositionIsWhereTheStoppedSongStands) {
  const LocatePoint savedLocate = gLocatePoint;
  const uint32_t beat = uint32_t(GetEventMeter(1).ticksPerBeat);
  for (uint32_t clockTick : {0u, 5u * beat + 7u, 90000u}) {
    gTransportClock.songTick.store(clockTick);
    gLocatePoint.tick = 1;
    EXPECT_EQ(BuildRemoteDisplayText(16, 8).substr(12, 4), "1:01") << "clock at " << clockTick;
    gLocatePoint.tick = 1 + beat;
    EXPECT_EQ(BuildRemoteDisplayText(16, 8).substr(12, 4), "1:02") << "clock at " << clockTick;
  }
  gTransportClock.songTick.store(0);
  gLocatePoint = savedLocate;
}

TEST_F(RemoteActions, TheLearnedMessageBecomesANewRecord) {
  ArmRemoteLearn(0x80 | 76, 0, 1, kRemoteLiveList, 5);
  gRemoteLearn.armed = 0;  // as the MIDI side leaves it after the capture
  gRemoteLearn.status = 0xB2;
  gRemoteLearn.data1 = 33;
  RunRemoteAction(RingMessage{1, kRemoteActionStatus, kRemoteLearnAction, 0, 0, 0, 0});
  ASSERT_EQ(CountRemoteRecords(kRemoteLiveList), 1);
  const uint8_t* r = GetRemoteRecord(kRemoteLiveList, 0);
  EXPECT_EQ(r[kRemoteStatus], 0xB2);
  EXPECT_EQ(r[kRemoteData1], 33);
  EXPECT_EQ(r[kRemoteData2], 0xFF);
  EXPECT_EQ(GetRemoteAction(r), 76);
  EXPECT_EQ(ReadU32BE(r + kRemoteParameter), 5u);
  EXPECT_TRUE(r[kRemoteFlags] & kRemoteToggle);
  EXPECT_EQ(ReadI32BE(r + kRemoteInHigh), 127);
  EXPECT_EQ(ReadI32BE(r + kRemoteOutHigh), 1);
  EXPECT_EQ(gRemoteLearn.status, 0);
  // A second notification without a capture adds nothing.
  RunRemoteAction(RingMessage{1, kRemoteActionStatus, kRemoteLearnAction, 0, 0, 0, 0});
  EXPECT_EQ(CountRemoteRecords(kRemoteLiveList), 1);
}

}  // namespace
}  // namespace remote_test

namespace remote_test {
namespace {

// A plug-in of four programs that keeps the one it was given.
struct ProgramsProbe {
  AEffect effect{};
  int32_t program = 0;
  static intptr_t Dispatch(AEffect* e, int32_t opcode, int32_t, intptr_t value, void*, float) {
    auto* probe = reinterpret_cast<ProgramsProbe*>(e);
    if (opcode == kEffSetProgram) probe->program = int32_t(value);
    return opcode == kEffGetProgram ? probe->program : 0;
  }
};

// A program change the plug-in host took itself (the plug-in's MIDI filter gives program
// changes to the host) selects the plug-in's program on the main thread; a program the plug-in
// lacks, or a plug-in that is gone, changes nothing.
TEST(RemoteHostPrograms, TheHostsProgramChangeSelectsThePluginsProgram) {
  ProgramsProbe probe;
  probe.effect.dispatcher = &ProgramsProbe::Dispatch;
  probe.effect.numPrograms = 4;
  PluginInstance* p = NewPluginInstanceRecord();
  ASSERT_NE(p, nullptr);
  p->effect = &probe.effect;
  p->programCount = 4;
  struct Case {
    uint32_t plugin, program;
    int32_t now;
  } cases[] = {{p->id, 3, 3}, {p->id, 1, 1}, {p->id, 4, 1}, {p->id, 1u << 7 | 2, 1}, {p->id + 1000, 2, 1}, {p->id, 0, 0}};
  for (const Case& c : cases) {
    RunRemoteAction(RingMessage{1, kRemoteActionStatus, kHostProgramAction, 0, 0, c.plugin, c.program});
    EXPECT_EQ(c.now, GetCurrentProgram(p)) << "program " << c.program;
  }
  p->effect = nullptr;
  FreePluginInstanceRecord(p);
}

// An instance that closes is forgotten by every record of the three lists that names it, and
// only by those.
TEST(RemoteHostPrograms, AClosingInstanceIsForgottenByTheRecordsThatNameIt) {
  InstallRemoteActions();
  ASSERT_NE(gPluginHostHooks.forgetPluginInstance, nullptr) << "the host's hook is not installed";
  const uint32_t named[3][2] = {{77, 78}, {78, 77}, {0, 77}};
  for (int32_t list = 0; list < kRemoteListCount; ++list) {
    std::vector<uint8_t> records = MakeRecords({{0xB0, 1, 0xFF, 0, 23}, {0xB0, 2, 0xFF, 0, 23}});
    ASSERT_EQ(0, ReplaceRemoteList(list, records.data(), 2));
    for (int32_t i = 0; i < 2; ++i) WriteU32BE(GetRemoteRecord(list, i) + kRemoteInstance, named[list][i]);
  }
  gPluginHostHooks.forgetPluginInstance(77);
  for (int32_t list = 0; list < kRemoteListCount; ++list)
    for (int32_t i = 0; i < 2; ++i)
      EXPECT_EQ(named[list][i] == 77 ? 0u : named[list][i], ReadU32BE(GetRemoteRecord(list, i) + kRemoteInstance))
          << "list " << list << " record " << i;
  DisposeRemoteLists();
}

TEST(RemoteJog, StepsGrowWithTheDistanceFromTheMiddle) {
  struct Case {
    int32_t r, ticks;
  } cases[] = {{0, 0},   {3, 0},     {-3, 0},     {4, 4},      {-4, -4},     {32, 240},
               {61, 872}, {62, 1920}, {63, 3840}, {-62, -1920}, {-64, -3840}};
  for (const Case& c : cases) EXPECT_EQ(RemoteJogStep(c.r, 1920), c.ticks) << c.r;
}

}  // namespace
}  // namespace remote_test
