// Following an external reference below the wire: real time as {seconds, fraction} converts
// to subframes and back at every frame rate; stored packets feed the receivers only with the
// bytes their length holds; a reference moving forward sets the debt, one jumping back twice
// stops the pass unless the song loops; a large correction never wraps the debt; fast forward
// plays at tempo 400 and rate 2 while held and goes back after; the counter's tempo menu keeps
// its choices; the engine's varispeed follows the rate and its options; another sync source
// forgets the received time code; the wind repeats faster down to no delay; the play end of a
// looping song is taken into its length; the counter's stop ends varispeed and, on the
// internal audio clock, continues the MIDI clock input keeping its received position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/events/host_input.h"
#include "sequencer/clock/time_code_values.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/counter_wind.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/sync_callbacks.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/time_code_follow.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/varispeed.h"
#include "song/conductor/song_start_offset.h"
#include "song/conductor/tempo_tables.h"

namespace {

class SyncFollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMtcReceiver();
    gSongStartOffset = 0;
    gTransportClock.syncStarted = 1;
    gTransportClock.tickDebt = 0;
    gTransportClock.flags.store(0);
    KeepTransportRequestBits(0);
  }
  void TearDown() override {
    gTransportClock.syncStarted = 0;
    gTransportClock.tickDebt = 0;
    gTransportClock.runBits = 0;
    gTransportClock.flags.store(0);
    gTransportClock.varispeedRate = kNormalPlaybackRate;
    gAudioClockMode = 0;
    gRealTimePosition = 0;
    SetSyncSource(kSyncSourceInternal);
    SetSmpteFrameRate(3);
    ResetMtcReceiver();
    KeepTransportRequestBits(0);
    gTransportClock.installedProc.store(nullptr);
  }
};

// Half a second reads as half a second (1/2^32 units both ways), at every frame rate.
TEST_F(SyncFollowTest, RealTimeRoundTripsThroughSubframesAtEveryRate) {
  const struct { uint8_t rate; double perSecond; } rates[] = {{0, 1920}, {1, 2000}, {2, 2397.6}, {3, 2400}};
  for (auto r : rates) {
    SetSmpteFrameRate(r.rate);
    TimeValue half{70, 0x80000000u};
    EXPECT_EQ(std::llround(70.5 * r.perSecond), TimeToSubframes(half)) << "rate " << int(r.rate);
    for (int64_t s : {int64_t(0), int64_t(1), int64_t(79), int64_t(123457), int64_t(8640000)}) {
      TimeValue t;
      SubframesToTime(s, &t);
      EXPECT_EQ(s, TimeToSubframes(t)) << "rate " << int(r.rate) << ", " << s << " subframes";
    }
    TimeValue later{10, 0}, earlier{9, 0};
    EXPECT_EQ(0, SubframesSince(earlier, later)) << "a time before its base";
    EXPECT_EQ(std::llround(r.perSecond), SubframesSince(later, earlier));
  }
}

// 01:10:00:00 at 29.97 drop-frame: ten minutes drop 18 frames, the hour 108.
TEST_F(SyncFollowTest, DropFrameTimeCodeLeavesOutTheDroppedFrames) {
  SetSmpteFrameRate(2);
  TimeCodeRecord tc;
  tc.hours = 1;
  tc.minutes = 10;
  const uint32_t expectedFrames = 107892 + 17982;  // one hour and ten minutes of drop-frame
  EXPECT_EQ(expectedFrames * 80, TimecodeToSubframesWithBase(tc, 0));
}

TEST_F(SyncFollowTest, StoredPacketsFeedOnlyTheBytesTheirLengthHolds) {
  MidiMessage packet;
  packet.bytes[0] = 0xF1;
  packet.bytes[1] = 0x05;
  const struct { uint8_t length; int32_t taken; } cases[] = {{0, 0}, {3, 0}, {6, 0}, {7, 1}, {8, 2}, {255, 2}};
  for (auto c : cases) {
    ResetMtcReceiver();
    packet.length = c.length;
    EXPECT_EQ(c.taken, ParseMtcPacket(packet)) << "length " << int(c.length);
  }
  // A clock byte is followed, a note-on is not part of the clock.
  ResetMidiClockInput();
  packet.bytes[0] = 0xF8;
  packet.bytes[1] = 0x90;
  packet.length = 8;
  EXPECT_EQ(1, ParseMidiClockPacket(packet));
  packet.length = 2;
  EXPECT_EQ(0, ParseMidiClockPacket(packet)) << "a length below the header";
}

