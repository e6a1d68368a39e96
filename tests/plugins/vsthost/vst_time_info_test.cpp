// The time record a VST plug-in gets: sample position and rate, quarter-note position read
// through the song's tempo map, tempo, bar start and meter (4/4, 6/8, and at an odd
// resolution), the transport bits, and one record per instance or per thread, never shared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_state.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/audio_unit_callbacks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/host/vst_time_info.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/transport_tempo.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "tests/plugins/vsthost/vst_test_instance.h"
#include "tests/sequencer/transport/transport_fixture.h"

namespace {

using vsthost_test::TestVstInstance;

constexpr float kRate = 44100.0f;
constexpr VstInt32 kAsked = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                            kVstTimeSigValid | kVstSmpteValid | kVstClockValid |
                            kVstCyclePosValid | kVstAutomationWriting;

class VstTimeInfoTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    savedResolution_ = gTicksPerQuarter;
    savedSong_ = gCurrentSongHandle;
    gTicksPerQuarter = 480;
    gEngineSampleRate = kRate;
    gEngineSampleClock.store(0);
    gTransportClock.samplePosition = 0.0;
  }
  void TearDown() override {
    StorePluginRenderChannel(nullptr);
    SetCurrentSong(savedSong_);
    gTicksPerQuarter = savedResolution_;
    gTempoTableResolution = 480;
    BuildTempoTables();
    gEngineSampleClock.store(0);
    TransportTest::TearDown();
  }
  // A song in this meter with tempo changes, the current song and the transport's.
  Handle MeterSong(uint8_t beatsPerBar, uint8_t beatUnit, int32_t resolution = 480) {
    gTicksPerQuarter = resolution;
    gTempoTableResolution = resolution;
    BuildTempoTables();
    Handle song = MakeSong({Track({{1, 0x90, 60, 100, 10}})},
                           {{1 + 3 * resolution, 900}, {1 + 9 * resolution, 1500}}, 1200);
    uint8_t* s = reinterpret_cast<uint8_t*>(*song);
    WriteU16BE(s + kSongResolution, uint16_t(resolution));
    WriteU16BE(s + kSongTicksPerBeat, uint16_t(resolution * 4 / beatUnit));
    s[kSongBeatsPerBar] = beatsPerBar;
    SetCurrentSong(song);
    gTransportSong = song;
    RetryConductorPublication();  // the idle step: the engine's threads take it for current
    return song;
  }
  // The engine's sample clock at a tick of the current song.
  void EngineAtTick(int32_t tick) { gEngineSampleClock.store(TickToSamplePosition(tick, kRate)); }

  int32_t savedResolution_ = 0;
  Handle savedSong_;
};

// Playing: the bar start and the meter come from the song's map at the position, which is
// read from the engine's sample clock through the tempo changes.
TEST_F(VstTimeInfoTest, PlayingGivesBarsAndMeterFromTheSongsMap) {
  struct Case {
    uint8_t beatsPerBar, beatUnit;
    int32_t resolution;
    int32_t bar;        // 0-based bar of the position
    int32_t intoBar;    // ticks into it
  };
  const Case cases[] = {{4, 4, 480, 2, 700}, {6, 8, 480, 2, 500}, {6, 8, 120, 5, 77},
                        {3, 4, 480, 4, 1}, {7, 8, 96, 3, 300}};
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  for (const Case& c : cases) {
    const std::string meter = std::to_string(c.beatsPerBar) + "/" + std::to_string(c.beatUnit) +
                              " at " + std::to_string(c.resolution);
    MeterSong(c.beatsPerBar, c.beatUnit, c.resolution);
    ::Play(1);
    RunTicks(10);
    ASSERT_TRUE(IsClockTaskPlaying()) << meter;
    int32_t ticksPerBar = c.beatsPerBar * c.resolution * 4 / c.beatUnit;
    int32_t tick = 1 + c.bar * ticksPerBar + c.intoBar;
    EngineAtTick(tick);
    VstTimeInfo* info = FillInstanceTimeInfo(kAsked, plugin.instance());
    EXPECT_NEAR(info->ppqPos, double(tick - 1) / c.resolution, 1e-6) << meter;
    EXPECT_DOUBLE_EQ(info->barStartPos, double(c.bar * ticksPerBar) / c.resolution) << meter;
    EXPECT_EQ(info->timeSigNumerator, c.beatsPerBar) << meter;
    EXPECT_EQ(info->timeSigDenominator, c.beatUnit) << meter;
    EXPECT_TRUE(info->flags & kVstBarsValid) << meter;
    EXPECT_TRUE(info->flags & kVstTransportPlaying) << meter;
    EXPECT_DOUBLE_EQ(info->samplePos, double(TickToSamplePosition(tick, kRate))) << meter;
    EXPECT_EQ(info->sampleRate, kRate);
    StopTransport(false);
  }
}

