// The transport on the manual Time Manager clock: playing from a locate point, the count-in,
// the cycle between the locators, what Stop sends, the idle-task stack, and a pass on time
// code that stops when the time code does.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/count_in.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/playback_stop.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/time_code_follow.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_idle.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_tempo.h"
#include "base/error_report_hooks.h"
#include "platform/dialogs/param_text.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/documents/document_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "tests/scoped_restore.h"
#include "tests/sequencer/transport/playing_engine_probe.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

double TickNanos(Handle song, int64_t tick) {
  return TickToSubframesExact(reinterpret_cast<uint8_t*>(*song), tick) *
         gMicrosecondsPerSubframe * 1000.0;
}

bool IsNoteOn(const SentMessage& m) { return (m.status & 0xF0) == 0x90 && m.data2 > 0; }
bool IsNoteOff(const SentMessage& m) {
  return (m.status & 0xF0) == 0x80 || ((m.status & 0xF0) == 0x90 && m.data2 == 0);
}

std::vector<SentMessage> NoteOns() {
  std::vector<SentMessage> out;
  for (const SentMessage& m : gSent)
    if (IsNoteOn(m)) out.push_back(m);
  return out;
}

// For the cases of audio that does not start: the engine's requests recorded
// (EngineRequestRecorder), an output device that refuses its start while Refuses() is set,
// and the alerts the transport shows, counted, with the words of the last; the program's
// messages are opened for their words. Everything goes back at the end of the scope.
class AudioStartFailures : public EngineRequestRecorder {
 public:
  AudioStartFailures() : alertHook_(gErrorReportHooks.showCautionAlert) {
    opened_ = OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_) == noErr;
    Forget();
    gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t {
      ConstStringPtr p = GetParamText(0);
      Text().assign(reinterpret_cast<const char*>(p + 1), p[0]);
      return int16_t(++Alerts());
    };
    gTransportAudioHooks.startAudioOutputs = []() -> OSErr {
      ++EngineRequestRecorder::Started();
      return Refuses() ? OSErr(-108) : OSErr(noErr);  // a device's refused start
    };
  }
  ~AudioStartFailures() {
    if (opened_) CloseResFile(resources_);
  }
  bool Opened() const { return opened_; }
  // Forgets the alerts shown so far.
  static void Forget() {
    Alerts() = 0;
    Text().clear();
  }
  static int32_t& Alerts() {
    static int32_t count = 0;
    return count;
  }
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static bool& Refuses() {
    static bool refuses = false;
    return refuses;
  }

 private:
  zarin_test::ScopedRestore<int16_t (*)(int16_t)> alertHook_;
  SInt16 resources_ = -1;
  bool opened_ = false;
};

TEST_F(TransportTest, PlayFromALocatePointPlaysTheSongFromThere) {
  TestTrack track;
  track.events = {{1, 0x90, 10, 90, 30},   {100, 0xB0, 7, 90, 0},   {200, 0xC0, 5, 0x80, 0},
                  {300, 0xB0, 7, 70, 0},   {480, 0x90, 11, 90, 30}, {960, 0x90, 12, 90, 30},
                  {1440, 0x90, 13, 90, 30}, {2400, 0x90, 14, 90, 30}};
  Handle song = MakeSong({track}, {{1800, 600}});
  gTransportSong = song;
  SetLocatePoint(960);
  EXPECT_EQ(960u, ReadSongPositionTick()) << "stopped, the song position is the located tick";
  ::Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying());
  // The program and the last volume before the locate point went out before the clock ran.
  std::vector<SentMessage> chased = SentOn(1);
  ASSERT_EQ(2u, chased.size());
  EXPECT_EQ((std::array<uint8_t, 2>{0xC0, 5}), (std::array<uint8_t, 2>{chased[0].status, chased[0].data1}));
  EXPECT_EQ((std::array<uint8_t, 3>{0xB0, 7, 70}),
            (std::array<uint8_t, 3>{chased[1].status, chased[1].data1, chased[1].data2}));
  RunTicks(1500);
  ASSERT_TRUE(IsClockTaskPlaying());
  EXPECT_EQ(gTransportClock.songTick.load(), ReadSongPositionTick()) << "playing, it is the clock's tick";
  EXPECT_GT(ReadSongPositionTick(), 1440u);
  RunTicks(2500);

  std::vector<SentMessage> ons = NoteOns();
  ASSERT_EQ(3u, ons.size());
  EXPECT_EQ(12, ons[0].data1);
  EXPECT_EQ(13, ons[1].data1);
  EXPECT_EQ(14, ons[2].data1);
  // Times follow the conductor map from the locate point, across the tempo change at 1800.
  for (size_t i = 1; i < ons.size(); ++i) {
    uint32_t tick = i == 1 ? 1440 : 2400;
    EXPECT_NEAR(TickNanos(song, tick) - TickNanos(song, 960), double(ons[i].nanos - ons[0].nanos),
                2000.0);
  }
  EXPECT_EQ(0u, gTransportClock.lock.load());
}

// An edit that stopped the engine while the song plays (a plug-in taken out) has it prepared
// again at the tick the clock plays, not at the locate point Play started from, and started;
// stopped, or with the engine still prepared, nothing is asked of it.
TEST_F(TransportTest, TheEngineStoppedWhilePlayingIsPreparedAgainWhereTheSongIs) {
  TestTrack track;
  track.events = {{1, 0x90, 10, 90, 30}, {2400, 0x90, 11, 90, 30}};
  gTransportSong = MakeSong({track}, {});
  const EngineRequestRecorder engine;
  const zarin_test::AtScopeEnd stop([] { StopTransport(false); });
  std::vector<uint32_t>& prepared = EngineRequestRecorder::Prepared();
  ResumeAudioWhilePlaying();
  EXPECT_TRUE(prepared.empty()) << "stopped";
  SetLocatePoint(480);
  ::Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying());
  RunTicks(1500);
  EngineRequestRecorder::Forget();
  EngineRequestRecorder::Needs() = false;
  ResumeAudioWhilePlaying();
  EXPECT_TRUE(prepared.empty()) << "the engine still prepared is left alone";
  EngineRequestRecorder::Needs() = true;
  const uint32_t playing = gTransportClock.songTick.load();
  ResumeAudioWhilePlaying();
  ASSERT_EQ(1u, prepared.size());
  EXPECT_NEAR(double(playing + 1), double(prepared[0]), 2.0) << "prepared at the playing tick";
  EXPECT_EQ(1, EngineRequestRecorder::Started());
}

