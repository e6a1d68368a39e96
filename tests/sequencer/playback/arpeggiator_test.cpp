// The arpeggiator played from a JACK MIDI input: the chord held on the input becomes the
// pattern's notes on the track's output, on the clock's beat, while stopped and while the song
// plays. Skipped when no JACK server runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/coremidi/midi_drivers.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_engine.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/realtime_processor_chain.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/processor_chain_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/prefs/startup_settings.h"
#include "tests/platform/coremidi/jack_test_support.h"
#include "tests/platform/coremidi/midi_test_support.h"
#include "tests/sequencer/playback/jack_capture.h"
#include "tests/sequencer/playback/jack_live_input.h"
#include "tests/sequencer/playback/jack_player.h"

namespace {

constexpr double kTickNanos = 500000.0 * 1000 / 480;  // 120 bpm at 480 ticks a quarter
constexpr double kStepBoundNanos = 2e6;               // how far a step may be off the clock

// The idle clock's procedure with a probe: how long each fire waited for a processor past the
// moment it could run (its deadline, or the end of the fire before when that ran past it). A
// timer thread kept off the processors (real-time throttling, other real-time threads, a busy
// host) sends late by the part of the wait that the lead does not cover; such a pass
// says nothing of the program. With the arpeggiator on the idle clock never sleeps, so the
// probe standing in for the idle procedure changes nothing else.
std::atomic<uint64_t> gWorstFireWaitNanos{0};
uint64_t gLastFireEndNanos = 0;  // the timer thread's own

void ProbedClockTimerIdleProc(TMTaskPtr task) {
  uint64_t start = HostTimeNanos();
  uint64_t could = std::max<uint64_t>(task->tmWakeUp, gLastFireEndNanos);
  uint64_t wait = start > could ? start - could : 0;
  if (wait > gWorstFireWaitNanos.load(std::memory_order_relaxed)) gWorstFireWaitNanos.store(wait);
  ClockTimerIdleProc(task);
  gLastFireEndNanos = HostTimeNanos();
}

struct ArpCase {
  const char* name;
  uint8_t mode, swing;
  std::vector<uint8_t> keys;       // the keys in a row, repeating
  std::vector<uint32_t> gapTicks;  // the distances between steps, repeating
};

class Arpeggiator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!capture.Open("arpcap-")) GTEST_SKIP() << "no JACK server runs (tools/services start starts one)";
    ASSERT_TRUE(player.Open("arpplay-"));
    std::string problem;
    port = StartSequencerWithPlayer(capture, player, &problem);
    ASSERT_GE(port, 0) << problem;
    InstallProcessorChainHooks();
    // One track to the capture port, playing arpeggiator slot 0, with real-time processing on.
    std::vector<std::vector<SmfNote>> tracks{{{0, 1, 30, 90, 240}, {38400, 1, 31, 90, 240}}};
    ASSERT_TRUE(OpenSmfAsSong(MakeSmf(480, {{0, 500000}}, tracks), port));
    gCurrentTrack[kTrackArpeggiatorSlot] = 0;
    gRealtimeProcessorSettings |= 1;
    ResetNodeList();
    uint8_t* slot = gArpSlots[0];
    std::fill(slot, slot + kArpSlotBytes, 0);
    WriteU32BE(slot + kArpPatternCount, 1);
  }
  void TearDown() override {
    gArpeggiatorSwitch = 0;
    RemoveClockTimer();
    StopSequencerMidi();
    SetMidiInput(0, 0);
    gRealtimeProcessorSettings = 0;
    UpdateChainFlags(0, 0);
    ResetChainStates();
    DisposeInstrumentTable();
    gTransportSong = Handle();
    player.Close();
    capture.Close();
  }
  // Eighth-note steps (240 ticks), steps plain notes of the held keys.
  void UsePattern(const ArpCase& c) {
    uint8_t* pattern = ArpPattern(gArpSlots[0], 0);
    std::fill(pattern, pattern + kArpPatternBytes, 0);
    WriteU16BE(pattern + kArpStepLength, 240);
    pattern[kArpStepCount] = 8;
    pattern[kArpMode] = c.mode;
    pattern[kArpSwing] = c.swing;
    pattern[kArpVelocityMode] = 2;
  }
  void HoldChord() {
    for (uint8_t key : {60, 64, 67}) ASSERT_TRUE(WaitUntil(2, [&] { return player.Send(0x90, key, 100); }));
  }
  void ReleaseChord() {
    for (uint8_t key : {60, 64, 67}) ASSERT_TRUE(WaitUntil(2, [&] { return player.Send(0x80, key, 0); }));
  }
  // The note-ons of the arpeggiator (the track's notes are keys 30 and 31) from index from on.
  std::vector<CapturedMidi> ArpNotes(size_t from) const {
    std::vector<CapturedMidi> ons;
    for (const CapturedMidi& m : capture.Events(from))
      if (m.size == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0 && m.bytes[1] >= 60) ons.push_back(m);
    return ons;
  }
  // Where the steady pattern begins: after the note that key 67, the last one held, played at
  // once (a new key plays off the beat). Under load the keys can arrive cycles apart, so the
  // pattern may have stepped over the first keys alone before that.
  static size_t SteadyStart(const std::vector<CapturedMidi>& ons) {
    for (size_t i = 0; i < ons.size(); ++i)
      if (ons[i].bytes[1] == 67) return i + 1;
    return ons.size() + 1000;
  }
  // Holds the chord until n steady notes came, and checks their keys and judges their gaps.
  // Answers false when the server was disturbed, so that the gaps could not be judged.
  bool Judge(const ArpCase& c, size_t steady) {
    int32_t stalls = capture.Stalls();
    capture.MarkClock();
    gWorstFireWaitNanos.store(0);
    const uint64_t lateSends = JackMidiLateCount();
    size_t from = capture.Count();
    HoldChord();
    bool came = WaitUntil(10, [&] {
      std::vector<CapturedMidi> ons = ArpNotes(from);
      return ons.size() >= SteadyStart(ons) + steady;
    });
    ReleaseChord();
    WaitUntil(0.3, [] { return false; });  // the notes of the release pass
    std::vector<CapturedMidi> ons = ArpNotes(from);
    const double fireWait = double(gWorstFireWaitNanos.load());
    // A send comes in time for its frame when its fire waited no longer than the lead's margin
    // over a period, and goes out less than the rest of the wait late otherwise: only a wait
    // longer than the margin and the bound can put a step off the clock, and then the driver
    // counts the send as late. A pass is left unjudged only when both were seen: late sends
    // without a kept fire are the program's.
    const bool fireLate = fireWait > double(kMidiSendLeadMarginNanos) + kStepBoundNanos &&
                          JackMidiLateCount() != lateSends;
    bool disturbed = capture.Stalls() != stalls ||
                     capture.ClockWanderMicros() > jack_test::ClockWander::kDisturbedMicros || fireLate;
    // An overrun may lose or delay a step, and with it the order of the keys: a disturbed pass
    // is not judged at all.
    if (disturbed) {
      std::printf("%s: the machine was disturbed (clock wander %.0f us, a clock fire kept waiting %.0f us, "
                  "%d late sends); the pass is not judged\n",
                  c.name, capture.ClockWanderMicros(), fireWait / 1e3, int(JackMidiLateCount() - lateSends));
      return false;
    }
    EXPECT_TRUE(came) << c.name << ": " << ons.size() << " notes";
    if (!came) return true;
    const size_t first = SteadyStart(ons), n = first + steady;
    std::vector<uint8_t> row(c.keys);
    row.insert(row.end(), c.keys.begin(), c.keys.end());
    const uint8_t seen[2] = {ons[first].bytes[1], ons[first + 1].bytes[1]};
    auto at = std::search(row.begin(), row.end(), seen, seen + 2);
    EXPECT_NE(row.end(), at) << c.name << ": unexpected keys " << int(seen[0]) << " " << int(seen[1]);
    if (at == row.end()) return true;
    size_t offset = size_t(at - row.begin());
    for (size_t i = first; i < n; ++i)
      EXPECT_EQ(c.keys[(offset + i - first) % c.keys.size()], ons[i].bytes[1]) << c.name << " note " << i;
    // The gaps repeat from a phase the first gap shows (the long or the short half of a pair).
    double worst = 1e18;
    for (size_t phase = 0; phase < c.gapTicks.size(); ++phase) {
      double phaseWorst = 0;
      for (size_t i = first; i + 1 < n; ++i) {
        double gap = double(ons[i + 1].hostNanos) - double(ons[i].hostNanos);
        double want = c.gapTicks[(phase + i - first) % c.gapTicks.size()] * kTickNanos;
        phaseWorst = std::max(phaseWorst, std::fabs(gap - want));
      }
      worst = std::min(worst, phaseWorst);
    }
    EXPECT_LE(worst, kStepBoundNanos) << c.name << ": the steps are off the clock by up to " << worst / 1e3 << " us";
    std::printf("%s: worst step error %.0f us (a clock fire waited up to %.0f us, %d late sends)\n", c.name,
                worst / 1e3, fireWait / 1e3, int(JackMidiLateCount() - lateSends));
    return true;
  }
  JackCapture capture;
  JackPlayer player;
  int32_t port = -1;
};

