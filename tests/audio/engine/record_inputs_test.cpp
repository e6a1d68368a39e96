// Record inputs in the IO procedures: channels found across buffers with their own strides,
// samples clamped into 16- and 24-bit record buffers, meters by magnitude, no write past the
// record buffer, and missing channels reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/input_monitor_feed.h"
#include "audio/engine/engine_file_requests.h"
#include "audio/engine/engine_thread.h"
#include "audio/engine/record_inputs.h"
#include "platform/files/forks.h"
#include "tests/audio/engine/engine_fixture.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t kN = 4;

// Input buffers: a stereo buffer (device channels 0, 1) and a mono one (channel 2).
struct Inputs {
  float stereo[kN * 2] = {0.5f, -0.25f, 1.5f, -1.5f, -0.75f, 0.1f, 0.0f, 0.0f};
  float mono[kN] = {-0.9f, 0.2f, 0.3f, 0.4f};
  std::vector<uint8_t> bytes = std::vector<uint8_t>(AudioBufferListSize(2));
  AudioBufferList* list() {
    auto* l = reinterpret_cast<AudioBufferList*>(bytes.data());
    l->mNumberBuffers = 2;
    l->mBuffers[0] = AudioBuffer{2, sizeof stereo, stereo};
    l->mBuffers[1] = AudioBuffer{1, sizeof mono, mono};
    return l;
  }
};

using engine_test::RecordInto;

// Recorded samples are big-endian, as the record file's header declares them.
int16_t Read16(const uint8_t* at) { return int16_t((uint16_t(at[0]) << 8) | at[1]); }
int32_t Read24BE(const uint8_t* at) { return int32_t((uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8)) >> 8; }

TEST(RecordInputs, StereoAcrossBuffersIsClampedInto16Bits) {
  Inputs in;
  AudioInput input;
  input.channels = 2;
  input.leftChannel = 0;   // first buffer, stride 2
  input.rightChannel = 2;  // second buffer, stride 1
  uint8_t buffer[kN * 2 * 2 + 4] = {};
  RecordInto(&input, buffer, sizeof buffer);
  ASSERT_EQ(CaptureRecordInput(in.list(), nullptr, &input, kN), 0);
  EXPECT_EQ(Read16(buffer + 0), 16384);    // 0.5
  EXPECT_EQ(Read16(buffer + 2), -29491);   // -0.9 from the mono buffer
  EXPECT_EQ(Read16(buffer + 4), 32767);    // 1.5 clamps
  EXPECT_EQ(Read16(buffer + 8), -24576);   // -0.75
  EXPECT_EQ(input.writePointer, buffer + kN * 4);
  EXPECT_EQ(input.maxPeakLeft, 32767);
  EXPECT_EQ(input.maxPeakRight, 29491);    // magnitude of -0.9
  EXPECT_EQ(input.framePosition, int64_t(kN));
  // The next block does not fit: nothing is written past the end.
  EXPECT_EQ(CaptureRecordInput(in.list(), nullptr, &input, kN), kRecordErrBufferFull);
  EXPECT_EQ(input.writePointer, buffer + kN * 4);
}

TEST(RecordInputs, TwentyFourBitSamplesClampAndLevelsTakeTheMagnitude) {
  Inputs in;
  AudioInput input;
  input.sampleBits = 24;
  input.leftChannel = 0;
  uint8_t buffer[kN * 3 + 3] = {};
  RecordInto(&input, buffer, sizeof buffer);
  ASSERT_EQ(CaptureRecordInput(in.list(), nullptr, &input, kN), 0);
  EXPECT_EQ(Read24BE(buffer + 3), 8388607);  // 1.5
  EXPECT_EQ(Read24BE(buffer + 0), 4194304);  // 0.5
  // Armed, not recording: the meters read a negative-going signal.
  AudioInput meter;
  meter.armed = 1;
  meter.channels = 2;
  meter.leftChannel = 1;   // -0.25, -1.5, 0.1, 0
  meter.rightChannel = 2;
  ASSERT_EQ(CaptureRecordInput(in.list(), nullptr, &meter, kN), 0);
  uint16_t l = 0, r = 0;
  EXPECT_EQ(meter.levelPending, 1);
  ReadInputLevels(&meter, &l, &r);
  EXPECT_EQ(l, 32767);
  EXPECT_EQ(r, 29491);
  EXPECT_EQ(meter.levelPending, 0);
}