// At half a subframe a tick, a reference far ahead is a debt of 32767 ticks, not a wrapped one.
TEST_F(SyncFollowTest, ALargeCorrectionIsClampedNotWrapped) {
  gTransportClock.subframeIncrement = 0x6000;  // 0.375 subframes a tick: k rounds to 0
  gRealTimePosition = 0;
  for (int i = 0; i < kMtcDefaultJumpLimit; ++i) SetSyncDebtFromSubframes(100000);
  EXPECT_EQ(32767, gTransportClock.tickDebt);
  for (int i = 0; i < kMtcDefaultJumpLimit; ++i) SetSyncDebtFromSubframes(-100000);
  EXPECT_EQ(-32767, gTransportClock.tickDebt);
}

TEST_F(SyncFollowTest, AReferenceMovingForwardSetsTheDebtJumpingBackTwiceStops) {
  SetSmpteFrameRate(1);
  gTransportClock.subframeIncrement = 2u << 16;
  gRealTimePosition = uint64_t(20000) << 16;  // 10 s
  FollowExternalTime(TimeValue{10, 0x20000000u}, 125, false);  // 1/8 s ahead: 250 subframes
  EXPECT_EQ(0, gTransportClock.tickDebt) << "a jump is first only remembered";
  SetMtcJumpLimitNow(1);
  FollowExternalTime(TimeValue{10, 0x20000000u}, 125, false);
  EXPECT_EQ(125, gTransportClock.tickDebt) << "250 subframes at two a tick";

  FollowExternalTime(TimeValue{9, 0}, 125, false);
  EXPECT_FALSE(gTransportClock.flags.load() & kClockFlagHalted) << "one jump back is counted only";
  FollowExternalTime(TimeValue{8, 0}, 125, false);
  EXPECT_TRUE(gTransportClock.flags.load() & kClockFlagHalted) << "a second jump back stops the pass";

  gTransportClock.flags.store(kClockFlagLoopSong);
  BeginExternalFollow(1, 0);
  FollowExternalTime(TimeValue{10, 0}, 125, false);
  FollowExternalTime(TimeValue{2, 0}, 125, false);
  FollowExternalTime(TimeValue{1, 0}, 125, false);
  EXPECT_FALSE(gTransportClock.flags.load() & kClockFlagHalted) << "a looping song jumps back";
}

// The fast-forward hold: an idle task looks at the clock while the button is down, then lets
// it go.
uint32_t gHeldPeriod = 0, gHeldRate = 0;
void LookAndRelease() {
  gHeldPeriod = gTransportClock.periodMicroseconds.load();
  gHeldRate = gTransportClock.varispeedRate;
  PostHostMouseEvent(kEventMouseUp, Point{10, 10}, 1, 0);
}

TEST_F(SyncFollowTest, FastForwardPlaysAtTempo400AndRate2WhileHeld) {
  SetClockTempo(1200);
  ApplyTempo(4000);
  const uint32_t fastPeriod = gTransportClock.periodMicroseconds.load();
  SetClockTempo(1200);
  const uint32_t songPeriod = gTransportClock.periodMicroseconds.load();
  ASSERT_NE(fastPeriod, songPeriod);

  ResetHostInputState();
  PostHostMouseEvent(kEventMouseDown, Point{10, 10}, 1, 0);
  PushIdleTask(LookAndRelease);
  FastForwardWhileDown(kCounterButtonForward);
  PopIdleTask();
  EXPECT_EQ(fastPeriod, gHeldPeriod) << "held: tempo 400.0";
  EXPECT_EQ(2 * kNormalPlaybackRate, gHeldRate) << "held: rate 2.0";
  EXPECT_EQ(songPeriod, gTransportClock.periodMicroseconds.load()) << "released: the song's tempo";
  EXPECT_EQ(kNormalPlaybackRate, gTransportClock.varispeedRate);
  ResetHostInputState();
}

