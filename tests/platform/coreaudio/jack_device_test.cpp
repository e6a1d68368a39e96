// The JACK device against the test services' server (jackd on its dummy backend); skipped
// when no server runs. The restart case runs a server of its own, under a name of its own,
// which it stops and starts again.
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/coreaudio/audio_test_support.h"
#include "tests/platform/coremidi/jack_test_support.h"
#include "tests/test_support.h"


namespace {

using namespace audio_test;
using jack_test::JackServerToolsInstalled;
using jack_test::PrivateJackServer;

class JackDeviceTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (!JackServerRunning()) GTEST_SKIP() << "no JACK server runs (tools/services start)";
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    jack_ = FindDeviceNamed("JACK (" + std::string(server != nullptr && *server ? server : "default") + ")");
    ASSERT_NE(jack_, kAudioDeviceUnknown);
  }
  AudioDeviceID jack_ = kAudioDeviceUnknown;
};

// A plain JACK client with two input ports that records what reaches them.
struct CaptureClient {
  jack_client_t* client = nullptr;
  jack_port_t* ports[2] = {nullptr, nullptr};
  std::vector<float> samples[2];
  std::atomic<size_t> filled{0};

  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<CaptureClient*>(arg);
    size_t at = self->filled.load(std::memory_order_relaxed);
    size_t count = std::min<size_t>(frames, self->samples[0].size() - at);
    for (int c = 0; c < 2; ++c) {
      const float* in = static_cast<const float*>(jack_port_get_buffer(self->ports[c], frames));
      std::copy_n(in, count, self->samples[c].begin() + long(at));
    }
    self->filled.store(at + count, std::memory_order_release);
    return 0;
  }
  bool Open(size_t capacity) {
    jack_status_t status;
    client = jack_client_open("zarin-capture-test", JackNoStartServer, &status);
    if (client == nullptr) return false;
    for (int c = 0; c < 2; ++c) {
      samples[c].assign(capacity, 0.0f);
      ports[c] = jack_port_register(client, c == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
      if (ports[c] == nullptr) return false;
    }
    jack_set_process_callback(client, Process, this);
    return jack_activate(client) == 0;
  }
  ~CaptureClient() {
    if (client != nullptr) jack_client_close(client);
  }
};

std::atomic<UInt64> gRampFrame{0};

// Channel 1 plays a counter that numbers every frame; channel 2 its negative.
float RampValue(UInt64 n) { return float((n % 2000) + 1) / 4096.0f; }

OSStatus JackRampProc(AudioDeviceID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                      AudioBufferList* output, const AudioTimeStamp*, void*) {
  const AudioBuffer& buffer = output->mBuffers[0];
  float* out = static_cast<float*>(buffer.mData);
  UInt32 channels = buffer.mNumberChannels;
  UInt32 frames = buffer.mDataByteSize / (channels * sizeof(float));
  UInt64 first = gRampFrame.fetch_add(frames);
  for (UInt32 f = 0; f < frames; ++f) {
    out[f * channels] = RampValue(first + f);
    if (channels > 1) out[f * channels + 1] = -RampValue(first + f);
  }
  return 0;
}