// A Play whose audio does not start (the output device refuses its start, or the engine is
// not prepared) tells the user once, in words, and leaves the transport stopped: no clock
// running a silent song, no pass left waiting, no MIDI start sent, a record pass ended with it
// (not cancelled with a second alert). The next Play plays.
TEST_F(TransportTest, APlayWhoseAudioDoesNotStartIsReportedAndStopped) {
  const AudioStartFailures engine;
  ASSERT_TRUE(engine.Opened());
  const int32_t& alerts = AudioStartFailures::Alerts();
  const std::string& text = AudioStartFailures::Text();
  bool& deviceRefuses = AudioStartFailures::Refuses();
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {4000, 0x90, 62, 100, 10}})}, {{960, 600}});
  gTransportAudioHooks.isAnyOutputActive = [] { return true; };
  struct Case {
    const char* what;
    bool refuses, prepareFails, record;
    const char* words;
  } cases[] = {
      {"the output device refuses its start", true, false, false, "audio output device did not start"},
      {"the engine's preparation fails", false, true, false, "-50"},
      {"a record pass's device refuses its start", true, false, true, "audio output device did not start"},
  };
  for (const Case& c : cases) {
    deviceRefuses = c.refuses;
    EngineRequestRecorder::Fails() = c.prepareFails;
    AudioStartFailures::Forget();
    gSent.clear();
    gSyncFlags |= 0x200;  // a MIDI start follows a Play that starts
    const int32_t depth = IdleTaskDepth();
    if (c.record) RecordCommand();
    else ::Play(gLocatePoint.tick);
    EXPECT_EQ(1, alerts) << c.what;
    EXPECT_NE(std::string::npos, text.find(c.words)) << c.what << ": " << text;
    EXPECT_FALSE(IsRecordPassRunning()) << c.what;
    EXPECT_FALSE(IsClockTaskPlaying()) << c.what;
    EXPECT_FALSE(gTransportRunning) << c.what;
    EXPECT_FALSE(gTransportClock.flags.load() & kClockFlagHalted) << c.what << ": the next Play would be refused";
    EXPECT_EQ(depth, IdleTaskDepth()) << c.what << ": a pass task left waiting";
    for (const SentMessage& m : SentOn(kClockPort)) EXPECT_NE(0xFA, m.status) << c.what << ": MIDI start sent";
    RunFor(20'000'000);
    DrainIdleTasks();
    EXPECT_EQ(1, alerts) << c.what << ": told once";

    deviceRefuses = false;
    EngineRequestRecorder::Fails() = false;
    ::Play(gLocatePoint.tick);
    EXPECT_TRUE(IsClockTaskPlaying()) << c.what << ": the next Play";
    EXPECT_EQ(1, alerts) << c.what;
    StopTransport(false);
  }
}

// A pass started by a received start (MIDI start or time code, on the audio clock) whose audio
// does not start runs on silent no longer: the start is followed inside the pass's end
// watcher, and the next idle step outside it stops the pass and tells the user once, in the
// words of a Play whose device did not start (or the preparation's own error). A start that
// works is left playing.
TEST_F(TransportTest, AnExternalStartWhoseAudioDoesNotStartIsStoppedAndReportedOnce) {
  const AudioStartFailures engine;
  ASSERT_TRUE(engine.Opened());
  const int32_t& alerts = AudioStartFailures::Alerts();
  const std::string& text = AudioStartFailures::Text();
  bool& deviceRefuses = AudioStartFailures::Refuses();
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {4000, 0x90, 62, 100, 10}})}, {});
  struct Case {
    const char* what;
    bool refuses, prepareFails;
    const char* words;  // nullptr: the pass plays on, nothing said
  } cases[] = {
      {"the output device refuses its start", true, false, "audio output device did not start"},
      {"the engine's preparation fails", false, true, "-50"},
      {"the audio starts", false, false, nullptr},
  };
  for (const Case& c : cases) {
    deviceRefuses = c.refuses;
    EngineRequestRecorder::Fails() = c.prepareFails;
    EngineRequestRecorder::Forget();
    AudioStartFailures::Forget();
    gAudioClockMode = 1;  // the pass waits for the reference's start
    const int32_t depth = IdleTaskDepth();
    ::Play(gLocatePoint.tick);
    ASSERT_EQ(EndOfSongTask, TopIdleTask()) << c.what;
    gTransportClock.runBits |= 1;  // the start came
    RunIdleTask(false);
    ASSERT_EQ(1u, EngineRequestRecorder::Prepared().size()) << c.what << ": the start was not followed";
    EXPECT_EQ(0, alerts) << c.what << ": said inside the watcher";
    for (int i = 0; i < 3; ++i) SequencerIdleTaskService();
    if (!c.words) {
      EXPECT_EQ(0, alerts) << c.what << ": " << text;
      EXPECT_TRUE(gTransportRunning) << c.what;
    } else {
      EXPECT_EQ(1, alerts) << c.what;
      EXPECT_NE(std::string::npos, text.find(c.words)) << c.what << ": " << text;
      EXPECT_FALSE(gTransportRunning) << c.what << ": the song runs on silent";
      EXPECT_FALSE(IsClockTaskPlaying()) << c.what;
    }
    StopTransport(false);
    RunFor(20'000'000);
    DrainIdleTasks();
    EXPECT_EQ(depth, IdleTaskDepth()) << c.what << ": a pass task left waiting";
    SequencerIdleTaskService();
    EXPECT_EQ(c.words ? 1 : 0, alerts) << c.what << ": told once";
  }
}

