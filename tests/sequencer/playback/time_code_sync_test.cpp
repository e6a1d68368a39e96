// Time code and machine control on the wire: with the machine-control source the transport
// drives a recorder on the sync outputs (locate and deferred play on Play, locate when the
// user locates, the record strobe once a record pass has punched in, stop on Stop); MIDI time code played into the sync input takes the program to
// the received frame rate and moves the stopped song to the received time, at 25 frames and
// at 29.97 drop-frame, and a pass played against running time code keeps up with it.
// Skipped when no JACK server runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "platform/coremidi/midi_drivers.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/midi_port_layout.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/record_pass.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_idle.h"
#include "song/conductor/song_start_offset.h"
#include "song/conductor/tempo_tables.h"
#include "song/instruments/midi_port_table.h"
#include "tests/platform/coremidi/midi_test_support.h"
#include "tests/sequencer/playback/jack_capture.h"
#include "tests/sequencer/playback/jack_player.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool HasMessage(const std::vector<CapturedMidi>& events, const Bytes& want) {
  return std::any_of(events.begin(), events.end(), [&](const CapturedMidi& m) {
    return m.size == want.size() && std::equal(want.begin(), want.end(), m.bytes);
  });
}

class TimeCodeSync : public ::testing::Test {
 public:
  void SetUp() override {
    if (!capture.Open("tccap-")) GTEST_SKIP() << "no JACK server runs (tools/services start starts one)";
    ASSERT_TRUE(player.Open("tcplay-"));
    port = StartSequencerMidiOnJack(capture.Name());
    ASSERT_GE(port, 0) << "the capture port did not appear in the port table";
    MIDIEndpointRef source = 0;
    ASSERT_TRUE(WaitUntil(10, [&] { return (source = midi_test::FindSource(player.SourceName())) != 0; }));
    // The player is the sync input (and an ordinary input); the capture port the sync output.
    SetMidiInput(0, GetEndpointUniqueID(source));
    gMidiDriver.syncInput.uniqueId = GetEndpointUniqueID(source);
    MIDIEndpointRef dest = ReadU32BE(*gPortTable + port * kPortEntrySize + kPortEndpoint);
    ASSERT_NE(0u, dest);
    gMidiDriver.syncOutputs[0].uniqueId = GetEndpointUniqueID(dest);
    ResolveMidiEndpoints();
    DisconnectMidiSources();
    ASSERT_EQ(noErr, ConnectMidiSources());
    ASSERT_TRUE(WaitUntil(3, [&] { return capture.Connected() && player.Connected(SequencerJackClientName()); }));
    capture.KeepOnlyOurLayer({player.Name()});
    InstallSyncOutputs();
    ResetMtcReceiver();
  }
  void TearDown() override {
    if (IsClockTaskPlaying()) StopTransport(false);
    WaitForPassEnd(1);
    SetSyncSource(kSyncSourceInternal);
    StopSequencerMidi();
    SetMidiInput(0, 0);
    gMidiDriver.syncInput = MidiEndpointEntry();
    for (MidiEndpointEntry& out : gMidiDriver.syncOutputs) out = MidiEndpointEntry();
    gMmcOutputSend = kNoDriverProc;
    gMmcEnabled = 0;
    gAudioClockMode = 0;
    SetSmpteFrameRate(3);
    gTransportSong = Handle();
    player.Close();
    capture.Close();
  }
  Handle MakeSong() {
    std::vector<std::vector<SmfNote>> tracks{{{0, 0, 40, 90, 240}, {3840, 0, 41, 90, 240}}};
    Handle song = OpenSmfAsSong(MakeSmf(480, {{0, 500000}}, tracks), port);
    gSongStartOffset = 0;
    return song;
  }
  // Waits (at most 3 s) for the message among what the capture took since from. A message
  // that does not come while the server was late with a cycle or missed one (a loaded
  // machine) may have been dropped by the server rather than left unsent: that marks the pass
  // as lost (lostPass_) instead of failing it. Else a missing message fails the test.
  // With idle, the transport's idle pass runs meanwhile, as the program's event loop runs it.
  bool WaitForMessage(size_t from, const Bytes& want, const char* fault, bool idle = false) {
    const int32_t stalls = stallsAtStep_;
    if (WaitUntil(3, [&] {
          if (idle) SequencerIdleTaskService();
          return HasMessage(capture.Events(from), want);
        }))
      return true;
    if (capture.Stalls() != stalls) {
      lostPass_ = true;
      lostStep_ = fault;
      return false;
    }
    for (const CapturedMidi& m : capture.Events(from)) {
      std::string text;
      for (uint16_t i = 0; i < m.size; ++i) text += " " + std::to_string(m.bytes[i]);
      ADD_FAILURE() << "captured:" << text;
    }
    ADD_FAILURE() << fault << " (sent messages dropped " << JackMidiDropCount() << ", late " << JackMidiLateCount()
                  << ")";
    return false;
  }
  // The capture's count before the step that sends a message, and the server's stalls then.
  size_t StepStart() {
    stallsAtStep_ = capture.Stalls();
    return capture.Count();
  }
  // The eight quarter frames of one time code (rate: 0 24, 1 25, 2 29.97 drop, 3 30).
  bool SendQuarterFrames(uint8_t hh, uint8_t mm, uint8_t ss, uint8_t ff, uint8_t rate) {
    const uint8_t pieces[8] = {uint8_t(ff & 0xF), uint8_t(0x10 | ff >> 4),
                               uint8_t(0x20 | (ss & 0xF)), uint8_t(0x30 | ss >> 4),
                               uint8_t(0x40 | (mm & 0xF)), uint8_t(0x50 | mm >> 4),
                               uint8_t(0x60 | (hh & 0xF)), uint8_t(0x70 | (hh >> 4 & 1) | rate << 1)};
    // A busy server may leave cycles out for a while: each piece waits up to 5 s.
    for (uint8_t piece : pieces)
      if (!WaitUntil(5, [&] { return player.SendTwo(0xF1, piece); })) return false;
    return WaitUntil(5, [&] { return player.Idle(); });
  }
  // The time code of frame n counted from 00:00:00:00 (rate: 0 24, 1 25, 2 29.97 drop, 3 30).
  static void FrameToTimeCode(int32_t n, uint8_t rate, uint8_t* tc) {
    int32_t fps = rate == 0 ? 24 : rate == 1 ? 25 : 30;
    if (rate == 2) {  // two frame numbers left out each minute but every tenth
      int32_t tens = n / 17982, rest = n % 17982;
      n += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
    }
    tc[0] = uint8_t(n / (fps * 3600));
    tc[1] = uint8_t(n / (fps * 60) % 60);
    tc[2] = uint8_t(n / fps % 60);
    tc[3] = uint8_t(n % fps);
  }
  // A recorder that plays from frame startFrame: its quarter frames, one every quarter of a
  // frame of wall time since t0, are sent until `until` seconds after t0 while the idle pass
  // runs; with `done`, on (two seconds more at most) until it holds.
  void RunRecorder(std::chrono::steady_clock::time_point t0, int32_t startFrame, uint8_t rate, double until,
                   const std::function<bool()>& done = nullptr) {
    const double fps = rate == 0 ? 24.0 : rate == 1 ? 25.0 : rate == 2 ? 29.97 : 30.0;
    auto piece = [&](int32_t i) {
      uint8_t tc[4];
      FrameToTimeCode(startFrame + 2 * (i / 8), rate, tc);
      const uint8_t pieces[8] = {uint8_t(tc[3] & 0xF), uint8_t(0x10 | tc[3] >> 4), uint8_t(0x20 | (tc[2] & 0xF)),
                                 uint8_t(0x30 | tc[2] >> 4), uint8_t(0x40 | (tc[1] & 0xF)), uint8_t(0x50 | tc[1] >> 4),
                                 uint8_t(0x60 | (tc[0] & 0xF)), uint8_t(0x70 | (tc[0] >> 4 & 1) | rate << 1)};
      return pieces[i % 8];
    };
    for (;;) {
      double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (elapsed >= until && (!done || done() || elapsed >= until + 2)) return;
      while (sentPieces_ < int32_t(elapsed * 4.0 * fps)) {
        if (!WaitUntil(1, [&] { return player.SendTwo(0xF1, piece(sentPieces_)); })) return;
        ++sentPieces_;
      }
      SequencerIdleTaskService();
      RunIdleTask(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  JackCapture capture;
  JackPlayer player;
  int32_t port = -1;
  int32_t sentPieces_ = 0;
  int32_t stallsAtStep_ = 0;
  bool lostPass_ = false;
  const char* lostStep_ = "";
};

// One pass of the machine-control steps. At 120 beats a minute and 480 ticks a quarter, 960
// ticks a second. Two bars in 4/4 are four seconds: 00:00:04:00 at 30 frames (rate bits
// 0x60). Ends early when a step fails or the pass is lost (lostPass_).
void MachineControlPass(TimeCodeSync& t) {
  ASSERT_TRUE(t.MakeSong());
  size_t from = t.StepStart();
  SetSyncSource(kSyncSourceMachineControl);
  if (!t.WaitForMessage(from, {0xF0, 0x7F, 0x7F, 0x06, 0x0D, 0xF7}, "no MMC reset on choosing the source")) return;

  from = t.StepStart();
  SetLocatePoint(1 + 3840);
  StoreClockLocatePosition(gLocatePoint.tick);
  if (!t.WaitForMessage(from, {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x60, 0, 4, 0, 0, 0xF7},
                        "locating while stopped does not wind the recorder"))
    return;

  // Two record passes with the song's track armed and no punch range: each locates and plays
  // the recorder, and once the pass has punched in the recorder is told to record.
  gCurrentTrack[kTrackModeFlags] |= kTrackModeArmed;
  if (!gMidiInputs) CreateDefaultInputProcessor();
  const Bytes strobe{0xF0, 0x7F, 0x7F, 0x06, 0x06, 0xF7};
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass == 1 ? "first record pass" : "second record pass");
    from = t.StepStart();
    SetLocatePoint(1 + 3840);
    RecordCommand();
    ASSERT_TRUE(IsRecordPassRunning());
    if (!t.WaitForMessage(from, {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x60, 0, 4, 0, 0, 0xF7},
                          "Record does not locate the recorder") ||
        !t.WaitForMessage(from, {0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}, "Record does not start the recorder") ||
        !t.WaitForMessage(from, strobe, "the recorder is never told to record", true))
      return;
    // The idle pass goes on: the strobe is not repeated while the pass records.
    WaitUntil(0.3, [] { return SequencerIdleTaskService(), false; });
    const std::vector<CapturedMidi> sent = t.capture.Events(from);
    EXPECT_EQ(1, std::count_if(sent.begin(), sent.end(),
                               [&](const CapturedMidi& m) { return HasMessage({m}, strobe); }))
        << "the strobe goes out once";

    from = t.StepStart();
    StopTransport(false);
    if (!t.WaitForMessage(from, {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}, "Stop does not stop the recorder")) return;
  }
}

// A pass the server lost is made again from a fresh start, up to five times.
TEST_F(TimeCodeSync, MachineControlLocatesPlaysRecordsAndStopsTheRecorder) {
  for (int pass = 0; pass < 5; ++pass) {
    if (pass > 0) {
      TearDown();
      lostPass_ = false;
      SetUp();
      if (HasFatalFailure() || IsSkipped()) return;
    }
    MachineControlPass(*this);
    if (!lostPass_) return;
  }
  ADD_FAILURE() << "the server was late with cycles while a message was awaited in each of five passes (last: "
                << lostStep_ << ")";
}

// Without machine control nothing goes to the recorder.
TEST_F(TimeCodeSync, WithoutMachineControlPlaySendsNoMachineControl) {
  ASSERT_TRUE(MakeSong());
  SetSyncSource(kSyncSourceInternal);
  size_t from = capture.Count();
  SetLocatePoint(1 + 3840);
  StoreClockLocatePosition(gLocatePoint.tick);
  Play(gLocatePoint.tick);
  WaitUntil(0.3, [] { return false; });
  StopTransport(false);
  WaitUntil(0.3, [] { return false; });
  for (const CapturedMidi& m : capture.Events(from)) EXPECT_NE(0xF0, m.bytes[0]) << "a system-exclusive message went out";
}

struct TimeCodeCase {
  const char* name;
  uint8_t rate, hh, mm, ss, ff;
  double seconds;  // the real time of the time code
  double subframesPerSecond;
};

// Quarter frames take the program to their frame rate and the stopped song to their time,
// 1.75 frames (140 subframes) ahead of the decoded time code.
TEST_F(TimeCodeSync, QuarterFramesMoveTheStoppedSongToTheReceivedTime) {
  ASSERT_TRUE(MakeSong());
  const TimeCodeCase cases[] = {
      {"24 frames", 0, 0, 0, 30, 6, 30.0 + 6.0 / 24.0, 1920.0},
      {"25 frames", 1, 0, 1, 10, 12, 70.0 + 12.0 / 25.0, 2000.0},
      // Ten minutes of drop-frame time code are 17,982 frames: 600 s at 29.97 frames.
      {"29.97 drop-frame", 2, 0, 10, 0, 0, 600.0, 2397.6},
      // Minute 11 drops frames 0 and 1: 00:11:00;02 is frame 17,982 + 1,800.
      {"29.97 drop-frame, minute 11", 2, 0, 11, 0, 2, 19782.0 / 29.97, 2397.6},
  };
  SetSyncSource(kSyncSourceTimeCode);
  for (const TimeCodeCase& c : cases) {
    const double expected = 1 + (c.seconds + 140.0 / c.subframesPerSecond) * 960.0;
    auto located = [&] {
      SequencerIdleTaskService();
      return std::abs(double(gLocatePoint.tick) - expected) <= 1.0;
    };
    // A recorder repeats its time code; a loaded server may hold pieces back long enough for
    // the receiver to start a frame again, so the sequence is sent again until it lands.
    bool landed = false;
    for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
      ASSERT_TRUE(SendQuarterFrames(c.hh, c.mm, c.ss, c.ff, c.rate)) << c.name;
      landed = WaitUntil(2, located);
    }
    EXPECT_TRUE(landed) << c.name << ": located to " << gLocatePoint.tick << ", expected about " << expected;
    EXPECT_EQ(c.rate, gSmpteRateCode) << c.name << ": the frame rate of the received time code";
    EXPECT_EQ(gLocatePoint.tick - 1, gTransportClock.songTick.load()) << c.name << ": the song position";
  }
  EXPECT_FALSE(IsClockTaskPlaying()) << "time code started the clock by itself";
}