TEST_F(SyncFollowTest, TheCounterStopEndsVarispeedAndTimeCodesAudioClock) {
  SetSyncSource(kSyncSourceTimeCode);
  gAudioClockMode = 1;
  gTransportClock.varispeedRate = 2 * kNormalPlaybackRate;
  gTransportClock.flags.fetch_or(kClockFlagVarispeed | kClockFlagStartBlocked);
  CounterButtonAction(kCounterButtonStop);
  EXPECT_EQ(kNormalPlaybackRate, gTransportClock.varispeedRate);
  EXPECT_FALSE(gTransportClock.flags.load() & (kClockFlagVarispeed | kClockFlagStartBlocked));
  EXPECT_EQ(0, gAudioClockMode);
  EXPECT_EQ(0, gClockButtonByte.load()) << "the button byte clears after the action";
}

// A start from the sync input starts the song: the MIDI clock's start or continue and the
// first quarter frame of a run of time code ask the transport for play (the idle pass plays
// it). Clocks alone, further quarter frames of the run, a start while a stop blocks it, one
// while the counter's stop is down, and one while the song already plays ask for nothing.
TEST_F(SyncFollowTest, AStartFromTheSyncInputAsksTheTransportToPlay) {
  enum Feed { kClockByte, kFirstQuarterFrame, kLaterQuarterFrame };
  const struct {
    const char* name;
    Feed feed;
    uint8_t byte;
    bool blocked, stopDown, playing, asks;
    uint8_t then = 0;  // a byte the sender sends next, before the follower took the start up
  } cases[] = {
      {"MIDI start", kClockByte, kMidiStart, false, false, false, true},
      {"MIDI continue", kClockByte, kMidiContinue, false, false, false, true},
      {"MIDI start, then stop", kClockByte, kMidiStart, false, false, false, false, kMidiStop},
      {"MIDI clock", kClockByte, kMidiClock, false, false, false, false},
      {"MIDI start while blocked", kClockByte, kMidiStart, true, false, false, false},
      {"MIDI start while playing", kClockByte, kMidiStart, false, false, true, false},
      {"first quarter frame", kFirstQuarterFrame, 0, false, false, false, true},
      {"later quarter frame", kLaterQuarterFrame, 0, false, false, false, false},
      {"first quarter frame, stop down", kFirstQuarterFrame, 0, false, true, false, false},
      {"first quarter frame while playing", kFirstQuarterFrame, 0, false, false, true, false},
  };
  const uint8_t frame[] = {0xF1, 0x00};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSyncSource(c.feed == kClockByte ? kSyncSourceMidiClock : kSyncSourceTimeCode);
    ResetMidiClockInput();
    ResetMtcReceiver();
    if (c.feed == kLaterQuarterFrame) ReceiveMtcMessage(frame, 2, 0, 0);  // the run began
    KeepTransportRequestBits(0);
    gTransportClock.flags.store(c.blocked ? kClockFlagStartBlocked : 0);
    gTransportClock.runBits = 0;
    gTransportClock.installedProc.store(c.playing ? ClockTimerPlayProc : nullptr);
    gClockButtonByte.store(c.stopDown ? uint8_t(1u << kCounterButtonStop) : 0);
    if (c.feed == kClockByte) {
      ReceiveMidiClockByte(c.byte);
      if (c.then) ReceiveMidiClockByte(c.then);
    } else {
      ReceiveMtcMessage(frame, 2, 0, 0);
    }
    EXPECT_EQ(c.asks, (GetTransportRequestByte() & kRequestRunning) != 0);
    gClockButtonByte.store(0);
  }
  gTransportClock.installedProc.store(nullptr);
  gTransportClock.midiClockGroup = kMidiClockGroup;
  gTransportClock.songPositionPointer = 0;
}