TEST(RecordInputs, MissingOrShortChannelsAreReported) {
  Inputs in;
  AudioInput input;
  input.armed = 1;
  input.leftChannel = 3;  // beyond the last buffer
  EXPECT_EQ(CaptureRecordInput(in.list(), nullptr, &input, kN), kRecordErrChannelMissing);
  input.leftChannel = 2;
  EXPECT_EQ(CaptureRecordInput(in.list(), nullptr, &input, kN * 2), kRecordErrChannelMissing);  // too short
  // Through the dispatch: the error ends the walk and is latched.
  TakeEngineError();
  input.leftChannel = 3;
  input.hasArmedTracks = 1;
  gAudioBufferFrames.store(kN);
  EXPECT_EQ(RecordInputDispatch(in.list(), nullptr, &input, 0, nullptr), kRecordErrChannelMissing);
  EXPECT_EQ(TakeEngineError(), kRecordErrChannelMissing);
}

// The device's buffers need not be as long as the engine's block (a JACK period of 256 frames
// under a block of 1024, say): a cycle records the frames the device handed over.
TEST(RecordInputs, ACycleRecordsTheDevicesFramesWhateverTheEnginesBlock) {
  Inputs in;
  AudioInput input;
  input.armed = 1;
  input.hasArmedTracks = 1;
  input.leftChannel = 0;
  uint8_t buffer[kN * 2 + 2] = {};
  RecordInto(&input, buffer, sizeof buffer);
  TakeEngineError();
  gAudioBufferFrames.store(kN * 4);
  EXPECT_EQ(RecordInputDispatch(in.list(), nullptr, &input, 0, nullptr), 0);
  EXPECT_EQ(TakeEngineError(), 0);
  EXPECT_EQ(input.writePointer, buffer + kN * 2);
  EXPECT_EQ(Read16(buffer + 2), 32767);  // 1.5 clamps
  EXPECT_EQ(input.framePosition, int64_t(kN));
}

}  // namespace

// With record buffers, a cycle goes into the current buffer only when all of it fits: a full
// buffer whose write is still pending loses the cycle (-224) and no byte lands past it or in
// the next buffer; a cycle that fits is committed, and the full buffer is written to the take
// by the disk thread.
TEST(RecordInputs, RecordBuffersTakeACycleOnlyWhenItFits) {
  zarin_test::TempFolder folder;
  const std::string take = folder.File("take.raw");
  zarin_test::WriteWholeFile(take, "");
  const int16_t fork = engine_test::OpenDataFork(take, fsRdWrPerm);
  ASSERT_NE(fork, 0);
  InstallEngineRequestHandlers();
  ASSERT_TRUE(engine_test::EnsureDiskThread());
  Inputs in;
  AudioInput input;
  input.writeRequests[0].forkRefNum = fork;
  input.channels = 1;
  input.leftChannel = input.rightChannel = 2;
  std::vector<uint8_t> storage[2] = {std::vector<uint8_t>(3 * kN * 2 + 4, 0xEE), std::vector<uint8_t>(3 * kN * 2 + 4, 0xEE)};
  input.buffers[0] = storage[0].data();
  input.buffers[1] = storage[1].data();
  input.bufferCount = 2;
  input.bufferBytes = 3 * kN * 2;  // three cycles of 16-bit mono
  input.windowEnd = 1 << 30;
  input.activeMark = 1;
  input.writeRequests[1].result.store(1);  // the next buffer's write is still pending
  input.writePointer = input.buffers[0] + 2 * kN * 2 + 2;  // less than a cycle left
  AudioTimeStamp time{};
  EXPECT_EQ(CaptureRecordInput(in.list(), &time, &input, kN), kRecordErrBufferFull);
  for (size_t i = 2 * kN * 2 + 2; i < storage[0].size(); ++i) EXPECT_EQ(storage[0][i], 0xEE) << i;
  EXPECT_EQ(storage[1][0], 0xEE);
  input.writePointer = input.buffers[0] + 2 * kN * 2;  // exactly one cycle left: taken
  EXPECT_EQ(CaptureRecordInput(in.list(), &time, &input, kN), 0);
  EXPECT_EQ(int16_t((storage[0][2 * kN * 2] << 8) | storage[0][2 * kN * 2 + 1]), int16_t(-0.9f * 32768.0f));
  EXPECT_EQ(storage[0][3 * kN * 2], 0xEE);
  // The lost cycle still counts: the frames after it keep their place in the record window.
  EXPECT_EQ(input.position, int64_t(2 * kN));
  // The write is served before the input and its buffers go.
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return input.writeRequests[0].result.load() <= 0; }, 5.0));
  EXPECT_EQ(input.writeRequests[0].result.load(), noErr);
  FSCloseFork(fork);
  EXPECT_EQ(zarin_test::ReadWholeFile(take),
            std::string(reinterpret_cast<const char*>(storage[0].data()), size_t(input.bufferBytes)));
}