// On the internal audio clock nothing from outside starts the song: Play starts the audio at
// the locate point and the source runs; the ticks wait for the output's first cycle (which
// starts them), or start at once when nothing plays through an output. Once they run, the
// pass's deadline no longer stops the song; an output that never starts its first cycle is
// stopped by it.
TEST_F(TransportTest, PlayOnTheInternalAudioClockStartsTheAudioAndPlaysPastTheDeadline) {
  const EngineRequestRecorder engine;
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}, {200, 0x90, 62, 100, 10}, {400, 0x90, 64, 100, 10}, {500, 0x90, 65, 100, 10}})}, {});
  gTransportSong = song;
  struct Case {
    const char* what;
    bool outputActive, outputStarts;
    bool plays;  // still playing after the deadline passed
  } cases[] = {
      {"an output runs and starts the ticks", true, true, true},
      {"nothing plays through an output", false, false, true},
      {"the output never starts the ticks", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static bool outputActive;
    outputActive = c.outputActive;
    gTransportAudioHooks.isAnyOutputActive = [] { return outputActive; };
    EngineRequestRecorder::Forget();
    gSent.clear();
    SetSyncSource(kSyncSourceAudioClock);
    ASSERT_EQ(1, gAudioClockMode);
    ::Play(gLocatePoint.tick);
    ASSERT_TRUE(IsClockTaskPlaying());
    ASSERT_EQ(EndOfSongTask, TopIdleTask());
    ASSERT_EQ(std::vector<uint32_t>{gLocatePoint.tick}, EngineRequestRecorder::Prepared()) << "the audio was not prepared";
    EXPECT_EQ(1, EngineRequestRecorder::Started()) << "the audio outputs were not started";
    EXPECT_EQ(1, gTransportClock.syncRunning);
    EXPECT_EQ(c.outputActive ? 0 : 1, gTransportClock.syncStarted) << "the ticks start with the output";
    if (c.outputStarts) {
      RunFor(uint64_t(TickNanos(song, 100)));
      EXPECT_TRUE(NoteOns().empty()) << "played before the output's first cycle";
      gTransportClock.syncStarted = 1;  // the output's first cycle
    }
    RunFor(uint64_t(TickNanos(song, 100)));
    const size_t played = NoteOns().size();
    EXPECT_EQ(c.plays ? 1u : 0u, played) << "the song from the locate point";
    gEndOfSongDeadline = 1;  // the deadline of the pass has passed
    RunIdleTask(false);
    RunFor(uint64_t(TickNanos(song, 350)));
    DrainIdleTasks();
    EXPECT_EQ(c.plays, IsClockTaskPlaying());
    EXPECT_EQ(c.plays ? 2u : 0u, NoteOns().size() - played);
    StopTransport(false);
    RunFor(20'000'000);
    DrainIdleTasks();
    EXPECT_EQ(0, IdleTaskDepth());
    SetSyncSource(kSyncSourceInternal);
  }
}

// The counter's Stop on the internal audio clock, pressed while the song plays and again while
// it is stopped: the next Play starts on the audio clock as the first did, its audio prepared
// and started once and its ticks waiting for the output's first cycle, not as a start that a
// sender's continue made (which prepares the audio again and lets the ticks run at once).
TEST_F(TransportTest, AStopWhileStoppedOnTheAudioClockLeavesTheNextPlayAnAudioClockStart) {
  const EngineRequestRecorder engine;
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {400, 0x90, 62, 100, 10}})}, {});
  const zarin_test::AtScopeEnd internal([] { SetSyncSource(kSyncSourceInternal); });
  gTransportAudioHooks.isAnyOutputActive = [] { return true; };
  SetSyncSource(kSyncSourceAudioClock);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first Play" : "Play after a Stop while stopped");
    EngineRequestRecorder::Forget();
    ::Play(gLocatePoint.tick);
    ASSERT_TRUE(IsClockTaskPlaying());
    RunIdleTask(false);  // the pass's end watcher
    EXPECT_EQ(1u, EngineRequestRecorder::Prepared().size()) << "the audio was prepared again";
    EXPECT_EQ(1, EngineRequestRecorder::Started());
    EXPECT_EQ(0, gTransportClock.syncStarted) << "the ticks ran before the output's first cycle";
    CounterButtonAction(kCounterButtonStop);
    StopTransport(false);  // the follower's Stop
    RunFor(20'000'000);
    DrainIdleTasks();
    ASSERT_FALSE(IsClockTaskPlaying());
    CounterButtonAction(kCounterButtonStop);  // stopped already
    StopTransport(false);
    EXPECT_EQ(0, gTransportClock.runBits & 1) << "Stop left the song started by a sender";
    KeepTransportRequestBits(0);
  }
}

// A pass started by time code plays on past the pass's deadline while the time code comes:
// the deadline bounds the wait for the reference, not how long the song follows it. Once the
// time code has stopped coming, the deadline still stops the pass.
TEST_F(TransportTest, APassOnTimeCodePlaysPastItsDeadlineWhileTheTimeCodeComes) {
  const EngineRequestRecorder engine;
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {30000, 0x90, 62, 100, 10}})}, {});
  const zarin_test::AtScopeEnd internal([] {
    SetSyncSource(kSyncSourceInternal);
    gMtcReceivedPosition.store(-1);
  });
  for (const bool timeCodeComes : {true, false}) {
    SCOPED_TRACE(timeCodeComes ? "the time code comes" : "the time code stopped");
    SetSyncSource(kSyncSourceTimeCode);
    gAudioClockMode = 1;
    int64_t position = 2400;
    gMtcReceivedPosition.store(position);
    ::Play(gLocatePoint.tick);
    ASSERT_EQ(EndOfSongTask, TopIdleTask());
    gTransportClock.runBits |= 1;  // the reference's start
    RunIdleTask(false);
    ASSERT_EQ(1, gTransportClock.syncStarted) << "the start was not followed";
    for (int look = 0; look < 3; ++look) {
      if (timeCodeComes) gMtcReceivedPosition.store(position += 80);
      gEndOfSongDeadline = 1;  // the deadline of the pass has passed
      RunIdleTask(false);
    }
    EXPECT_EQ(timeCodeComes, !(gTransportClock.flags.load() & kClockFlagHalted));
    StopTransport(false);
    RunFor(20'000'000);
    DrainIdleTasks();
    gTransportClock.flags.fetch_and(~kClockFlagHalted);
  }
}

// A record pass on time code or machine control holds its count-in for the external start;
// once the source is the internal clock again, the next Play or record pass counts in no
// longer than its own setting and plays (the hold was kept, and the song stood still).
TEST_F(TransportTest, AfterARecordPassOnAnExternalSourceTheInternalClockPlays) {
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}, {4000, 0x90, 62, 100, 10}})}, {});
  const zarin_test::AtScopeEnd internal([] { SetSyncSource(kSyncSourceInternal); });
  const struct {
    const char* what;
    int16_t source;
    bool record;
  } cases[] = {{"time code, then Play", kSyncSourceTimeCode, false},
               {"time code, then Record", kSyncSourceTimeCode, true},
               {"machine control, then Play", kSyncSourceMachineControl, false},
               {"machine control, then Record", kSyncSourceMachineControl, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetSyncSource(c.source);
    SetLocatePoint(1);
    RecordCommand();
    StopTransport(false);
    DrainIdleTasks();
    SetSyncSource(kSyncSourceInternal);
    SetLocatePoint(1);
    if (c.record) RecordCommand();
    else ::Play(gLocatePoint.tick);
    ASSERT_TRUE(IsClockTaskPlaying());
    RunFor(500'000'000);  // half a second: 480 ticks at 120 a minute
    EXPECT_GT(gTransportClock.songTick.load(), 240u) << "the song stood still";
    StopTransport(false);
    DrainIdleTasks();
  }
}

