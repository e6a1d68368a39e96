// The ReWire mixer host against the tests' own library (fixture/): its device listed, opened
// and selected by the menu's command, driven once per buffer with its stereo ramp arriving
// sample-exact, the MIDI of a port channel reaching the device's bus and channel, the devices'
// transport requests taken, the event device's MIDI handed to the MIDI input, and closing
// refused by a device or done at quit. The devices' audio has its aux bus in the mixer, made by
// the idle pass and given back at close; the engine's channel of that bus carries the ramp
// sample-exact under what the sends add, and plays it onto its device pair at its strip's level.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/realtime_processors.h"
#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_state.h"
#include "audio/render/aux_bus_mix.h"
#include "audio/render/output_render.h"
#include "audio/render/rewire_bus_feed.h"
#include "audio/render/stream_accumulate.h"
#include "plugins/rewire/rewire_bus.h"
#include "plugins/rewire/rewire_drive.h"
#include "plugins/rewire/rewire_host.h"
#include "plugins/rewire/rewire_library.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/timebase.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/plugin_hooks.h"
#include "song_dialogs/output_choices.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 256;

class ReWireHost : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_DIRS", (local_.path() + ":" + local_.path()).c_str(), 1);
    fs::path folder = fs::path(local_.path()) / "Propellerhead Software" / "ReWire" / "ReWire.bundle";
    fs::create_directories(folder);
    fs::copy_file(std::string(ZARIN_REWIRE_FIXTURES) + "/rewire_fixture_full.so", folder / "rewire-host.so");
    ASSERT_TRUE(zarin_test::WriteWholeFile((folder / "Info").string(),
                                           "CFBundleExecutable = rewire-host.so\nCFBundleShortVersionString = 1.10.0\n"));
    gAudioBufferFrames.store(kFrames);
    gReWireState = 0;
    gReWireRequests.reposition.store(0);
    gReWireRequests.playWanted.store(0);
    gReWireRequests.playRequest.store(-1);
    gReWireRequests.positionToSend.store(0);  // no reposition value left waiting by another test
    gReWireRequests.lastSent.store(0);
    ASSERT_EQ(noErr, CreateInstrumentTable(3, kDeviceKindAudio));
  }
  void TearDown() override {
    if (IsReWireHostOpen()) {
      *Symbol<int32_t>("gFixtureDeviceCloseOk") = 1;
      EXPECT_EQ(0, CloseReWireHost());
    }
    gEnginePluginHooks.renderReWireBus = nullptr;
    gInstrumentPluginHooks.reWirePortName = nullptr;
    gAuxBusChannels = nullptr;
    gRenderBuffers = RenderBufferTables();
    DisposeInstrumentTable();
    unsetenv("XDG_DATA_DIRS");
  }
  static std::string AuxName(int32_t bus) {
    const uint8_t* record = GetInstrumentRecord(gInstrumentCount + bus);
    return std::string(reinterpret_cast<const char*>(record + kInstName + 1), record[kInstName]);
  }
  // A global of the loaded fixture.
  template <typename T>
  static T* Symbol(const char* name) {
    Dl_info info{};
    if (!GetReWireEntry(kRWOpen) || !dladdr(GetReWireEntry(kRWOpen), &info)) return nullptr;
    void* module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    T* symbol = module ? static_cast<T*>(dlsym(module, name)) : nullptr;
    if (module) dlclose(module);
    return symbol;
  }
  // One buffer rendered: the device's two channels.
  void Render(std::vector<float>* left, std::vector<float>* right) {
    left->assign(kFrames, 9.0f);
    right->assign(kFrames, 9.0f);
    ASSERT_EQ(0, RenderReWireBus(left->data(), right->data(), kFrames));
  }
  zarin_test::TempFolder local_;
};

TEST_F(ReWireHost, TheMenuOpensTheHostAndTheDeviceRampArrivesSampleExact) {
  RunReWireCommand(1);  // "Enable ReWire"
  ASSERT_TRUE(IsReWireHostOpen());
  EXPECT_TRUE(gReWireState & kReWireFlagOn);
  EXPECT_TRUE(gReWireState & kReWireFlagFollow) << "selecting an event device follows its transport";
  ASSERT_EQ(1, CountReWireDevices());
  EXPECT_TRUE(IsAudioEngineNeeded()) << "an open device keeps the engine running";
  EXPECT_STREQ("Ramp Device", GetReWireDeviceName(0));
  EXPECT_EQ(0, gReWireCurrentDevice);
  EXPECT_EQ(1, Symbol<int32_t>("gFixtureCalls")[kRWLaunchPanelApp]) << "the event device's panel runs";
  std::vector<float> left, right;
  for (int32_t buffer = 0; buffer < 3; ++buffer) {
    Render(&left, &right);
    for (int32_t i = 0; i < kFrames; ++i) {
      float expected = float(buffer * kFrames + i) / 65536.0f;
      ASSERT_EQ(expected, left[size_t(i)]) << "buffer " << buffer << " frame " << i;
      ASSERT_EQ(-expected / 2, right[size_t(i)]) << "buffer " << buffer << " frame " << i;
    }
  }
  EXPECT_EQ(3u, *Symbol<uint32_t>("gFixtureChannels")) << "both channels asked for";
  EXPECT_EQ(uint32_t(kFrames), *Symbol<uint32_t>("gFixtureFrames"));
}