// Stopped: no bar position, the meter of the conductor's current state; the flags the host
// never fills are taken out of the answer and the transport bits are its own.
TEST_F(VstTimeInfoTest, StoppedGivesNoBarsAndTakesOutWhatItNeverFills) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  MeterSong(6, 8);
  gConductorState.beatsPerBar = 6;
  gConductorState.ticksPerBeat = 240;
  gTransportClock.tempo = 1200;
  int32_t tick = 1 + 10 * 480 + 100;  // behind both tempo changes
  EngineAtTick(tick);
  VstTimeInfo* info = FillInstanceTimeInfo(kAsked, plugin.instance());
  EXPECT_EQ(info, &plugin.instance()->timeInfo);
  EXPECT_NEAR(info->ppqPos, double(tick - 1) / 480, 1e-6);
  EXPECT_DOUBLE_EQ(info->tempo, 120.0);
  EXPECT_EQ(info->barStartPos, 0.0);
  EXPECT_EQ(info->timeSigNumerator, 6);
  EXPECT_EQ(info->timeSigDenominator, 8);
  VstInt32 dropped = kVstNanosValid | kVstSmpteValid | kVstClockValid | kVstBarsValid |
                     kVstAutomationWriting | kVstTransportPlaying | kVstTransportChanged;
  EXPECT_EQ(info->flags & dropped, 0);
  EXPECT_EQ(info->flags & (kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid),
            kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid);
  // No meter known at all: a denominator of 4.
  gConductorState.ticksPerBeat = 0;
  EXPECT_EQ(FillInstanceTimeInfo(kAsked, plugin.instance())->timeSigDenominator, 4);
}

// What a plug-in is told of the transport in each state of the transport and of a followed
// source: playing only while a pass plays, bar positions with it; a time code or a MIDI
// continue received while the song is stopped neither plays it nor gives bars, and the sync
// bits that time code and clocks keep moving are no transport change.
TEST_F(VstTimeInfoTest, APluginIsToldPlayingOnlyWhileAPassPlays) {
  const uint8_t locate[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x02, 0x05, 0xF7};
  const uint8_t firstHalf[] = {0xF1, 0x05, 0xF1, 0x10, 0xF1, 0x22, 0xF1, 0x30};
  const uint8_t secondHalf[] = {0xF1, 0x40, 0xF1, 0x50, 0xF1, 0x60, 0xF1, 0x76};
  const uint8_t clocks[] = {0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8};
  auto play = [this] {
    ::Play(1);
    RunTicks(10);
  };
  auto timeCode = [&] {
    ReceiveMtcMessage(firstHalf, 8, 0, 0);
    ReceiveMtcMessage(secondHalf, 8, 0, 0);
    ReceiveMtcMessage(firstHalf, 8, 0, 0);
  };
  auto midiClocks = [&] { ReceiveMidiClockMessage(clocks, 7, 0, 0); };
  auto nothing = [] {};
  struct Case {
    const char* state;
    std::function<void()> enter, arriving;  // arriving: between the last two questions
    bool playing, bars, cycling;
  };
  const Case cases[] = {
      {"stopped", nothing, nothing, false, false, false},
      {"stopped, a time-code locate and time code received",
       [&] { ReceiveMtcMessage(locate, 10, 0, 0); }, timeCode, false, false, false},
      {"stopped, a MIDI continue and clocks received", [] { ReceiveMidiClockByte(0xFB); },
       midiClocks, false, false, false},
      {"playing", play, nothing, true, true, false},
      {"playing, time code received", play, timeCode, true, true, false},
      {"playing, MIDI clocks received", play, midiClocks, true, true, false},
      {"playing a cycle",
       [&] {
         SetCycleStart(1);
         SetCycleStop(1 + 8 * 1440);
         SetCycleMode(true);
         play();
       },
       nothing, true, true, true},
      {"stopped after playing", [&] { play(); StopTransport(false); }, nothing, false, false, false},
  };
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  for (const Case& c : cases) {
    MeterSong(6, 8);
    EngineAtTick(1 + 2 * 1440 + 100);  // bar 3 of 6/8 at 480 a quarter
    FillInstanceTimeInfo(kVstTransportChanged, plugin.instance());  // the state before
    c.enter();
    FillInstanceTimeInfo(kVstTransportChanged, plugin.instance());  // told of the change
    c.arriving();
    VstTimeInfo* info = FillInstanceTimeInfo(kAsked | kVstTransportChanged, plugin.instance());
    EXPECT_EQ((info->flags & kVstTransportPlaying) != 0, c.playing) << c.state;
    EXPECT_EQ((info->flags & kVstBarsValid) != 0, c.bars) << c.state;
    EXPECT_EQ((info->flags & kVstTransportCycleActive) != 0, c.cycling) << c.state;
    EXPECT_EQ(info->flags & kVstTransportChanged, 0) << c.state << ": nothing a plug-in sees changed";
    if (c.bars) {
      EXPECT_DOUBLE_EQ(info->barStartPos, 2 * 1440 / 480.0) << c.state;
      EXPECT_EQ(info->timeSigNumerator, 6) << c.state;
      EXPECT_EQ(info->timeSigDenominator, 8) << c.state;
    }
    Boolean playing = 2, cycling = 2;
    GetTransportState(nullptr, &playing, nullptr, nullptr, &cycling, nullptr, nullptr);
    EXPECT_EQ(playing != 0, c.playing) << c.state << ": an LV2 plug-in is told otherwise";
    EXPECT_EQ(cycling != 0, c.cycling) << c.state;
    StopTransport(false);
    SetCycleMode(false);
    gTransportClock.runBits = gTransportClock.playBits = 0;
    gTransportClock.tickDebt = 0;
    gAudioClockMode = 0;
    ResetMtcReceiver();
    ResetMidiClockInput();
    KeepTransportRequestBits(0);
  }
}