namespace {

// The input a track hears while armed, handed through the monitor ring: added to the track's
// own block when that block is ready (the track's audio goes on playing), in its place when
// it is not; 16-bit blocks saturate, float blocks keep the source's scale.
TEST(MonitorFeed, TheInputJoinsAReadyBlockAndReplacesOneThatIsNot) {
  AudioInput input;
  ASSERT_TRUE(AllocateMonitorFeed(&input));
  EngineChannel channel;
  channel.frameChannels = 2;
  channel.externalSource = &input;
  input.channelLink = &channel;
  const float left[kN] = {0.25f, -0.5f, 0.75f, 0.9f}, right[kN] = {-0.125f, 0.5f, 0.0f, -0.9f};
  for (bool add : {true, false}) {
    SCOPED_TRACE(add);
    channel.sampleBits = 16;
    int16_t block[kN * 2] = {1000, -1000, 2000, -2000, 3000, -3000, 30000, -30000};  // a ramp
    PutMonitorFrames(&input, left, 1, right, 1, kN);
    ASSERT_TRUE(FillBlockFromMonitorFeed(&channel, block, kN, add));
    const int16_t added[kN * 2] = {9192, -5096, -14384, 14384, 27576, -3000, 32767, -32768};
    const int16_t replaced[kN * 2] = {8192, -4096, -16384, 16384, 24576, 0, 29491, -29491};
    for (uint32_t i = 0; i < kN * 2; ++i) EXPECT_EQ(block[i], add ? added[i] : replaced[i]) << i;
    channel.sampleBits = 32;
    channel.floatGain = 1.0f / 32768.0f;  // a 16-bit source on a float device
    float floats[kN * 2] = {100.0f, -100.0f, 200.0f, -200.0f, 300.0f, -300.0f, 400.0f, -400.0f};
    PutMonitorFrames(&input, left, 1, right, 1, kN);
    ASSERT_TRUE(FillBlockFromMonitorFeed(&channel, floats, kN, add));
    EXPECT_FLOAT_EQ(floats[0], (add ? 100.0f : 0.0f) + 8192.0f);
    EXPECT_FLOAT_EQ(floats[3], (add ? -200.0f : 0.0f) + 16384.0f);
    EXPECT_FLOAT_EQ(floats[7], (add ? -400.0f : 0.0f) - 0.9f * 32768.0f);
  }
  input.channelLink = nullptr;
  FreeMonitorFeed(&input);
}

}  // namespace