TEST_F(JackDeviceTest, DescribesTheServer) {
  std::vector<AudioDeviceID> devices = DeviceList();
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(devices.front(), jack_);  // JACK comes first and is the default
  AudioDeviceID byDefault = 0;
  UInt32 size = sizeof byDefault;
  ASSERT_EQ(AudioHardwareGetProperty(kAudioHardwarePropertyDefaultOutputDevice, &size, &byDefault), 0);
  EXPECT_EQ(byDefault, jack_);

  jack_status_t status;
  jack_client_t* probe = jack_client_open("zarin-probe", JackNoStartServer, &status);
  ASSERT_NE(probe, nullptr);
  Float64 serverRate = jack_get_sample_rate(probe);
  UInt32 serverFrames = jack_get_buffer_size(probe);
  const char** playback = jack_get_ports(probe, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  const char** capture = jack_get_ports(probe, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
  UInt32 outs = 0, ins = 0;
  while (playback != nullptr && playback[outs] != nullptr) ++outs;
  while (capture != nullptr && capture[ins] != nullptr) ++ins;
  std::string firstPlayback = outs > 0 ? playback[0] : "";
  jack_free(playback);
  jack_free(capture);
  jack_client_close(probe);

  EXPECT_EQ(CountChannels(jack_, false), outs == 0 ? 2u : outs);
  EXPECT_EQ(CountChannels(jack_, true), ins);
  if (!firstPlayback.empty()) {
    EXPECT_EQ(GetText(jack_, 1, false, kAudioDevicePropertyChannelNameCFString),
              firstPlayback.substr(firstPlayback.find(':') + 1));
  }
  EXPECT_EQ(GetF64(jack_, kAudioDevicePropertyNominalSampleRate), serverRate);
  EXPECT_EQ(GetU32(jack_, false, kAudioDevicePropertyBufferFrameSize), serverFrames);

  // The server decides rate and buffer size.
  EXPECT_EQ(SetU32(jack_, false, kAudioDevicePropertyBufferFrameSize, serverFrames), 0);
  EXPECT_EQ(SetU32(jack_, false, kAudioDevicePropertyBufferFrameSize, serverFrames * 2),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(SetF64(jack_, kAudioDevicePropertyNominalSampleRate, serverRate), 0);
  EXPECT_EQ(SetF64(jack_, kAudioDevicePropertyNominalSampleRate, serverRate == 44100 ? 48000 : 44100),
            kAudioDeviceUnsupportedFormatError);
  AudioValueRange rates[4];
  size = sizeof rates;
  ASSERT_EQ(AudioDeviceGetProperty(jack_, 0, false, kAudioDevicePropertyAvailableNominalSampleRates, &size, rates), 0);
  ASSERT_EQ(size, sizeof(AudioValueRange));
  EXPECT_EQ(rates[0].mMinimum, serverRate);
}

struct SelfStopper {
  std::atomic<int> calls{0};
  std::atomic<bool> stopNow{false};
  std::atomic<OSStatus> insideResult{1};
};

OSStatus SelfStoppingProc(AudioDeviceID device, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                          AudioBufferList*, const AudioTimeStamp*, void* data) {
  auto* s = static_cast<SelfStopper*>(data);
  ++s->calls;
  if (s->stopNow.load()) s->insideResult = AudioDeviceStop(device, SelfStoppingProc);
  return 0;
}

// A procedure that stops itself on the server's process thread is not called again, the
// device reports that it no longer runs, and the procedure can be started again.
TEST_F(JackDeviceTest, StopsFromInsideTheProcedure) {
  SelfStopper s;
  ASSERT_EQ(AudioDeviceAddIOProc(jack_, SelfStoppingProc, &s), 0);
  for (int run = 0; run < 2; ++run) {
    s.stopNow.store(false);
    s.insideResult.store(1);
    ASSERT_EQ(AudioDeviceStart(jack_, SelfStoppingProc), 0);
    int before = s.calls.load();
    ASSERT_TRUE(WaitUntil([&] { return s.calls.load() >= before + 3; }, 5000));
    EXPECT_EQ(GetU32(jack_, false, kAudioDevicePropertyDeviceIsRunning), 1u);
    s.stopNow.store(true);
    ASSERT_TRUE(WaitUntil([&] { return s.insideResult.load() != 1; }, 5000));
    EXPECT_EQ(s.insideResult.load(), 0);
    int calls = s.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // several server periods
    EXPECT_EQ(s.calls.load(), calls);
    EXPECT_EQ(GetU32(jack_, false, kAudioDevicePropertyDeviceIsRunning), 0u);
  }
  EXPECT_EQ(AudioDeviceRemoveIOProc(jack_, SelfStoppingProc), 0);
}

long RampIndex(float sample) { return std::lround(sample * 4096.0f) - 1; }

// What our procedure plays arrives at another client's inputs, sample for sample and channel
// for channel, after a constant delay. (An xrun on a loaded machine may break the stream, so
// the longest unbroken stretch is what must be long.)
TEST_F(JackDeviceTest, OutputReachesAnotherClient) {
  ASSERT_GE(CountChannels(jack_, false), 2u);
  CaptureClient capture;
  ASSERT_TRUE(capture.Open(48000));
  ASSERT_EQ(AudioDeviceAddIOProc(jack_, JackRampProc, nullptr), 0);
  ASSERT_EQ(AudioDeviceStart(jack_, JackRampProc), 0);  // activates our client
  for (UInt32 channel = 1; channel <= 2; ++channel) {
    char ours[256];
    ASSERT_EQ(GetJackPortName(jack_, false, channel, ours, sizeof ours), 0);
    std::string theirs = std::string(jack_get_client_name(capture.client)) + ":in_" + std::to_string(channel);
    ASSERT_EQ(jack_connect(capture.client, ours, theirs.c_str()), 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return capture.filled.load() == capture.samples[0].size(); }, 10000));
  ASSERT_EQ(AudioDeviceStop(jack_, JackRampProc), 0);

  const std::vector<float>& left = capture.samples[0];
  const std::vector<float>& right = capture.samples[1];
  size_t longest = 0, run = 0;
  for (size_t i = 1; i < left.size(); ++i) {
    bool continues = left[i] != 0.0f && left[i - 1] != 0.0f &&
                     left[i] == RampValue(UInt64(RampIndex(left[i - 1]) + 1)) && right[i] == -left[i];
    run = continues ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 8192u);

  char name[256];
  EXPECT_EQ(GetJackPortName(jack_, false, 99, name, sizeof name), kAudioHardwareUnknownPropertyError);
  EXPECT_EQ(GetJackPortName(jack_, false, 1, name, 3), kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(GetJackPortName(null_, false, 1, name, sizeof name), kAudioHardwareBadDeviceError);
}

// A contributor that plays a level for as many frames as it is given, silence after.
std::atomic<long> gRestCalls{0};
std::atomic<long> gFramesToPlay{0};
Boolean LevelContributor(float* left, float* right, UInt32 frames, Float64, UInt64, void*) {
  ++gRestCalls;
  long left_to_play = gFramesToPlay.load();
  if (left_to_play <= 0) return false;
  for (UInt32 f = 0; f < frames; ++f) left[f] = right[f] = 0.25f;
  gFramesToPlay.store(left_to_play - long(frames));
  return true;
}

// A client of the test's own that counts the server's frames: the server's progress, which a
// starved server slows as much as it slows ours.
struct FrameCounter {
  jack_client_t* client = nullptr;
  std::atomic<uint64_t> frames{0};
  static int Process(jack_nframes_t n, void* arg) {
    static_cast<FrameCounter*>(arg)->frames.fetch_add(n, std::memory_order_relaxed);
    return 0;
  }
  bool Open() {
    jack_status_t status;
    client = jack_client_open("zarin-frames-test", JackNoStartServer, &status);
    if (client == nullptr) return false;
    jack_set_process_callback(client, Process, this);
    return jack_activate(client) == 0;
  }
  ~FrameCounter() {
    if (client != nullptr) jack_client_close(client);
  }
};

// True once the contributor is no longer called: the count stays put while the server runs
// twenty periods, looked at again for at most ten seconds.
bool Rests(FrameCounter& server) {
  const uint64_t periods = 20 * uint64_t(jack_get_buffer_size(server.client));
  return WaitUntil(
      [&] {
        long before = gRestCalls.load();
        uint64_t from = server.frames.load();
        return WaitUntil([&] { return server.frames.load() >= from + periods; }, 5000) && gRestCalls.load() == before;
      },
      10000);
}

bool Plays() {
  long before = gRestCalls.load();
  return WaitUntil([&] { return gRestCalls.load() >= before + 3; }, 5000);
}

// With only a silent contributor the client leaves the server's cycle, keeping its ports and
// their connections to the server's own ports; a wake brings it back until the contributor
// is silent again, and so does another program connecting to its output, which hears it.
TEST_F(JackDeviceTest, RestsWhileSilentAndWakesForSoundOrAReader) {
  gRestCalls.store(0);
  gFramesToPlay.store(0);
  FrameCounter server;
  ASSERT_TRUE(server.Open());
  ASSERT_EQ(AddDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  ASSERT_TRUE(WaitUntil([] { return gRestCalls.load() > 0; }, 5000));
  ASSERT_TRUE(Rests(server));
  char ours[256];
  ASSERT_EQ(GetJackPortName(jack_, false, 1, ours, sizeof ours), 0);
  CaptureClient capture;
  ASSERT_TRUE(capture.Open(48000));
  jack_port_t* out = jack_port_by_name(capture.client, ours);
  ASSERT_NE(out, nullptr);
  const char** physical = jack_get_ports(capture.client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  ASSERT_NE(physical, nullptr);
  EXPECT_TRUE(jack_port_connected_to(out, physical[0]));

  gFramesToPlay.store(4800);
  WakeDeviceOutput(jack_);
  ASSERT_TRUE(Plays());
  ASSERT_TRUE(WaitUntil([] { return gFramesToPlay.load() <= 0; }, 5000));
  ASSERT_TRUE(Rests(server));
  EXPECT_TRUE(jack_port_connected_to(out, physical[0]));
  jack_free(physical);

  // A reader opened now fills its buffer from now on.
  CaptureClient reader;
  gFramesToPlay.store(1L << 40);
  ASSERT_TRUE(reader.Open(48000));
  std::string theirs = std::string(jack_get_client_name(reader.client)) + ":in_1";
  ASSERT_EQ(jack_connect(reader.client, ours, theirs.c_str()), 0);
  ASSERT_TRUE(Plays());
  ASSERT_TRUE(WaitUntil([&] { return reader.filled.load() == reader.samples[0].size(); }, 10000));
  EXPECT_NE(std::find(reader.samples[0].begin(), reader.samples[0].end(), 0.25f), reader.samples[0].end());
  gFramesToPlay.store(0);
  // Still read by another program: no rest.
  long calls = gRestCalls.load();
  ASSERT_TRUE(WaitUntil([&] { return gRestCalls.load() > calls + 40; }, 5000));
  ASSERT_EQ(jack_disconnect(reader.client, ours, theirs.c_str()), 0);
  EXPECT_TRUE(Rests(server));
  EXPECT_EQ(RemoveDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
}

// A program that connects to our resting output brings the client back into the cycle; when
// libjack fails that activation (it could not start the client's thread in time on a loaded
// machine, a fault put in here), a new client takes the old one's place: the reader still
// hears what plays, and the device still rests once it is left alone.
TEST_F(JackDeviceTest, AReaderIsServedWhenTheClientCouldNotBeActivatedAgain) {
  gRestCalls.store(0);
  gFramesToPlay.store(0);
  FrameCounter server;
  ASSERT_TRUE(server.Open());
  ASSERT_EQ(AddDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  ASSERT_TRUE(WaitUntil([] { return gRestCalls.load() > 0; }, 5000));
  ASSERT_TRUE(Rests(server));
  char ours[256];
  ASSERT_EQ(GetJackPortName(jack_, false, 1, ours, sizeof ours), 0);

  zarin_test::ScopedEnv refuse("ZARIN_JACK_AUDIO_REFUSE_ACTIVATIONS", "1");
  CaptureClient reader;
  gFramesToPlay.store(1L << 40);
  ASSERT_TRUE(reader.Open(4 * 48000));
  std::string theirs = std::string(jack_get_client_name(reader.client)) + ":in_1";
  ASSERT_EQ(jack_connect(reader.client, ours, theirs.c_str()), 0);
  EXPECT_TRUE(Plays()) << "the device fell silent";
  EXPECT_TRUE(WaitUntil([&] { return reader.filled.load() == reader.samples[0].size(); }, 20000));
  EXPECT_NE(std::find(reader.samples[0].begin(), reader.samples[0].end(), 0.25f), reader.samples[0].end())
      << "the reader did not hear the device";
  char now[256];
  ASSERT_EQ(GetJackPortName(jack_, false, 1, now, sizeof now), 0);
  gFramesToPlay.store(0);
  jack_disconnect(reader.client, now, theirs.c_str());
  EXPECT_TRUE(Rests(server));
  EXPECT_EQ(RemoveDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
}

// Holds the notification thread inside a listener until released (at most twenty seconds).
std::atomic<bool> gListenerHeld{false};
std::atomic<bool> gReleaseListener{false};
OSStatus HoldingListener(AudioDeviceID, UInt32, Boolean, AudioDevicePropertyID, void*) {
  if (gReleaseListener.load()) return 0;
  gListenerHeld.store(true);
  WaitUntil([] { return gReleaseListener.load(); }, 20000);
  return 0;
}

// A wake that the full notice queue drops does not leave the device deaf: once the queue
// drains, the next wake plays.
TEST_F(JackDeviceTest, AWakeAfterAFullNoticeQueuePlays) {
  gRestCalls.store(0);
  gFramesToPlay.store(0);
  gListenerHeld.store(false);
  gReleaseListener.store(false);
  FrameCounter server;
  ASSERT_TRUE(server.Open());
  ASSERT_EQ(AddDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  ASSERT_TRUE(WaitUntil([] { return gRestCalls.load() > 0; }, 5000));
  ASSERT_TRUE(Rests(server));

  ASSERT_EQ(AudioDeviceAddPropertyListener(null_, 0, false, kAudioDevicePropertyBufferFrameSize, HoldingListener,
                                           nullptr),
            0);
  ASSERT_EQ(SetU32(null_, false, kAudioDevicePropertyBufferFrameSize, 256), 0);
  ASSERT_TRUE(WaitUntil([] { return gListenerHeld.load(); }, 5000));
  for (int i = 0; i < 1200; ++i) SetU32(null_, false, kAudioDevicePropertyBufferFrameSize, i % 2 ? 256 : 512);
  WakeDeviceOutput(jack_);  // the queue is full
  gReleaseListener.store(true);
  ASSERT_TRUE(AudioHardwareFlushNotifications(10000));

  gFramesToPlay.store(4800);
  WakeDeviceOutput(jack_);
  EXPECT_TRUE(Plays());
  EXPECT_EQ(AudioDeviceRemovePropertyListener(null_, 0, false, kAudioDevicePropertyBufferFrameSize, HoldingListener),
            0);
  EXPECT_EQ(RemoveDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
}

// The layer is loaded afresh on the test's own server, which JACK_DEFAULT_SERVER names while
// the case runs.
class JackRestartTest : public AudioTest {
 protected:
  void SetUp() override {
    if (!JackServerToolsInstalled()) GTEST_SKIP() << "jackd, jack_lsp or timeout is not installed";
    ASSERT_TRUE(server_.Start()) << "jackd did not come up";
    const char* was = std::getenv("JACK_DEFAULT_SERVER");
    hadServerName_ = was != nullptr;
    if (was != nullptr) serverNameWas_ = was;
    setenv("JACK_DEFAULT_SERVER", server_.name().c_str(), 1);
    AudioHardwareUnload();
    AudioTest::SetUp();
    for (AudioDeviceID id : DeviceList()) {
      if (GetText(id, 0, false, kAudioDevicePropertyDeviceNameCFString).rfind("JACK (", 0) == 0) jack_ = id;
    }
    ASSERT_NE(jack_, kAudioDeviceUnknown);
  }
  void TearDown() override {
    AudioTest::TearDown();
    server_.Stop();
    if (hadServerName_) setenv("JACK_DEFAULT_SERVER", serverNameWas_.c_str(), 1);
    else unsetenv("JACK_DEFAULT_SERVER");
  }
  bool Alive() { return GetU32(jack_, false, kAudioDevicePropertyDeviceIsAlive) == 1; }

  PrivateJackServer server_{"zarin-restart-" + std::to_string(getpid())};
  AudioDeviceID jack_ = kAudioDeviceUnknown;
  bool hadServerName_ = false;
  std::string serverNameWas_;
};

// Channel 3 plays the ramp, channel 4 its negative; the first pair stays silent.
Boolean ThirdPairRamp(AudioBufferList* output, UInt32 frames, Float64, UInt64, void*) {
  if (output->mNumberBuffers != 1 || output->mBuffers[0].mNumberChannels < 4) return false;
  const UInt32 outs = output->mBuffers[0].mNumberChannels;
  float* data = static_cast<float*>(output->mBuffers[0].mData);
  UInt64 n = gRampFrame.fetch_add(frames);
  for (UInt32 f = 0; f < frames; ++f) {
    data[f * outs + 2] = RampValue(n + f);
    data[f * outs + 3] = -RampValue(n + f);
  }
  return true;
}

// On a device of four outputs, a contributor given all of them is heard on the ports of the
// channels it writes (the third and fourth), not folded onto the first two, and the
// two-channel form beside it still lands on the first pair.
class JackFourOutputTest : public JackRestartTest {
 protected:
  void SetUp() override {
    server_.SetPlaybackPorts(4);
    JackRestartTest::SetUp();
  }
};

TEST_F(JackFourOutputTest, AContributorOfAllChannelsIsHeardOnThePortsItWrites) {
  ASSERT_EQ(GetU32(jack_, false, kAudioDevicePropertyDeviceIsAlive), 1u);
  char third[256], fourth[256], first[256];
  ASSERT_EQ(GetJackPortName(jack_, false, 3, third, sizeof third), 0) << "the device has no third output";
  ASSERT_EQ(GetJackPortName(jack_, false, 4, fourth, sizeof fourth), 0);
  ASSERT_EQ(GetJackPortName(jack_, false, 1, first, sizeof first), 0);
  gRampFrame.store(0);
  gFramesToPlay.store(1L << 40);  // the two-channel contributor's level, throughout
  ASSERT_EQ(AddDeviceOutputChannelsContributor(jack_, ThirdPairRamp, nullptr), 0);
  EXPECT_NE(AddDeviceOutputChannelsContributor(jack_, ThirdPairRamp, nullptr), 0) << "the same pair twice";
  ASSERT_EQ(AddDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  ASSERT_TRUE(WaitUntil([] { return gRampFrame.load() > 0; }, 10000)) << "the device did not play";
  // Recorded from the connections on: a few cycles of silence before them at most.
  CaptureClient pair, front;
  ASSERT_TRUE(pair.Open(24000));
  ASSERT_TRUE(front.Open(24000));
  const std::string pairName = jack_get_client_name(pair.client), frontName = jack_get_client_name(front.client);
  ASSERT_EQ(jack_connect(pair.client, third, (pairName + ":in_1").c_str()), 0);
  ASSERT_EQ(jack_connect(pair.client, fourth, (pairName + ":in_2").c_str()), 0);
  ASSERT_EQ(jack_connect(front.client, first, (frontName + ":in_1").c_str()), 0);
  ASSERT_TRUE(WaitUntil([&] { return pair.filled.load() == pair.samples[0].size(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return front.filled.load() == front.samples[0].size(); }, 10000));
  EXPECT_EQ(RemoveDeviceOutputChannelsContributor(jack_, ThirdPairRamp, nullptr), 0);
  EXPECT_EQ(RemoveDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  EXPECT_NE(RemoveDeviceOutputChannelsContributor(jack_, ThirdPairRamp, nullptr), 0) << "removed twice";

  // The ramp steps by one 4096th a frame: a run of consecutive steps proves it came through
  // whole, and channel 4 carries its negative frame for frame once both are connected (the
  // two connections take effect a server cycle apart at most: silence before them).
  size_t connected = 1;
  while (connected < pair.samples[0].size() && (pair.samples[0][connected] == 0.0f || pair.samples[1][connected] == 0.0f))
    ++connected;
  size_t steps = 0;
  for (size_t i = connected; i < pair.samples[0].size(); ++i) {
    if (std::fabs(pair.samples[0][i] - pair.samples[0][i - 1] - 1.0f / 4096.0f) < 1e-6f) ++steps;
    EXPECT_EQ(pair.samples[1][i], -pair.samples[0][i]) << "frame " << i;
    if (pair.samples[1][i] != -pair.samples[0][i]) break;
  }
  EXPECT_GT(steps, pair.samples[0].size() / 2) << "the ramp did not reach outputs 3 and 4";
  // The first output: the level alone once it plays, the ramp never added to it.
  for (float v : front.samples[0]) {
    EXPECT_TRUE(v == 0.0f || v == 0.25f) << "the first output holds " << v;
    if (v != 0.0f && v != 0.25f) break;
  }
  EXPECT_EQ(front.samples[0].back(), 0.25f) << "the two-channel contributor was not heard on the first output";
  gFramesToPlay.store(0);
}

// A server that goes away while a contributor sounds, and comes back: a wake of the
// contributor on the revived device brings the client into the server's cycle again, its
// output connected to the server's own ports.
TEST_F(JackRestartTest, AWakeAfterTheServerReturnsPlaysAgain) {
  gRestCalls.store(0);
  gFramesToPlay.store(1L << 40);
  ASSERT_EQ(AddDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
  ASSERT_TRUE(Plays());

  server_.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !Alive(); }, 10000));
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(WaitUntil([&] { return !DeviceList().empty() && Alive(); }, 10000));

  gFramesToPlay.store(48000);
  WakeDeviceOutput(jack_);
  EXPECT_TRUE(Plays());
  char ours[256];
  ASSERT_EQ(GetJackPortName(jack_, false, 1, ours, sizeof ours), 0);
  FrameCounter probe;
  ASSERT_TRUE(probe.Open());
  const char** physical =
      jack_get_ports(probe.client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  ASSERT_NE(physical, nullptr);
  jack_port_t* out = jack_port_by_name(probe.client, ours);
  EXPECT_TRUE(WaitUntil([&] { return out != nullptr && jack_port_connected_to(out, physical[0]); }, 5000));
  jack_free(physical);
  EXPECT_EQ(RemoveDeviceOutputContributor(jack_, LevelContributor, nullptr), 0);
}


// A resting client joins the server's cycle through the server (a deactivation, an activation
// and the connections made again), which a loaded server can keep for seconds: a start from
// the program's thread leaves that to the notification thread. With the server answering
// nobody, the start still returns at once, and the procedure is called once the server goes on.
TEST_F(JackRestartTest, AStartWhileTheServerDoesNotAnswerReturnsAtOnceAndPlaysOnceItDoes) {
  ASSERT_EQ(AudioDeviceAddIOProc(jack_, JackRampProc, nullptr), 0);
  ASSERT_EQ(AudioDeviceStart(jack_, JackRampProc), 0);  // the client active from now on
  ASSERT_TRUE(WaitUntil([] { return gRampFrame.load() > 0; }, 10000));
  ASSERT_EQ(AudioDeviceStop(jack_, JackRampProc), 0);
  ASSERT_TRUE(AudioHardwareFlushNotifications(10000));  // it rests
  gRampFrame.store(0);
  server_.Pause();
  std::future<OSStatus> start = std::async(std::launch::async, [&] { return AudioDeviceStart(jack_, JackRampProc); });
  const bool answered = start.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  server_.Resume();
  ASSERT_TRUE(answered) << "the start waited for the server";
  EXPECT_EQ(start.get(), 0);
  EXPECT_TRUE(WaitUntil([] { return gRampFrame.load() > 0; }, 20000)) << "the procedure was never called";
  EXPECT_EQ(AudioDeviceStop(jack_, JackRampProc), 0);
  EXPECT_EQ(AudioDeviceRemoveIOProc(jack_, JackRampProc), 0);
}

}  // namespace