// The transport-changed bit is set once for each change of the play state an instance has
// not seen yet.
TEST_F(VstTimeInfoTest, TransportChangedIsReportedOncePerChange) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  MeterSong(4, 4);
  auto changed = [&] {
    return (FillInstanceTimeInfo(kVstTransportChanged, plugin.instance())->flags &
            kVstTransportChanged) != 0;
  };
  changed();
  EXPECT_FALSE(changed());
  ::Play(1);
  RunTicks(5);
  EXPECT_TRUE(changed());
  EXPECT_FALSE(changed());
  StopTransport(false);
  EXPECT_TRUE(changed());
  EXPECT_FALSE(changed());
  // A caller that is not an instance yet has nothing to compare with.
  EXPECT_EQ(FillVstTimeInfo(kVstTransportChanged, nullptr)->flags & kVstTransportChanged, 0);
}

// Each instance has its own record and each thread its own record for callers that are not
// instances: a render on the engine thread never overwrites what the main thread was given.
TEST_F(VstTimeInfoTest, RecordsAreNeverSharedBetweenThreadsOrInstances) {
  TestVstInstance first(vsthost_test::kLspCompressor), second(vsthost_test::kDpfBitcrush);
  ASSERT_TRUE(first.ok() && second.ok());
  MeterSong(4, 4);
  EngineAtTick(1 + 480);
  VstTimeInfo* mainRecord = FillVstTimeInfo(kVstPpqPosValid, nullptr);
  double mainPosition = mainRecord->samplePos;
  VstTimeInfo* engineRecord = nullptr;
  std::thread engine([&] {
    EngineChannel channel;
    channel.position = 123456;
    channel.sampleRate = 48000.0f;
    StorePluginRenderChannel(&channel);
    engineRecord = FillVstTimeInfo(kVstPpqPosValid, nullptr);
    EXPECT_EQ(engineRecord->samplePos, 123456.0);
    EXPECT_EQ(engineRecord->sampleRate, 48000.0);
    EXPECT_EQ(HandleAudioMasterCall(nullptr, kAudioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0),
              kVstProcessLevelRealtime);
    StorePluginRenderChannel(nullptr);
  });
  engine.join();
  EXPECT_NE(engineRecord, mainRecord);
  EXPECT_EQ(mainRecord->samplePos, mainPosition);
  EXPECT_EQ(mainRecord->sampleRate, kRate);
  EXPECT_EQ(GetPluginRenderChannel(), nullptr) << "the engine's channel is its own thread's";
  VstTimeInfo* a = FillVstTimeInfo(kVstPpqPosValid, first.effect());
  VstTimeInfo* b = FillVstTimeInfo(kVstPpqPosValid, second.effect());
  EXPECT_EQ(a, &first.instance()->timeInfo);
  EXPECT_EQ(b, &second.instance()->timeInfo);
  // The callback answers the same record's address.
  EXPECT_EQ(HandleAudioMasterCall(first.effect(), kAudioMasterGetTime, 0, kVstPpqPosValid, nullptr, 0),
            reinterpret_cast<VstIntPtr>(a));
}