// Time code from a reference that runs, stops and runs again, as the idle pass sees it (the
// tick count in 1/60 s, a look every 5 ticks, a quarter frame at each look while it runs):
// the run's first quarter frame asks for play; after the counter's Stop the frames that go on
// ask for nothing, also after a pause shorter than the drop-out time; once the frames stopped
// for longer, the reference's next start asks again. A Stop pressed while the reference is
// silent holds nothing back.
TEST_F(SyncFollowTest, TimeCodeStartsTheSongOnceARunAndTheCounterStopHoldsTheRun) {
  SetSyncSource(kSyncSourceTimeCode);
  const uint8_t frame[] = {0xF1, 0x00};
  uint32_t now = 1000;
  // Frames for a while (or a pause): whether they asked for play; the follower takes it up.
  auto run = [&](uint32_t ticks, bool frames) {
    bool asked = false;
    for (uint32_t end = now + ticks; now < end; now += 5) {
      if (frames) ReceiveMtcMessage(frame, 2, 0, 0);
      EndTimeCodeRunIfSilent(now, gTimeCodeDropoutTicks);
      asked = asked || (GetTransportRequestByte() & kRequestRunning);
      KeepTransportRequestBits(0);
    }
    return asked;
  };
  auto stop = [&] {
    gTransportClock.installedProc.store(ClockTimerPlayProc);  // the song plays
    CounterButtonAction(kCounterButtonStop);
    gTransportClock.installedProc.store(nullptr);  // the follower stopped it
    gTransportClock.flags.store(0);
    KeepTransportRequestBits(0);
  };
  EXPECT_TRUE(run(20, true)) << "the reference starting";
  EXPECT_FALSE(run(100, true)) << "the reference running on";
  stop();
  EXPECT_FALSE(run(100, true)) << "after the counter's Stop, the reference running on";
  EXPECT_FALSE(run(gTimeCodeDropoutTicks / 2, false));
  EXPECT_FALSE(run(20, true)) << "after a pause shorter than the drop-out time";
  EXPECT_FALSE(run(gTimeCodeDropoutTicks + 20, false));
  EXPECT_TRUE(run(20, true)) << "the reference starting again";
  EXPECT_FALSE(run(gTimeCodeDropoutTicks + 20, false));
  stop();
  EXPECT_FALSE(run(5, false));
  EXPECT_TRUE(run(20, true)) << "the reference starting after a Stop while it was silent";
}

// On the internal audio clock the counter's stop hands the MIDI clock input a continue (the
// next clock the first of a group, the follow bit from the play bit) without asking the
// transport to play or leaving the run bit set, while the received song position stays the
// sender's, not the current one a continue takes. Other sources feed nothing.
TEST_F(SyncFollowTest, TheCounterStopOnTheAudioClockContinuesTheClockInputKeepingItsPosition) {
  const struct { int16_t source; bool fed; } cases[] = {
      {kSyncSourceAudioClock, true}, {kSyncSourceInternal, false}, {kSyncSourceMidiClock, false}};
  for (auto c : cases) {
    SetSyncSource(c.source);
    ResetMidiClockInput();
    gTransportClock.runBits = 0;
    gTransportClock.flags.store(0);
    gTransportClock.playBits = 0x40;
    gTransportClock.firesSinceClock = 9;
    gTransportClock.midiClockGroup = 5;
    gTransportClock.receivedSongPosition = 40;
    gTransportClock.songPositionPointer = 52;
    CounterButtonAction(kCounterButtonStop);
    SCOPED_TRACE("source " + std::to_string(c.source));
    EXPECT_EQ(40, gTransportClock.receivedSongPosition) << "the received position is kept";
    EXPECT_EQ(52, gTransportClock.songPositionPointer);
    EXPECT_EQ(0, gTransportClock.runBits & 1) << "a stop leaves the song not started by a sender";
    EXPECT_FALSE(GetTransportRequestByte() & kRequestRunning) << "a stop never asks for play";
    EXPECT_EQ(c.fed ? 0 : 5, gTransportClock.midiClockGroup);
    EXPECT_EQ(c.fed ? 0x50 : 0x40, gTransportClock.playBits);
    EXPECT_EQ(c.fed ? 0u : 9u, uint32_t(gTransportClock.firesSinceClock));
  }
  gTransportClock.playBits = 0;
  gTransportClock.midiClockGroup = kMidiClockGroup;
  gTransportClock.receivedSongPosition = gTransportClock.songPositionPointer = 0;
}

// Menu 207: the display option is toggled by item 1 and stays across the rate's reset that
// every choice makes; items 3, 4 and 5 choose off, tempo and varispeed.
TEST_F(SyncFollowTest, TheTempoModeMenuKeepsItsChoices) {
  const uint16_t optionsBefore = gCounterOptionWord;
  const uint32_t modeBefore = gCounterTempoMode;
  gCounterOptionWord = 0;
  gTransportClock.varispeedRate = 2 * kNormalPlaybackRate;
  ChooseTempoMode(1);
  EXPECT_TRUE(gCounterOptionWord & kCounterOptionTempoDisplay) << "the display option did not stay on";
  EXPECT_EQ(kNormalPlaybackRate, gTransportClock.varispeedRate) << "a choice resets the rate";
  ChooseTempoMode(1);
  EXPECT_FALSE(gCounterOptionWord & kCounterOptionTempoDisplay);
  const struct { int16_t item; uint32_t mode; } cases[] = {
      {5, kTempoModeVarispeed}, {3, kTempoModeOff}, {4, kTempoModeTempo}, {2, kTempoModeTempo}};
  for (auto c : cases) {
    ChooseTempoMode(c.item);
    EXPECT_EQ(c.mode, gCounterTempoMode) << "item " << c.item;
  }
  gCounterOptionWord = optionsBefore;
  gCounterTempoMode = modeBefore;
}