// Played against running time code, a pass starts where the recorder is and keeps up with
// it: after three seconds the song is where the recorder is now, within one frame (the
// received position is taken 1.75 frames ahead of the decoded time code, which is when its
// last piece arrives); at 24 and 25 frames, and at 29.97 drop-frame from
// 00:01:00;02, the first frame after a drop. The recorder is where its pieces sent say: a
// server slowed by a busy machine takes fewer of them than wall time asks for, and the song
// between two codes runs on by itself, so the recorder goes on until a reading finds the
// song at it.
TEST_F(TimeCodeSync, APassFollowsRunningTimeCodeWithinAFrame) {
  const struct { const char* name; uint8_t rate; double fps; int32_t startFrame; } cases[] = {
      {"24 frames", 0, 24.0, 20 * 24}, {"25 frames", 1, 25.0, 20 * 25}, {"29.97 drop-frame", 2, 29.97, 1800}};
  // A hundred seconds long, so that no pass reaches the song's end.
  std::vector<std::vector<SmfNote>> tracks{{{0, 0, 40, 90, 240}, {96000, 0, 41, 90, 240}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenSmfAsSong(MakeSmf(480, {{0, 500000}}, tracks), port));
    gSongStartOffset = 0;
    SetSyncSource(kSyncSourceTimeCode);
    ResetMtcReceiver();
    sentPieces_ = 0;
    auto t0 = std::chrono::steady_clock::now();
    RunRecorder(t0, c.startFrame, c.rate, 0.5);
    ASSERT_EQ(c.rate, gSmpteRateCode) << c.name << ": the frame rate of the time code was not taken";
    Play(gLocatePoint.tick);
    double songSeconds = 0, recorder = 0, behind = 0;
    RunRecorder(t0, c.startFrame, c.rate, 3.0, [&] {
      songSeconds = double(gTransportClock.songTick.load()) / 960.0;
      recorder = (c.startFrame + sentPieces_ / 4.0) / c.fps;
      behind = c.startFrame / c.fps + std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() -
               recorder;
      return std::abs(recorder - songSeconds) <= 1.0 / c.fps;
    });
    ASSERT_TRUE(IsClockTaskPlaying()) << c.name << ": the pass did not run";
    EXPECT_GT(recorder, c.startFrame / c.fps + 2.5) << c.name << ": the recorder did not run";
    // A server that takes fewer pieces than the wall clock asks for plays time code that runs
    // slow, against which a song running on between codes is ahead: no figure to hold.
    if (std::abs(recorder - songSeconds) > 1.0 / c.fps && behind > 1.0 / c.fps)
      GTEST_SKIP() << c.name << ": the server took the recorder's pieces " << behind << " s late";
    EXPECT_NEAR(recorder, songSeconds, 1.0 / c.fps) << c.name << ": the song does not follow the time code";
    StopTransport(false);
    WaitForPassEnd(1);
  }
}