// While a channel renders, the record holds the channel's position less the start delay
// still ahead and the channel's own tempo word (the alternative one for an instance that
// follows it).
TEST_F(VstTimeInfoTest, ARenderingChannelGivesItsTempoWordAndLatencyOffset) {
  TestVstInstance plugin(vsthost_test::kLspCompressor);
  ASSERT_TRUE(plugin.ok());
  MeterSong(6, 8);
  EngineChannel channel;
  channel.position = 50000;
  channel.startDelay = 1000;
  channel.sampleRate = 48000.0f;
  channel.tempoWord = 1375;
  channel.alternativeTempoWord = 900;
  StorePluginRenderChannel(&channel);
  VstTimeInfo* info = FillVstTimeInfo(kVstTempoValid, nullptr);
  EXPECT_EQ(49000.0, info->samplePos);
  EXPECT_DOUBLE_EQ(137.5, info->tempo);
  plugin.instance()->stateFlags |= kPluginStateAltTempo;
  info = FillVstTimeInfo(kVstTempoValid, plugin.effect());
  EXPECT_DOUBLE_EQ(90.0, info->tempo);
  StorePluginRenderChannel(nullptr);
}

// audioMasterTempoAt: beats per minute x 10000, the song's tempo, the conductor's tempo at
// the position, 100 beats per minute without a song.
TEST_F(VstTimeInfoTest, TempoAtAnswersBeatsPerMinuteTimes10000) {
  SetCurrentSong(Handle());
  gTransportSong = Handle();
  RetryConductorPublication();
  EXPECT_EQ(GetVstTempoAt(0), 1000000);
  MeterSong(4, 4);
  EXPECT_EQ(HandleAudioMasterCall(nullptr, kAudioMasterTempoAt, 0, 0, nullptr, 0), 1200000);
  uint8_t follow = gClockConductorFollow;
  gClockConductorFollow = 1;
  int32_t late = int32_t(TickToSamplePosition(1 + 10 * 480, gEngineSampleRate));
  EXPECT_EQ(GetVstTempoAt(late), 1500000);
  EXPECT_EQ(GetVstTempoAt(0), 1200000) << "position 0 reads the song's tempo";
  gClockConductorFollow = follow;
}