// On the internal audio clock the pass starts where the user located, whatever song position
// was received before (a song position pointer from a source followed earlier): the song is
// prepared, the audio started and the first note played from the locate point.
TEST_F(TransportTest, PlayOnTheInternalAudioClockStartsAtTheLocatePoint) {
  const EngineRequestRecorder engine;
  gTransportAudioHooks.isAnyOutputActive = [] { return false; };
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}, {700, 0x90, 61, 100, 10}, {960, 0x90, 62, 100, 10},
                                 {1200, 0x90, 63, 100, 10}})},
                         {});
  gTransportSong = song;
  for (uint8_t sixteenths : {0, 7}) {
    SCOPED_TRACE(int(sixteenths));
    for (uint8_t byte : {uint8_t(kMidiSongPosition), sixteenths, uint8_t(0)}) ReceiveMidiClockByte(byte);
    EngineRequestRecorder::Forget();
    gSent.clear();
    SetSyncSource(kSyncSourceAudioClock);
    SetLocatePoint(960);
    ::Play(gLocatePoint.tick);
    ASSERT_TRUE(IsClockTaskPlaying());
    EXPECT_EQ(960u, gLocatePoint.tick);
    EXPECT_EQ(std::vector<uint32_t>{960}, EngineRequestRecorder::Prepared());
    RunFor(uint64_t(TickNanos(song, 1100) - TickNanos(song, 960)));
    const std::vector<SentMessage> ons = NoteOns();
    ASSERT_EQ(1u, ons.size());
    EXPECT_EQ(62, ons[0].data1);
    StopTransport(false);
    RunFor(20'000'000);
    DrainIdleTasks();
    SetSyncSource(kSyncSourceInternal);
  }
}

// Play sends each instrument's reset options before the song plays: options never set are
// pressure and pitch bend; modulation and breath as chosen; an instrument that takes no part
// in set-up data gets nothing.
TEST_F(TransportTest, PlaySendsTheInstrumentResetsBeforeTheSongPlays) {
  ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindMidiPort));
  const struct {
    uint8_t options, resetOptions, port;
  } instruments[] = {{kInstOptionSetupData, 0x00, 3}, {kInstOptionSetupData, 0x8C, 4}, {0, 0x83, 5}};
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    r[kInstPartMask] = 0x01;
    r[kInstChannels] = uint8_t(2 + i);
    r[kInstPorts] = instruments[i].port;
    r[kInstOptions] = instruments[i].options;
    r[kInstResetOptions] = instruments[i].resetOptions;
    WriteU32BE(r + kInstDriverProcs, kRecorderProc);
  }
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 10}})}, {});
  gSent.clear();
  ::Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying());
  RunTicks(10);
  using Bytes = std::vector<std::array<uint8_t, 3>>;
  auto resets = [](uint8_t port) {
    Bytes out;
    for (const SentMessage& m : gSent)
      if (m.output == port && ((m.status & 0xF0) == 0xD0 || (m.status & 0xF0) == 0xE0 ||
                               ((m.status & 0xF0) == 0xB0 && (m.data1 == 1 || m.data1 == 2))))
        out.push_back({m.status, m.data1, (m.status & 0xF0) == 0xD0 ? uint8_t(0) : m.data2});
    return out;
  };
  EXPECT_EQ((Bytes{{0xD2, 0, 0}, {0xE2, 0x00, 0x40}}), resets(3));
  EXPECT_EQ((Bytes{{0xB3, 1, 0}, {0xB3, 2, 0}}), resets(4));
  EXPECT_EQ(Bytes{}, resets(5));
  EXPECT_EQ(0x83, GetInstrumentRecord(0)[kInstResetOptions]) << "options never set are set at first use";
  // Before the song's first note.
  const auto first = std::find_if(gSent.begin(), gSent.end(), IsNoteOn);
  ASSERT_NE(gSent.end(), first);
  const auto lastReset = std::find_if(gSent.rbegin(), gSent.rend(), [](const SentMessage& m) { return m.output == 3 || m.output == 4; });
  EXPECT_LE(std::distance(gSent.begin(), lastReset.base()), std::distance(gSent.begin(), first));
  StopTransport(false);
  DisposeInstrumentTable();
}