TEST_F(ReWireHost, PortChannelsAddressTheDevicesBusAndChannel) {
  RunReWireCommand(kReWireFirstDeviceCommand);  // the device's item
  ASSERT_TRUE(IsReWireHostOpen());
  ASSERT_EQ(1, CountReWireChannels()) << "the unused channel is not listed";
  uint16_t bus = 9, channel = 9;
  ASSERT_TRUE(GetReWirePortTarget(GetReWirePortChannel(0), &bus, &channel));
  EXPECT_EQ(0, bus);
  EXPECT_EQ(0, channel);
  Str255 name;
  GetReWirePortName(GetReWirePortChannel(0), name);
  EXPECT_EQ("Lead", std::string(reinterpret_cast<char*>(name + 1), name[0]));
  RunReWireCommand(3);  // every channel
  ASSERT_EQ(2, CountReWireChannels());
  EXPECT_EQ(0, GetReWirePortChannel(0)) << "a channel read again keeps its port";
  ASSERT_TRUE(QueueReWireMidi(ReWireMidiEvent{10, 1, 0x93, 60, 0}));
  std::vector<float> left, right;
  Render(&left, &right);
  ASSERT_EQ(1, *Symbol<int32_t>("gFixtureReceivedCount"));
  const ReWireEvent& e = Symbol<ReWireEvent>("gFixtureReceived")[0];
  EXPECT_EQ(kReWireEventMidi, e.type);
  EXPECT_EQ(10u, e.value);
  EXPECT_EQ(0, e.bus);
  EXPECT_EQ(1, e.channel);
  EXPECT_EQ(0x80, e.status) << "a note-on without velocity goes as a note-off";
  EXPECT_EQ(60, e.data1);
}

// The output pop-ups of instruments and tracks offer the event device's port channels, named
// as the device names them, while the host is open; an aux bus's pop-up never does.
TEST_F(ReWireHost, TheOutputMenusOfferTheEventDevicesPortChannels) {
  InstallReWireEngineHooks();  // the names of the port channels
  auto listed = [](uint8_t mask, uint8_t port) { return FindOutputChoiceIndex(mask, kDeviceKindReWire, port); };
  EXPECT_EQ(-1, listed(kInstrumentOutputMask, 0)) << "nothing while ReWire is closed";
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  RunReWireCommand(3);  // every channel: "Spare" too
  ASSERT_EQ(2, CountReWireChannels());
  struct Case {
    uint8_t mask;
    int32_t port;
    const char* name;  // null: not listed
  };
  const Case cases[] = {{kInstrumentOutputMask, 0, "Lead"},
                        {kAudioTrackOutputMask, 1, "Spare"},
                        {kInstrumentOutputMask, 2, nullptr},
                        {kBusOutputMask, 0, nullptr}};
  for (const Case& c : cases) {
    int32_t index = listed(c.mask, uint8_t(c.port));
    if (!c.name) {
      EXPECT_EQ(-1, index) << int(c.mask) << " " << c.port;
      continue;
    }
    ASSERT_GE(index, 0) << int(c.mask) << " " << c.port;
    gOutputChoiceMask = c.mask;
    Str255 name;
    uint8_t kind = 0, port = 0;
    GetOutputChoice(index, name, &kind, &port);
    EXPECT_EQ(kDeviceKindReWire, kind);
    EXPECT_EQ(c.port, port);
    EXPECT_EQ(c.name, std::string(reinterpret_cast<char*>(name + 1), name[0]));
  }
  StringPtr shown = BuildOutputKindName(kDeviceKindReWire, 1);
  EXPECT_EQ("Spare", std::string(reinterpret_cast<char*>(shown + 1), shown[0])) << "a track's output is named so";
  ASSERT_EQ(0, CloseReWireHost());
  EXPECT_EQ(-1, listed(kInstrumentOutputMask, 0)) << "gone once the host closed";
  shown = BuildOutputKindName(kDeviceKindReWire, 1);
  EXPECT_EQ("ReWire 2", std::string(reinterpret_cast<char*>(shown + 1), shown[0])) << "closed: the kind's own name";
}