// A tempo-synced plug-in asks for the tempo at sample positions of a song whose tempo climbs
// bar by bar (in 4/4 and in 6/8), the clock not following the conductor as when the program
// plays: it is told the tempo of the bar it asks in, not the song's first. The positions are
// worked out here from the bar lengths and tempos; while a channel renders at a rate of its
// own, the position is on the channel's timeline.
TEST_F(VstTimeInfoTest, TempoAtFollowsARampOfTempoChanges) {
  struct Song {
    uint8_t beatsPerBar, beatUnit;
    std::vector<uint16_t> tempos;  // tenths of a beat per minute, one a bar from bar 1
  };
  const Song songs[] = {{4, 4, {1000, 1100, 1200, 1300, 1400, 1500}},
                        {6, 8, {900, 1050, 1237, 1350, 1500, 1650}}};
  const float channelRate = 96000.0f;  // the engine runs at kRate
  uint8_t follow = gClockConductorFollow;
  gClockConductorFollow = 0;
  for (const Song& song : songs) {
    const int32_t ticksPerBar = song.beatsPerBar * 480 * 4 / song.beatUnit;
    std::vector<std::pair<int32_t, uint16_t>> changes;
    for (size_t k = 1; k < song.tempos.size(); ++k) changes.push_back({1 + int32_t(k) * ticksPerBar, song.tempos[k]});
    Handle made = MakeSong({Track({{1, 0x90, 60, 100, 10}})}, changes, song.tempos[0]);
    uint8_t* s = reinterpret_cast<uint8_t*>(*made);
    WriteU16BE(s + kSongTicksPerBeat, uint16_t(480 * 4 / song.beatUnit));
    s[kSongBeatsPerBar] = song.beatsPerBar;
    SetCurrentSong(made);
    gTransportSong = made;
    RetryConductorPublication();
    double barStart = 0.0;  // seconds
    for (size_t k = 0; k < song.tempos.size(); ++k) {
      const double barSeconds = ticksPerBar * 60.0 / (song.tempos[k] / 10.0) / 480.0;
      const double middle = barStart + barSeconds / 2;
      barStart += barSeconds;
      const std::string what = std::to_string(song.beatsPerBar) + "/" + std::to_string(song.beatUnit) + " bar " +
                               std::to_string(k + 1);
      EXPECT_EQ(GetVstTempoAt(int32_t(std::lround(middle * kRate))), song.tempos[k] * 1000) << what;
      EngineChannel channel;
      channel.sampleRate = channelRate;
      StorePluginRenderChannel(&channel);
      int32_t tempo = GetVstTempoAt(int32_t(std::lround(middle * channelRate)));
      StorePluginRenderChannel(nullptr);
      EXPECT_EQ(tempo, song.tempos[k] * 1000) << what << ", a channel rendering at 96000";
    }
  }
  gClockConductorFollow = follow;
}

// A plug-in asks for the time on the engine's thread while the main thread has another song
// current for a moment (a context pushed, a song visited), or while the current song's block
// is being freed: it is answered from the current song as the idle step published it, never
// from the song the main thread points at.
TEST_F(VstTimeInfoTest, APluginIsAnsweredFromTheSongPublishedAsCurrent) {
  Handle song = MeterSong(6, 8);
  uint8_t follow = gClockConductorFollow;
  gClockConductorFollow = 1;
  int32_t late = int32_t(TickToSamplePosition(1 + 10 * 480, kRate));
  auto ask = [late] {
    std::pair<double, int32_t> answer;
    std::thread([&] { answer = {SamplePositionToCallbackTick(late, kRate), GetVstTempoAt(late)}; }).join();
    return answer;
  };
  const std::pair<double, int32_t> published = ask();
  EXPECT_EQ(published.second, 1500000);

  Handle other = MakeSong({Track({{1, 0x90, 60, 100, 10}})}, {{1 + 480, 700}}, 600);
  ASSERT_TRUE(PublishConductorMap(reinterpret_cast<uint8_t*>(*other)));
  SetCurrentSong(other);
  EXPECT_EQ(published, ask()) << "another song current for a moment";
  std::vector<uint8_t> freed(kSongHeaderSize, 0xDD);  // what a freed block is filled with
  gCurrentSong = freed.data();
  EXPECT_EQ(published, ask()) << "the current song's block freed";
  SetCurrentSong(song);
  gClockConductorFollow = follow;
}

// While another song plays than the one current, the tempo a plug-in is told at a sample
// position is the playing song's at its own tick there, not at the tick the current song's map
// gives that position.
TEST_F(VstTimeInfoTest, TheTempoIsThePlayingSongsAtItsOwnTick) {
  Handle song = MeterSong(6, 8);
  uint8_t follow = gClockConductorFollow;
  gClockConductorFollow = 1;
  const int32_t late = int32_t(TickToSamplePosition(1 + 10 * 480, kRate));  // 4 s at 150 bpm
  // 60 bpm until tick 3001, 90 after: 4 s is tick 1921, before the change.
  Handle other = MakeSong({Track({{1, 0x90, 60, 100, 10}})}, {{1 + 3000, 900}}, 600);
  SetCurrentSong(song);
  ASSERT_TRUE(PublishConductorMap(reinterpret_cast<uint8_t*>(*song)));
  ASSERT_TRUE(PublishConductorMap(reinterpret_cast<uint8_t*>(*other)));
  Handle playingWas = gTransportClock.playingSong;
  gTransportClock.playingSong = other;
  int32_t tempo = 0;
  std::thread([&] { tempo = GetVstTempoAt(late); }).join();
  gTransportClock.playingSong = playingWas;
  gClockConductorFollow = follow;
  EXPECT_EQ(600000, tempo) << "the tick was taken from the current song's map";
}

}  // namespace