// Whatever edit stopped the engine while the song plays (an Undo reopening racks, a channel
// count chosen), the transport's idle step prepares it again where the song is: only once the
// pass's engine was prepared, never after the pass ended, and a failed preparation is reported
// once, not tried again at every idle step.
TEST_F(TransportTest, TheIdleStepPreparesAnEngineAnEditStoppedWhilePlaying) {
  TestTrack track;
  track.events = {{1, 0x90, 10, 90, 30}, {4800, 0x90, 11, 90, 30}};
  gTransportSong = MakeSong({track}, {});
  static int32_t alerts;
  const EngineRequestRecorder engine;
  const zarin_test::ScopedRestore alertHook(gErrorReportHooks.showCautionAlert);
  const zarin_test::AtScopeEnd stop([] { StopTransport(false); });
  std::vector<uint32_t>& prepared = EngineRequestRecorder::Prepared();
  bool& needs = EngineRequestRecorder::Needs();
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return int16_t(++alerts); };
  alerts = 0;
  EngineRequestRecorder::PreparingServes() = true;
  SetLocatePoint(480);
  ::Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying());
  RunTicks(500);
  prepared.clear();
  SequencerIdleTaskService();
  EXPECT_TRUE(prepared.empty()) << "the engine still prepared is left alone";

  needs = true;  // an edit stopped it
  RunTicks(500);
  const uint32_t playing = gTransportClock.songTick.load();
  SequencerIdleTaskService();
  ASSERT_EQ(1u, prepared.size()) << "the song fell silent";
  EXPECT_NEAR(double(playing + 1), double(prepared[0]), 2.0) << "prepared at the playing tick";

  // The song's end reached: the stop follows, nothing is prepared for it.
  needs = true;
  SetTransportFlagBits(kTransportEndOfSong);
  SequencerIdleTaskService();
  ClearTransportFlagBits(kTransportEndOfSong);
  EXPECT_EQ(1u, prepared.size()) << "prepared as the pass ends";

  EngineRequestRecorder::Fails() = true;
  for (int i = 0; i < 5; ++i) SequencerIdleTaskService();
  EXPECT_EQ(2u, prepared.size()) << "a failed preparation is tried once";
  EXPECT_EQ(1, alerts) << "and reported once";
  StopTransport(false);

  // Prepared again, but the output device does not start: the song would run on silent, so
  // the pass stops and the user is told once.
  EngineRequestRecorder::Fails() = false;
  {
    ::Play(gLocatePoint.tick);
    ASSERT_TRUE(IsClockTaskPlaying());
    RunTicks(200);
    const zarin_test::ScopedRestore startHook(gTransportAudioHooks.startAudioOutputs);
    gTransportAudioHooks.startAudioOutputs = []() -> OSErr { return -108; };
    needs = true;
    for (int i = 0; i < 5; ++i) SequencerIdleTaskService();
    EXPECT_FALSE(IsClockTaskPlaying()) << "the song runs on silent";
    EXPECT_EQ(2, alerts) << "told once";
  }

  // Stopped, and in a pass whose engine was never prepared (nothing in the song needs it).
  EngineRequestRecorder::Fails() = false;
  EngineRequestRecorder::PreparingServes() = false;
  needs = true;
  prepared.clear();
  SequencerIdleTaskService();
  EXPECT_TRUE(prepared.empty()) << "stopped";
  ::Play(gLocatePoint.tick);
  ASSERT_TRUE(IsClockTaskPlaying());
  prepared.clear();
  for (int i = 0; i < 5; ++i) SequencerIdleTaskService();
  EXPECT_TRUE(prepared.empty()) << "an engine the pass never kept";
}

// A start from the sync source (not the user's Play) keeps the audio sample clock as the
// source only while cycle or recording is armed.
TEST_F(TransportTest, AStartFromTheSyncSourceKeepsTheSampleClockOnlyWithCycleArmed) {
  TestTrack track;
  track.events = {{1, 0x90, 10, 90, 30}};
  gTransportSong = MakeSong({track}, {});
  for (bool cycle : {true, false}) {
    SetCycleMode(cycle);
    gClockSyncSource = kSyncSourceSampleClock;
    StartTransport(1, false);
    EXPECT_EQ(cycle ? kSyncSourceSampleClock : kSyncSourceInternal, gClockSyncSource) << "cycle " << cycle;
    StopTransport(false);
  }
  SetCycleMode(false);
  gClockSyncSource = kSyncSourceInternal;
}

// Opening a document replaces the songs that may be playing: the transport stops first, for
// a movie as for any other document.
TEST_F(TransportTest, OpeningADocumentStopsPlaybackFirst) {
  DocumentHooks saved = gDocumentHooks;
  InstallPlaybackStopHooks();
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 90, 480}})}, {});
  for (bool movie : {false, true}) {
    ::Play(1);
    ASSERT_TRUE(IsClockTaskPlaying());
    StopPlaybackForOpen(movie);
    EXPECT_FALSE(IsClockTaskPlaying()) << movie;
  }
  StopPlaybackForOpen(false);  // nothing plays: nothing happens
  EXPECT_FALSE(IsClockTaskPlaying());
  gDocumentHooks = saved;
}

TEST_F(TransportTest, StopSendsNoteOffsForHeldNotesThenSustainOffThenMidiStop) {
  TestTrack track;
  track.events = {{1, 0x92, 60, 100, 4000}, {10, 0x92, 64, 100, 4000}, {20, 0x92, 67, 100, 5}};
  Handle song = MakeSong({track}, {});
  gTransportSong = song;
  ::Play(1);
  RunTicks(100);
  gSent.clear();
  StopTransport(false);

  // The two held notes end (the short one ended by itself), on their channel.
  std::vector<uint8_t> offs;
  size_t lastOff = 0, firstSustain = gSent.size();
  for (size_t i = 0; i < gSent.size(); ++i) {
    const SentMessage& m = gSent[i];
    if (IsNoteOff(m)) {
      EXPECT_EQ(0x02, m.status & 0x0F);
      offs.push_back(m.data1);
      lastOff = i;
    }
    if ((m.status & 0xF0) == 0xB0 && firstSustain == gSent.size()) firstSustain = i;
  }
  std::sort(offs.begin(), offs.end());
  EXPECT_EQ((std::vector<uint8_t>{60, 64}), offs);
  EXPECT_LT(lastOff, firstSustain);
  // Sustain off on all 16 channels of the track's output.
  std::vector<int> channels;
  for (const SentMessage& m : SentOn(1))
    if ((m.status & 0xF0) == 0xB0 && m.data1 == 64 && m.data2 == 0) channels.push_back(m.status & 15);
  std::vector<int> all(16);
  for (int i = 0; i < 16; ++i) all[i] = i;
  EXPECT_EQ(all, channels);
  // MIDI stop last, on the clock's output.
  ASSERT_FALSE(SentOn(kClockPort).empty());
  EXPECT_EQ(0xFC, SentOn(kClockPort).back().status);
  EXPECT_EQ(kClockPort, gSent.back().output);
  EXPECT_EQ(0u, gTransportClock.lock.load());
  EXPECT_FALSE(IsClockTaskPlaying());

  // The clock now idles: nothing more plays, and a second stop sends nothing.
  size_t sent = gSent.size();
  RunFor(200000000);
  StopPlayback();
  EXPECT_EQ(sent, gSent.size());
}

TEST_F(TransportTest, StopNeverWaitsForNorWritesALockItDidNotTake) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 4000}})}, {});
  gTransportSong = song;
  ::Play(1);
  RunTicks(10);
  // Another holder keeps the lock through the whole stop.
  gTransportClock.lock.store(kClockOwnerHolder);
  auto start = std::chrono::steady_clock::now();
  int32_t result = StopPlayback();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(0, result);
  EXPECT_EQ(uint32_t(kClockOwnerHolder), gTransportClock.lock.load());
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_FALSE(IsClockTaskPlaying());
  gTransportClock.lock.store(0);
  // With the lock free a later stop flushes what is left and releases it.
  gSent.clear();
  ::Play(1);
  RunTicks(10);
  EXPECT_EQ(0, StopPlayback());
  EXPECT_EQ(0u, gTransportClock.lock.load());
}