// The engine's buffer size and rate reach the library when either changes (the rate as whole
// hertz), and the host is open again after each.
TEST_F(ReWireHost, ANewBufferSizeOrRateReachesTheLibrary) {
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  const int32_t* calls = Symbol<int32_t>("gFixtureCalls");
  struct Case {
    int32_t frames;
    double rate;
    int32_t newCalls;
  };
  const Case cases[] = {{512, 48000.0, 1}, {512, 48000.0, 0}, {512, 48000.7, 0}, {512, 44100.0, 1}, {kFrames, 44100.0, 1}};
  for (const Case& c : cases) {
    const int32_t before = calls[kRWSetAudioInfo];
    EXPECT_EQ(0, SetReWireAudioInfo(c.frames, c.rate));
    EXPECT_EQ(c.newCalls, calls[kRWSetAudioInfo] - before) << c.frames << " " << c.rate;
    EXPECT_TRUE(IsReWireHostOpen());
  }
  std::vector<float> left, right;
  Render(&left, &right);
  EXPECT_EQ(uint32_t(kFrames), *Symbol<uint32_t>("gFixtureFrames"));
}

TEST_F(ReWireHost, TheDevicesTransportRequestsAreTaken) {
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  ReWireEvent* answer = Symbol<ReWireEvent>("gFixtureAnswer");
  answer[0] = ReWireEvent{};
  answer[0].type = kReWireEventReposition;
  answer[0].value = uint32_t(kReWirePpq) * 4;  // the second bar of 4/4
  answer[1] = ReWireEvent{};
  answer[1].type = kReWireEventTempo;
  answer[1].value = 133000;
  std::vector<float> left, right;
  Render(&left, &right);
  ReWireIdle();
  EXPECT_EQ(uint32_t(4 * gTicksPerQuarter + 1), gLocatePoint.tick) << "the song moved to the device's position";
  Render(&left, &right);
  EXPECT_EQ(kReWireModeRepositioned, *Symbol<uint32_t>("gFixtureMode")) << "the device hears of the reposition";
  ASSERT_GE(*Symbol<int32_t>("gFixtureReceivedCount"), 1);
  EXPECT_EQ(kReWireEventSetPosition, Symbol<ReWireEvent>("gFixtureReceived")[0].type);
  EXPECT_EQ(133000u, *Symbol<uint32_t>("gFixtureTempo")) << "stopped, the device's tempo is kept";
  // Without following, a play request only changes the mode the devices are given.
  RunReWireCommand(2);
  ASSERT_FALSE(gReWireState & kReWireFlagFollow);
  answer[0] = ReWireEvent{};
  answer[0].type = kReWireEventPlay;
  Render(&left, &right);
  Render(&left, &right);
  EXPECT_EQ(kReWireModePlaying, *Symbol<uint32_t>("gFixtureMode"));
  EXPECT_EQ(-1, gReWireRequests.playRequest.load());
}

// The event device's channel messages reach the real-time processors' input by the idle pass,
// on the device's channel and at the song's tick; what is no channel message is not taken.
TEST_F(ReWireHost, TheEventDevicesMidiReachesTheProcessors) {
  RealtimeProcessor* input = CreateDefaultInputProcessor();
  ASSERT_NE(nullptr, input);
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  struct Sent {
    uint16_t status, channel;
    int16_t data1, data2;
  } sent[] = {{0x90, 3, 60, 100}, {0xB0, 15, 7, 90}, {0xC0, 0, 12, 0}, {0xF0, 0, 1, 2}, {0x80, 9, 61, 0}};
  const RingMessage expected[] = {{0, 0x93, 60, 100}, {0, 0xBF, 7, 90}, {0, 0xC0, 12, kOneDataByte}, {0, 0x89, 61, 0}};
  ReWireEvent* answer = Symbol<ReWireEvent>("gFixtureAnswer");
  for (size_t i = 0; i < std::size(sent); ++i) {
    answer[i] = ReWireEvent{};
    answer[i].type = kReWireEventMidi;
    answer[i].status = sent[i].status;
    answer[i].channel = sent[i].channel;
    answer[i].data1 = sent[i].data1;
    answer[i].data2 = sent[i].data2;
  }
  gTransportClock.songTick.store(481);
  std::vector<float> left, right;
  Render(&left, &right);
  answer[0] = ReWireEvent{};  // the next drives answer nothing
  RingMessage m;
  EXPECT_FALSE(PopMidiInputRing(input, &m)) << "the messages wait for the idle pass";
  ReWireIdle();
  std::vector<RingMessage> heard;
  while (PopMidiInputRing(input, &m)) heard.push_back(m);
  ASSERT_EQ(std::size(expected), heard.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(481u, heard[i].tick) << i;
    EXPECT_EQ(expected[i].status, heard[i].status) << i;
    EXPECT_EQ(expected[i].data1, heard[i].data1) << i;
    EXPECT_EQ(expected[i].data2, heard[i].data2) << i;
  }
  DisposeDefaultInputProcessor();
}