const ArpCase kCases[] = {
    {"up", 0, 0, {60, 64, 67}, {240}},
    {"down", 3, 0, {67, 64, 60}, {240}},
    {"up and down", 2, 0, {60, 64, 67, 64}, {240}},
};

TEST_F(Arpeggiator, AHeldChordPlaysThePatternOnTheIdleClock) {
  gArpeggiatorSwitch = 1;
  ASSERT_TRUE(IsArpeggiatorServiceActive());
  SetTempoFromTable(1200);  // the idle clock fires once a tick at 120 bpm
  ASSERT_EQ(noErr, InstallClockTimer(ProbedClockTimerIdleProc, 0));
  int32_t unjudged = 0;
  for (const ArpCase& c : kCases) {
    UsePattern(c);
    bool judged = false;
    for (int attempt = 0; attempt < 3 && !judged; ++attempt) {
      judged = Judge(c, 7);
      ASSERT_TRUE(WaitUntil(2, [&] { return player.Idle(); }));
    }
    unjudged += !judged;
  }
  // Keys were checked on every pass; a machine too busy on every pass of a case leaves its
  // timing unjudged.
  if (unjudged) GTEST_SKIP() << unjudged << " patterns saw a disturbed JACK server or clock thread on every pass";
}

// While the song plays the tick scheduler runs the slot: swing 75 % makes pairs of 360 and
// 120 ticks; a stop ends the arpeggio's notes.
TEST_F(Arpeggiator, SwungStepsWhileTheSongPlays) {
  gArpeggiatorSwitch = 1;
  ArpCase swung{"swing 75", 0, 75, {60, 64, 67}, {360, 120}};
  UsePattern(swung);
  size_t start = capture.Count();
  Play(1);
  ASSERT_TRUE(WaitUntil(3, [&] {
    for (const CapturedMidi& m : capture.Events(start))
      if (m.size == 3 && m.bytes[1] == 30) return true;
    return false;
  })) << "the song did not start";
  bool judged = false;
  for (int attempt = 0; attempt < 3 && !judged; ++attempt) judged = Judge(swung, 6);
  StopTransport(false);
  WaitForPassEnd(1);
  if (!judged) GTEST_SKIP() << "every pass saw a disturbed JACK server";
}

}  // namespace