TEST_F(TransportTest, CountInPlaysTheGivenBarsOfClicksFirst) {
  static std::vector<uint64_t> clicks;
  clicks.clear();
  gTransportClock.clickCallback = [] {
    if (gTransportClock.tickInBeat == 0) clicks.push_back(TimeManagerNowNanos());
  };
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}, {481, 0x90, 62, 100, 10}})}, {});
  gTransportSong = song;
  gCountInBars = 2;
  ::Play(1);
  RunTicks(500);

  ASSERT_EQ(8u, clicks.size());  // two bars of 4/4
  double beat = TickNanos(song, 481) - TickNanos(song, 1);
  for (size_t i = 1; i < clicks.size(); ++i)
    EXPECT_NEAR(beat, double(clicks[i] - clicks[i - 1]), 2000.0);
  std::vector<SentMessage> ons = NoteOns();
  ASSERT_EQ(2u, ons.size());
  EXPECT_NEAR(8 * beat, double(ons[0].nanos - clicks[0]), 2000.0);
  EXPECT_NEAR(beat, double(ons[1].nanos - ons[0].nanos), 2000.0);
  EXPECT_EQ(1, gCountInEnded);
  // The MIDI clock starts with the song, not with the count-in.
  for (const SentMessage& m : SentOn(kClockPort)) EXPECT_GE(m.nanos, ons[0].nanos);
  ASSERT_FALSE(SentOn(kClockPort).empty());
  EXPECT_EQ(0xFA, SentOn(kClockPort).front().status);
  gTransportClock.clickCallback = nullptr;
}

TEST_F(TransportTest, CycleLoopsBetweenTheLocatorsAndEndsHeldNotesAtEachRestart) {
  TestTrack track;
  track.events = {{1, 0x90, 10, 100, 10},
                  {481, 0x90, 20, 100, 10},
                  {720, 0x90, 21, 100, 1000},
                  {961, 0x90, 30, 100, 10}};
  Handle song = MakeSong({track}, {{600, 1800}});
  gTransportSong = song;
  SetCycleStart(481);
  SetCycleStop(961);
  SetCycleMode(true);
  SetLocatePoint(gCycleStartPoint.tick);
  ::Play(gLocatePoint.tick);
  RunFor(uint64_t(3.5 * (TickNanos(song, 961) - TickNanos(song, 481))));

  std::vector<SentMessage> ons = NoteOns();
  ASSERT_GE(ons.size(), 6u);
  for (size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(i % 2 == 0 ? 20 : 21, ons[i].data1) << i;
  EXPECT_GE(gCycleRestarts, 3u);
  double cycle = TickNanos(song, 961) - TickNanos(song, 481);
  EXPECT_NEAR(cycle, double(ons[2].nanos - ons[0].nanos), 3000.0);
  EXPECT_NEAR(cycle, double(ons[4].nanos - ons[2].nanos), 3000.0);
  // The long note at 720 ends at the restart, before the cycle's first note sounds again.
  for (size_t i = 1; i + 1 < ons.size(); i += 2) {
    bool ended = false;
    for (const SentMessage& m : gSent)
      if (IsNoteOff(m) && m.data1 == 21 && m.nanos >= ons[i].nanos && m.nanos <= ons[i + 1].nanos)
        ended = true;
    EXPECT_TRUE(ended) << "cycle " << i / 2;
  }
  EXPECT_TRUE(gTransportFlagWord & kTransportCycleRestarted);
  EXPECT_TRUE(gTransportFlagWord & kTransportCycleRestarted2);
}

TEST_F(TransportTest, TheEndOfTheSongStopsThePassThroughItsIdleTask) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 4000}})}, {});
  WriteU32BE(reinterpret_cast<uint8_t*>(*song) + kSongEndTick, 200);
  gTransportSong = song;
  ::Play(1);
  EXPECT_EQ(EndOfSongTask, TopIdleTask());
  RunFor(uint64_t(TickNanos(song, 300)));
  EXPECT_FALSE(IsClockTaskPlaying());
  DrainIdleTasks();
  EXPECT_EQ(0, IdleTaskDepth());
  EXPECT_EQ(0, gTransportRunning);
  // The held note was ended by the stop, and MIDI stop was sent.
  bool off = false;
  for (const SentMessage& m : gSent) off = off || (IsNoteOff(m) && m.data1 == 60);
  EXPECT_TRUE(off);
  EXPECT_EQ(0xFC, SentOn(kClockPort).back().status);
}

// A pass started by its reference (the movie's follow sets the start bit on every fire): the
// end watcher follows the start once and stays on the stack, so that the task below it (the
// cycle's end) runs only when the pass has ended, and then it ends the pass.
TEST_F(TransportTest, TheEndWatcherFollowsAnExternalStartOnceAndStaysForThePass) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 4000}})}, {});
  WriteU32BE(reinterpret_cast<uint8_t*>(*song) + kSongEndTick, 200);
  gTransportSong = song;
  static int below = 0;
  below = 0;
  PushIdleTask([] { ++below; PopIdleTask(); });
  ::Play(1);
  ASSERT_EQ(EndOfSongTask, TopIdleTask());
  for (int i = 0; i < 3; ++i) {
    gTransportClock.runBits |= 1;
    RunIdleTask(false);
    EXPECT_EQ(EndOfSongTask, TopIdleTask()) << "the watcher left at fire " << i;
    EXPECT_EQ(1, gTransportClock.syncStarted);
  }
  EXPECT_EQ(0, below) << "the task below the watcher ran while the pass plays";
  RunFor(uint64_t(TickNanos(song, 300)));
  EXPECT_FALSE(IsClockTaskPlaying());
  DrainIdleTasks();
  EXPECT_EQ(1, below);
  EXPECT_EQ(0, IdleTaskDepth());
  EXPECT_EQ(0, gTransportRunning);
}