TEST_F(ReWireHost, ADeviceThatRefusesKeepsTheHostOpenAndQuitClosesIt) {
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  *Symbol<int32_t>("gFixtureDeviceCloseOk") = 0;
  EXPECT_EQ(75, CloseReWireHost());
  EXPECT_TRUE(IsReWireHostOpen());
  *Symbol<int32_t>("gFixtureDeviceCloseOk") = 1;
  RunReWireCommand(kReWireClose);
  EXPECT_FALSE(IsReWireHostOpen());
  EXPECT_FALSE(IsAudioEngineNeeded()) << "no song, no devices";
  EXPECT_FALSE(IsReWireLibraryOpen());
  EXPECT_EQ(0u, CountReWireBundleOpeners());
  EXPECT_FALSE(gReWireState & kReWireFlagOn);
  std::vector<float> left, right;
  Render(&left, &right);
  EXPECT_EQ(0.0f, left[5]) << "a closed host renders silence";
}

TEST_F(ReWireHost, TheIdleMakesTheDevicesAuxBusAndClosingGivesItBack) {
  ASSERT_EQ(noErr, SetAuxBusCount(1, kDeviceKindAudio, 0, false));  // a bus of the user's own
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  EXPECT_EQ(-1, FindReWireAuxBus()) << "the bus is made by the idle pass";
  ReWireIdle();
  ASSERT_TRUE(IsReWireHostOpen());
  ASSERT_EQ(2, gAuxBusCount) << "a new bus, the user's left alone";
  ASSERT_EQ(1, FindReWireAuxBus());
  EXPECT_EQ("Aux 2", AuxName(1));
  EXPECT_EQ(127, GetInstrumentVolume(GetInstrumentRecord(gInstrumentCount + 1)));
  EXPECT_FALSE(GetInstrumentRecord(gInstrumentCount)[kInstFlags] & kInstFlagReWireBus);
  ReWireIdle();
  EXPECT_EQ(2, gAuxBusCount) << "made once";
  ASSERT_EQ(0, CloseReWireHost());
  EXPECT_EQ(-1, FindReWireAuxBus());
  EXPECT_EQ(2, gAuxBusCount) << "the bus stays, without its flag";
  EXPECT_EQ("Aux 2", AuxName(1));
}

TEST_F(ReWireHost, WithEveryAuxBusInUseTheIdleClosesTheHost) {
  ASSERT_EQ(noErr, SetAuxBusCount(kMaxAuxBuses, kDeviceKindAudio, 0, false));
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  ReWireIdle();
  EXPECT_FALSE(IsReWireHostOpen());
  EXPECT_EQ(-1, FindReWireAuxBus());
}

// The engine's side: the channel of the ReWire bus takes the devices' buffer into its half as
// the first writer, and a send mixed in afterwards adds to it.
TEST_F(ReWireHost, TheBusChannelsHalfCarriesTheRampSampleExactUnderTheSends) {
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  InstallReWireEngineHooks();
  AudioDriverOps device{}, other{};
  auto bus = std::make_unique<EngineChannel>();
  std::vector<float> half(2 * kFrames, 7.0f), scratchLeft(kFrames), scratchRight(kFrames);
  bus->device = &device;
  bus->busSource = 1;
  bus->auxBus = 1;
  bus->rewireBus = 1;
  bus->sampleBits = 32;
  bus->frameChannels = 2;
  bus->framesPerBlock = int16_t(kFrames);
  bus->mixBuffer[1] = half.data();
  gAuxBusChannels = bus.get();
  gRenderBuffers.chain[0] = scratchLeft.data();
  gRenderBuffers.chain[1] = scratchRight.data();
  gRenderBuffers.chainFrames = kFrames;
  FeedReWireBus(&other, 1);
  EXPECT_EQ(0u, *Symbol<uint64_t>("gFixtureFramesMade")) << "another device's cycle drives nothing";
  bus->selectorRendered[1] = 1;  // the 7s are an earlier cycle's: the devices write first
  FeedReWireBus(&device, 1);
  std::vector<float> send(2 * kFrames);
  for (int32_t i = 0; i < 2 * kFrames; ++i) send[size_t(i)] = 0.25f;
  AccumulateFloat(send.data(), bus.get(), 1, kFrames, 32768, 32768, 2, 1.0f / 32768.0f);
  for (int32_t i = 0; i < kFrames; ++i) {
    float ramp = float(i) / 65536.0f;
    ASSERT_EQ(ramp + 0.25f, half[size_t(2 * i)]) << "frame " << i;
    ASSERT_EQ(-ramp / 2 + 0.25f, half[size_t(2 * i + 1)]) << "frame " << i;
  }
  EXPECT_EQ(1, bus->selectorRendered[1]);
  bus->stopped = 1;
  FeedReWireBus(&device, 1);
  EXPECT_EQ(uint64_t(kFrames), *Symbol<uint64_t>("gFixtureFramesMade")) << "a stopped bus drives nothing";
  gAuxBusChannels = nullptr;
}