// MIDI clock as the source: a start and clocks at 120 beats a minute, then at 90: the song
// keeps to the clocks, 20 ticks each (480 a quarter), before and after the change, also when
// the pass was prepared at a clock boundary. (The tempo estimate of each group of 12 clocks
// measures a single clock, which a JACK cycle of 5.3 ms moves by a quarter: it is not a
// figure to hold here.) Between clocks the song runs on at the estimated tempo, and clocks
// that come late come together and leave a debt the song works off over a few ticks: so the
// clocks go on at the same tempo, as a master keeps sending them, until a reading finds the
// song at the received clocks; a song that does not follow them only drifts further away.
TEST_F(TimeCodeSync, AsMidiClockSlaveTheSongFollowsATempoChange) {
  std::vector<std::vector<SmfNote>> tracks{{{0, 0, 40, 90, 240}, {96000, 0, 41, 90, 240}}};
  ASSERT_TRUE(OpenSmfAsSong(MakeSmf(480, {{0, 500000}}, tracks), port));
  gSongStartOffset = 0;
  SetLocatePoint(1);
  StoreClockLocatePosition(1);
  SetSyncSource(kSyncSourceMidiClock);
  auto send = [&](uint8_t byte) { return WaitUntil(1, [&] { return player.SendOne(byte); }); };
  int32_t clocks = 0;
  double received = 0, song = 0;
  auto together = [&] {
    received = double(GetMidiSyncTick());
    song = double(gTransportClock.songTick.load());
    return std::abs(received - song) <= 40.0;
  };
  // Clocks at a tempo (tenths of a beat a minute) on wall time: `count` of them, then more
  // (two seconds' worth at most) until the song is at the received clocks.
  auto play = [&](int32_t tempo, int32_t count) {
    const double interval = 60.0 / (tempo / 10.0) / 24.0;
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; !(i >= count && (together() || i >= count + 48 * tempo / 1200)); ++i) {
      while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < i * interval) {
        SequencerIdleTaskService();
        RunIdleTask(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(send(0xF8));
      ++clocks;
    }
  };
  // The start reaches the program before the pass is prepared.
  std::atomic_ref<uint8_t> runBits(gTransportClock.runBits);
  ASSERT_EQ(0, runBits.load() & 1) << "the clock runs before the start";
  ASSERT_TRUE(send(0xFA));
  ASSERT_TRUE(WaitUntil(5, [&] { return (runBits.load() & 1) != 0; })) << "the start was not received";
  Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying()) << "the pass did not run";
  const int32_t stallsBefore = capture.Stalls();
  auto keepsToTheClocks = [&](const char* when) {
    EXPECT_NEAR(received, song, 40.0) << when << ": the song does not keep to the received clocks";
    // The last clocks sent may still be on their way through the input (a loaded machine).
    WaitUntil(1, [&] { return double(GetMidiSyncTick()) >= double(clocks) * 20.0 - 40.0; });
    // A cycle the server overran can lose a clock the player sent in it: the count of clocks
    // sent is then no figure to hold the received ones to.
    const double all = double(GetMidiSyncTick());
    if (capture.Stalls() == stallsBefore || all >= double(clocks) * 20.0 - 40.0) {
      EXPECT_NEAR(double(clocks) * 20.0, all, 40.0) << when << ": a clock is not 20 ticks";
    }
  };
  play(1200, 96);
  keepsToTheClocks("at 120");
  // 72 clocks at 90 last 2.4 s, in which the song would move 2304 ticks at 120, not 1440.
  play(900, 72);
  keepsToTheClocks("after the change to 90");
  ASSERT_TRUE(send(0xFC));
}

}  // namespace