TEST_F(TransportTest, AnExternalSourceLoopsTheConductorOnlyForASongWithLength) {
  struct Case {
    uint32_t endTick, startTick, conductorTick;
  };
  // End tick 0 or 1: no length, no loop (and no division by zero).
  const Case cases[] = {{0, 25, 25}, {1, 25, 25}, {11, 25, 5}};
  for (const Case& c : cases) {
    Handle song = MakeSong({Track({{1, 0x90, 60, 90, 10}})}, {});
    WriteU32BE(reinterpret_cast<uint8_t*>(*song) + kSongEndTick, c.endTick);
    ASSERT_EQ(noErr, PreparePlayback(song, 0));
    gClockSyncSource = 3;  // MIDI clock
    ASSERT_EQ(noErr, StartPlayback(c.startTick, false, false));
    ASSERT_NE(GetPlayingSongState(), nullptr);
    EXPECT_EQ(GetPlayingSongState()->conductorTick, c.conductorTick) << c.endTick;
    StopPlayback();
    ReleasePlayback();
  }
}

TEST_F(TransportTest, PlayWhileTicksAreHaltedDoesNothing) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}})}, {});
  gTransportSong = song;
  HaltSequencerTicks();
  ::Play(1);
  EXPECT_FALSE(IsClockTaskPlaying());
  EXPECT_EQ(0, IdleTaskDepth());
  gTransportClock.flags.fetch_and(~kClockFlagHalted);
}

// A pass that follows time code (started by the reference) runs on while the received
// position keeps changing; once it has stood still longer than the drop-out time the pass
// stops and its held note ends. A pass that follows nothing, or with the watch off, is left
// alone.
TEST_F(TransportTest, APassOnTimeCodeStopsWhenTheTimeCodeStops) {
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 30000}})}, {});
  struct Case {
    const char* name;
    bool following;
    uint8_t watch;
    bool timeCodeRuns;
    bool stops;
  } cases[] = {
      {"time code stops", true, kTimeCodeWatchOn, false, true},
      {"time code runs", true, kTimeCodeWatchOn, true, false},
      {"no time code followed", false, kTimeCodeWatchOn, false, false},
      {"watch off", true, 0, false, false},
  };
  constexpr uint32_t kStart = 5000, kLooks = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gTimeCodeWatchFlags = c.watch;
    ::Play(1);
    ASSERT_TRUE(IsClockTaskPlaying());
    RunTicks(10);
    gTransportClock.syncRunning = c.following;
    gTransportClock.syncStarted = c.following;
    gTransportClock.playBits |= kPlayBitTimeCode;
    int64_t position = 1000;
    gMtcReceivedPosition.store(position);
    uint32_t stoppedAt = 0;
    for (uint32_t now = kStart; now <= kStart + kLooks && stoppedAt == 0; now += 5) {
      if (c.timeCodeRuns) gMtcReceivedPosition.store(position += 40);
      if (CheckTimeCodeInput(now)) stoppedAt = now;
    }
    EXPECT_EQ(c.stops, stoppedAt != 0);
    if (c.stops) {
      EXPECT_GT(stoppedAt, kStart + gTimeCodeDropoutTicks) << "not before the drop-out time";
      EXPECT_LE(stoppedAt, kStart + gTimeCodeDropoutTicks + 5);
      EXPECT_EQ(0, gTransportClock.syncRunning + gTransportClock.syncStarted);
      gSent.clear();
      FireTimeManagerTasksUntil(TimeManagerNowNanos() + 50000000);  // the clock's next fires
      EXPECT_FALSE(IsClockTaskPlaying());
      DrainIdleTasks();
      EXPECT_TRUE(std::any_of(gSent.begin(), gSent.end(), [](const SentMessage& m) { return IsNoteOff(m) && m.data1 == 60; }))
          << "the held note ends";
    } else {
      EXPECT_TRUE(IsClockTaskPlaying());
      StopTransport(false);
    }
    gTransportClock.playBits &= uint8_t(~kPlayBitTimeCode);
    gTransportClock.syncRunning = gTransportClock.syncStarted = 0;
    gMtcReceivedPosition.store(-1);
  }
  gTimeCodeWatchFlags = kTimeCodeWatchOn;
}

// While a pass follows time code, a time code at another frame rate than the song's is
// reported once, at a wrap of the watch's counter (every 256 looks), with both rate codes;
// the same rate, or a pass that follows nothing, is not reported.
TEST_F(TransportTest, AFrameRateOtherThanTheSongsIsReportedOnceAtTheCountersWrap) {
  gTransportSong = MakeSong({Track({{1, 0x90, 60, 100, 30000}})}, {});
  struct Case {
    const char* name;
    uint8_t received, song;
    bool following, reported;
  } cases[] = {
      {"25 against 30", 1, 3, true, true},
      {"24 against 29.97 drop-frame", 0, 2, true, true},
      {"the same rate", 3, 3, true, false},
      {"nothing followed", 1, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gTimeCodeWatchFlags = kTimeCodeWatchOn;
    const uint8_t keptRate = gSmpteRateCode;
    gSmpteRateCode = c.song;
    // A full-frame time code at the received rate (the rate in bits 5-6 of the hours): a
    // locate, before the pass that follows the reference from there.
    for (int byte : {0xF0, 0x7F, 0x7F, 0x01, 0x01, c.received << 5, 0, 2, 0, 0xF7}) ReceiveMtcByte(uint8_t(byte));
    ::Play(1);
    ASSERT_TRUE(IsClockTaskPlaying());
    gTransportClock.syncRunning = c.following;
    gTransportClock.syncStarted = c.following;
    gTransportClock.playBits |= kPlayBitTimeCode;
    int reports = 0, at = -1;
    uint8_t incoming = 9, own = 9;
    for (int look = 1; look <= 600; ++look)
      if (CheckTimeCodeRate(&incoming, &own)) ++reports, at = look;
    EXPECT_EQ(c.reported ? 1 : 0, reports);
    if (c.reported) {
      EXPECT_LE(at, 256) << "by the counter's wrap";
      EXPECT_EQ(c.received, incoming);
      EXPECT_EQ(c.song, own);
    }
    StopTransport(false);
    gTransportClock.playBits &= uint8_t(~kPlayBitTimeCode);
    gTransportClock.syncRunning = gTransportClock.syncStarted = 0;
    gMtcReceivedPosition.store(-1);
    gSmpteRateCode = keptRate;
  }
  gTimeCodeWatchFlags = kTimeCodeWatchOn;
}

int gTaskRuns = 0;
void CountingTask() { ++gTaskRuns; }
bool gReentered = false;
void ReenteringTask() {
  ++gTaskRuns;
  gReentered = RunIdleTask(false);
}

TEST_F(TransportTest, IdleTaskStackHoldsEightAndRefusesReentry) {
  static int alerts = 0;
  alerts = 0;
  const zarin_test::ScopedRestore alertHook(gErrorReportHooks.showCautionAlert);
  gErrorReportHooks.showCautionAlert = [](int16_t) -> int16_t { return int16_t(++alerts); };
  gTaskRuns = 0;
  for (int i = 0; i < kIdleTaskSlots; ++i) PushIdleTask(CountingTask);
  EXPECT_EQ(0, gIdleTaskError);
  PushIdleTask(ReenteringTask);  // the ninth
  EXPECT_EQ(kIdleTaskStackErr, gIdleTaskError);
  EXPECT_EQ(1, alerts) << "the full stack is not reported to the user";
  EXPECT_EQ(kIdleTaskSlots, IdleTaskDepth());
  EXPECT_EQ(CountingTask, TopIdleTask());
  gTransportClock.flags.fetch_and(~kClockFlagHalted);
  while (IdleTaskDepth() > 0) PopIdleTask();
  gIdleTaskError = 0;
  PopIdleTask();  // below the first slot
  EXPECT_EQ(kIdleTaskStackErr, gIdleTaskError);
  gTransportClock.flags.fetch_and(~kClockFlagHalted);

  PushIdleTask(ReenteringTask);
  EXPECT_FALSE(RunIdleTask(false));
  EXPECT_TRUE(gReentered);
  EXPECT_EQ(1, gTaskRuns);
  // A task that stays on the stack does not hold DrainIdleTasks.
  DrainIdleTasks();
  EXPECT_EQ(2, gTaskRuns);
  PopIdleTask();
}

TEST_F(TransportTest, LocatingToANegativeTimeCodeLocatesToTickOne) {
  gTransportSong = MakeSong({TestTrack()}, {});
  LocateToTimecode(-500, 0.5f);
  EXPECT_EQ(1u, gLocatePoint.tick);
  EXPECT_EQ(0u, gLocatePoint.offset);
  LocateToTimecode(2400 * 2, 1.0f);  // two seconds at 120 beats per minute: four beats
  EXPECT_NEAR(1 + 4 * 480, double(gLocatePoint.tick), 1.0);
}

}  // namespace