// The bus is heard: cycle after cycle its half, leveled and panned by its strip, reaches the
// device pair it plays on with the ramp running on without a gap or a repeated frame.
TEST_F(ReWireHost, TheRampIsHeardOnTheBussOutputPairAtItsStripLevel) {
  struct LevelCase {
    int32_t level, pan;
    float left, right;  // per unit of the ramp
  };
  const LevelCase cases[] = {
      {32768, 64, 1.0f, -1.0f}, {16384, 64, 0.5f, -0.5f}, {32768, 0, 1.0f, 0.0f}, {0, 64, 0.0f, 0.0f}};
  RunReWireCommand(1);
  ASSERT_TRUE(IsReWireHostOpen());
  InstallReWireEngineHooks();
  uint64_t made = *Symbol<uint64_t>("gFixtureFramesMade");
  for (const LevelCase& c : cases) {
    AudioDriverOps device{};
    EngineChannel bus;
    bus.device = &device;
    bus.busSource = bus.auxBus = bus.rewireBus = bus.noTrack = 1;
    bus.sampleBits = bus.outputWidth = 32;
    bus.frameChannels = 2;
    bus.framesPerBlock = int16_t(kFrames);
    bus.channelFlags = kChannelAudible | kChannelSkipRenderer;
    SetChannelGains(c.level, c.pan, &bus.gainLeft, &bus.gainRight);
    ASSERT_EQ(noErr, AllocateChannelBlocks(&bus, kFrames));
    gAuxBusChannels = &bus;
    std::vector<float> scratchLeft(kFrames), scratchRight(kFrames), out(2 * kFrames);
    gRenderBuffers.chain[0] = scratchLeft.data();
    gRenderBuffers.chain[1] = scratchRight.data();
    gRenderBuffers.chainFrames = kFrames;
    std::vector<uint8_t> listBytes(AudioBufferListSize(1));
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    list->mNumberBuffers = 1;
    list->mBuffers[0].mNumberChannels = 2;
    list->mBuffers[0].mDataByteSize = uint32_t(out.size() * sizeof(float));
    list->mBuffers[0].mData = out.data();
    for (uint32_t cycle = 0; cycle < 3; ++cycle) {
      const uint32_t s = cycle & 1;
      FeedReWireBus(&device, s);
      MixAuxBusses(&device, s);
      std::fill(out.begin(), out.end(), 0.0f);
      HandOffAuxBusses(&device, s, HandOffChannelToDevice, list);
      for (int32_t i = 0; i < kFrames; ++i) {
        // The device's left channel is the ramp, its right minus half of it.
        const float ramp = float((made + uint64_t(i)) % 32768) / 65536.0f;
        ASSERT_EQ(ramp * c.left, out[size_t(2 * i)]) << "level " << c.level << ", cycle " << cycle << ", frame " << i;
        ASSERT_EQ(ramp / 2 * c.right, out[size_t(2 * i + 1)]) << "level " << c.level << ", cycle " << cycle;
      }
      made += kFrames;
    }
    EXPECT_EQ(0, gEngineError.load()) << "level " << c.level;
    gAuxBusChannels = nullptr;
    DisposeChannelBlocks(&bus);
  }
}

TEST_F(ReWireHost, WithoutALibraryTheHostStaysClosed) {
  fs::remove_all(fs::path(local_.path()) / "Propellerhead Software");
  RunReWireCommand(1);
  EXPECT_FALSE(IsReWireHostOpen());
  EXPECT_EQ(0, CountReWireDevices());
}

}  // namespace