// The engine's rate is twice the clock's; the plug-in devices hear of varispeed only when the
// engine leaves its normal rate (4) and when it comes back (6).
std::vector<int32_t> gEngineRates, gDeviceMessages;
TEST_F(SyncFollowTest, TheEnginesVarispeedFollowsTheRateAndTheOptions) {
  const TransportAudioHooks audioBefore = gTransportAudioHooks;
  const TransportPluginHooks pluginBefore = gTransportPluginHooks;
  gTransportAudioHooks.setEnginePlayRate = [](int32_t rate) { gEngineRates.push_back(rate); };
  gTransportPluginHooks.passDeviceTransportMessage = [](int32_t kind) { gDeviceMessages.push_back(kind); };
  gEngineVarispeedActive = 0;
  const struct {
    uint32_t rate;
    uint8_t options;
    int32_t engineRate;
    std::vector<int32_t> messages;
  } cases[] = {
      {0x10000, 0, 0x20000, {}},
      {0x18000, 0, 0x30000, {4}},
      {0x18000, kVarispeedSlow, 0xC000, {}},
      {0x10000, kVarispeedDouble, 0x40000, {}},
      {0x10000, kVarispeedFreeze, 0, {}},
      {0x10000, 0, 0x20000, {6}},
  };
  for (const auto& c : cases) {
    gEngineRates.clear();
    gDeviceMessages.clear();
    gTransportClock.varispeedRate = c.rate;
    gVarispeedOptions = c.options;
    UpdateEngineVarispeed();
    EXPECT_EQ(std::vector<int32_t>{c.engineRate}, gEngineRates) << std::hex << c.rate << " " << int(c.options);
    EXPECT_EQ(c.messages, gDeviceMessages) << std::hex << c.rate << " " << int(c.options);
  }
  gVarispeedOptions = 0;
  gEngineVarispeedActive = 0;
  gTransportAudioHooks = audioBefore;
  gTransportPluginHooks = pluginBefore;
}

// A position received while another source was chosen is not where a new pass on time code
// starts.
TEST_F(SyncFollowTest, AnotherSourceForgetsTheReceivedPosition) {
  SetSyncSource(kSyncSourceTimeCode);
  gMtcReceivedPosition.store(5000);
  SetSyncSource(kSyncSourceTimeCode);
  EXPECT_EQ(5000, gMtcReceivedPosition.load()) << "the same source chosen again";
  SetSyncSource(kSyncSourceInternal);
  SetSyncSource(kSyncSourceTimeCode);
  EXPECT_EQ(-1, gMtcReceivedPosition.load());
  EXPECT_FALSE(LocateToReceivedTimeCode()) << "a pass would start at a stale position";
}

TEST_F(SyncFollowTest, TheWindRepeatsFasterDownToNoDelay) {
  int32_t delay = kWindFirstDelay;
  const int32_t expected[] = {25, 20, 15, 10, 5, 0, 0, 0};
  for (int32_t want : expected) EXPECT_EQ(want, delay = NextWindDelay(delay));
}

// ((locate - 1) mod length) + (end - locate) + 1; a song of no length does not loop.
TEST_F(SyncFollowTest, ALoopingSongsPlayEndIsTakenIntoItsLength) {
  const struct { uint32_t tick, locate, length, end; } cases[] = {
      {2000, 1001, 959, 1041}, {2000, 1, 959, 2000}, {2000, 1001, 0, 2000}, {500, 1001, 959, 500}};
  for (auto c : cases)
    EXPECT_EQ(c.end, LoopedPlayEnd(c.tick, c.locate, c.length)) << c.tick << " " << c.locate << " " << c.length;
}

}  // namespace