namespace {

uint32_t PeriodOf(int32_t tempo) {
  SetTempoFromTable(tempo);
  return gTransportClock.periodMicroseconds;
}

TEST_F(TransportTest, TempoChangesAreScaledAndClampedIntoTheTables) {
  struct Case {
    uint16_t scale;
    int32_t tempo, plays;
  };
  const Case cases[] = {{2048, 1200, 1200}, {1024, 1100, 550}, {1024, 200, 120},
                        {8192, 4000, 4500}, {60000, 4000, 4500}};
  for (const Case& c : cases) {
    gTransportClock.tempoScale = c.scale;
    SetClockTempo(c.tempo);
    EXPECT_EQ(c.tempo, gTransportClock.tempo);
    uint32_t period = gTransportClock.periodMicroseconds;
    EXPECT_EQ(PeriodOf(c.plays), period) << c.scale << " " << c.tempo;
  }
  gTransportClock.tempoScale = 2048;
  // Below the table: the slowest tempo, never an entry before the table.
  ApplyTempo(50);
  uint32_t slowest = gTransportClock.periodMicroseconds;
  EXPECT_EQ(PeriodOf(120), slowest);
}

TEST_F(TransportTest, ATempoChangeWhilePlayingTakesEffectFromTheTickAfterTheArmedOne) {
  Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}, {481, 0x90, 61, 100, 10},
                                 {961, 0x90, 62, 100, 10}})}, {});
  gTransportSong = song;
  ::Play(1);
  RunTicks(481);
  SetClockTempo(2400);  // twice as fast from here
  RunTicks(961);
  std::vector<SentMessage> ons = NoteOns();
  ASSERT_EQ(3u, ons.size());
  // The fire already armed keeps the old period; the other 479 ticks run at the new one.
  double oldTick = double(ons[1].nanos - ons[0].nanos) / 480;
  EXPECT_NEAR(oldTick + 479 * oldTick / 2, double(ons[2].nanos - ons[1].nanos), 3000.0);
  EXPECT_EQ(0u, gTransportClock.lock.load());
}

}  // namespace

namespace {

// After the click settings change while stopped, the clock's bar and beat counters, which
// the click sender reads, stand on the located tick again by the song's meter, whatever they
// held before.
TEST_F(TransportTest, TheBarAndBeatStateIsPlacedAgainAtTheLocatePoint) {
  struct Case {
    uint8_t beatsPerBar;
    uint16_t ticksPerBeat;
    uint32_t tick;
    uint32_t bar;  // 1-based
    uint16_t beat, tickInBeat;
  } cases[] = {
      {4, 480, 1, 1, 0, 0},
      {4, 480, 1 + 5 * 480 + 7, 2, 1, 7},
      {6, 240, 1 + 7 * 240 + 3, 2, 1, 3},   // 6/8: six beats of an eighth to the bar
      {6, 240, 1 + 5 * 240 + 239, 1, 5, 239},
      {3, 480, 1 + 9 * 480, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.beatsPerBar) << "/" << c.ticksPerBeat << " at " << c.tick);
    Handle song = MakeSong({TestTrack()}, {});
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*song);
    bytes[kSongBeatsPerBar] = c.beatsPerBar;
    WriteU16BE(bytes + kSongTicksPerBeat, c.ticksPerBeat);
    SetCurrentSong(song);
    SetLocatePoint(c.tick);
    gTransportClock.bar = 77;
    gTransportClock.beatInBar = 3;
    gTransportClock.tickInBeat = 11;
    gTransportClock.beatsPerBar = 9;
    gTransportClock.ticksPerBeat = 100;
    RefreshBarBeatState();
    EXPECT_EQ(c.beatsPerBar, gTransportClock.beatsPerBar);
    EXPECT_EQ(c.ticksPerBeat, gTransportClock.ticksPerBeat);
    EXPECT_EQ(c.bar, gTransportClock.bar);
    EXPECT_EQ(c.beat, gTransportClock.beatInBar);
    EXPECT_EQ(c.tickInBeat, gTransportClock.tickInBeat);
    SetCurrentSong(Handle());
  }
}

}  // namespace
