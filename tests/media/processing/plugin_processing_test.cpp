// Processing a selection through a plug-in: a gain effect made in the test (a VST whose
// replacing process multiplies by its one parameter) renders the selection of a real file;
// the new audio is the old times the gain sample for sample, the extra stretch after the
// selection is processed too, and Undo gives back the original samples.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <deque>
#include <string>
#include <vector>

#include "media/processing/plugin_processing.h"
#include "platform/vst/vst_interface.h"
#include "platform/vst/vst_records.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_table.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_exchange.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

float gGain = 0.25f;
int32_t gProcessCalls = 0;
// What the host answered when the effect asked how it is being run, at its last process call.
VstIntPtr gProcessLevel = 0;
// The frames of each process call.
std::vector<int32_t> gCallFrames;
// The effect's output is its input delayed by this many frames (its reported latency).
std::deque<float> gDelayLines[2];

void ProcessGain(AEffect*, float** in, float** out, VstInt32 frames) {
  ++gProcessCalls;
  gCallFrames.push_back(frames);
  gProcessLevel = HandleAudioMasterCall(nullptr, kAudioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0);
  for (int c = 0; c < 2; ++c)
    for (VstInt32 i = 0; i < frames; ++i) {
      gDelayLines[c].push_back(in[c][i] * gGain);
      out[c][i] = gDelayLines[c].front();
      gDelayLines[c].pop_front();
    }
}
VstIntPtr Dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == kEffGetVstVersion ? 2400 : 0;
}
float GetGain(AEffect*, VstInt32) { return gGain; }
void SetGain(AEffect*, VstInt32, float value) { gGain = value; }

class PluginProcessingTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    ResetPluginTable();
    PluginInfo info;
    info.kind = kPluginKindVstBundle;
    info.pluginFlags = 0x10;
    int32_t index = AppendPluginInfo(info);
    effect_.magic = kEffectMagic;
    effect_.dispatcher = Dispatch;
    effect_.process = effect_.processReplacing = ProcessGain;
    effect_.getParameter = GetGain;
    effect_.setParameter = SetGain;
    effect_.numInputs = effect_.numOutputs = 2;
    effect_.numParams = 1;
    effect_.initialDelay = 0;
    effect_.flags = kEffFlagsCanReplacing;
    effect_.uniqueID = 0x4761696E;
    SetLatency(0);
    ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head_, index, 0, PluginInfoAt(index), kOpenQuietly, &effect_, 48000.0));
  }
  void TearDown() override {
    ReleaseChainPlugins(head_);
    ResetPluginTable();
    ProcessingFixture::TearDown();
  }
  void SetLatency(int32_t frames) {
    effect_.initialDelay = frames;
    for (auto& line : gDelayLines) line.assign(size_t(frames), 0.0f);
  }
  AEffect effect_{};
  uint32_t head_ = 0;
};

// Samples in steps of 8 make a quarter of each exact in 16 bits.
TEST_F(PluginProcessingTest, TheSelectionBecomesThePlugInsOutputAndUndoGivesItBack) {
  Import(WriteRamp("ramp.aif", 2, 20000, 8));
  std::vector<int16_t> original = Samples(0, 20000);
  SelectFrames(3000, 15000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  gGain = 0.25f;
  gProcessCalls = 0;
  ASSERT_EQ(noErr, RunPluginProcessingCommand(head_, 0));
  EXPECT_GT(gProcessCalls, 0);
  EXPECT_EQ(gProcessLevel, kVstProcessLevelOffline) << "the effect is told it renders offline";
  EXPECT_EQ(HandleAudioMasterCall(nullptr, kAudioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0), kVstProcessLevelUser)
      << "and no longer once the render is over";
  EXPECT_EQ(0, errorsShown_);
  std::vector<int16_t> now = Samples(0, 20000);
  for (int64_t i = 0; i < 20000; ++i)
    for (int c = 0; c < 2; ++c) {
      size_t k = size_t(i * 2 + c);
      int16_t want = i >= a && i < b ? int16_t(float(original[k]) * 0.25f) : original[k];
      ASSERT_EQ(want, now[k]) << "frame " << i << " channel " << c;
    }
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(original, Samples(0, 20000));
}

// The extra ticks after the selection are processed as well: as many frames as they last from
// the selection's start.
TEST_F(PluginProcessingTest, TheExtraStretchAfterTheSelectionIsProcessed) {
  Import(WriteRamp("ramp.aif", 1, 30000, 8));
  std::vector<int16_t> original = Samples(0, 30000);
  SelectFrames(2000, 10000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  constexpr int32_t kExtra = 96;
  int32_t start = int32_t(gTimeSelection.start.tick);
  int64_t extra = TickToSamplePosition(start + kExtra, 48000.0f) - TickToSamplePosition(start, 48000.0f);
  ASSERT_GT(extra, 0);
  ASSERT_LT(b + extra, 30000);
  gGain = 0.5f;
  ASSERT_EQ(noErr, RunPluginProcessingCommand(head_, kExtra));
  std::vector<int16_t> now = Samples(0, 30000);
  for (int64_t i = 0; i < 30000; ++i) {
    bool processed = i >= a && i < b + extra;
    int16_t want = processed ? int16_t(float(original[size_t(i)]) * 0.5f) : original[size_t(i)];
    ASSERT_EQ(want, now[size_t(i)]) << "frame " << i;
  }
  EXPECT_NEAR(double(extra) / 48000.0, ExtraTicksSeconds(kExtra), 1.0 / 48000.0) << "the frames are whole";
}

// A chain that delays its output by its latency: the first rendered frames are dropped, so the
// processed audio lines up with the original, and the replaced range ends the latency earlier
// (the audio from there on is the original). Latencies of less than a block, of more than a
// block (mono 16-bit blocks are 8192 frames), and of the whole selection (nothing changes).
TEST_F(PluginProcessingTest, TheChainsLatencyIsTakenOff) {
  struct Case {
    int32_t latency;
    bool changes;
  };
  const Case cases[] = {{37, true}, {9000, true}, {20000, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "latency " << k.latency);
    Import(WriteRamp("ramp" + std::to_string(k.latency) + ".aif", 1, 40000, 8));
    std::vector<int16_t> original = Samples(0, 40000);
    SelectFrames(3000, 23000);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    SetLatency(k.latency);
    gGain = 0.5f;
    errorsShown_ = 0;
    OSErr err = RunPluginProcessingCommand(head_, 0);
    EXPECT_EQ(0, errorsShown_);
    std::vector<int16_t> now = Samples(0, 40000);
    if (!k.changes) {
      EXPECT_NE(noErr, err);
      EXPECT_EQ(original, now);
      continue;
    }
    ASSERT_EQ(noErr, err);
    for (int64_t i = 0; i < 40000; ++i) {
      bool processed = i >= a && i < b - k.latency;
      int16_t want = processed ? int16_t(float(original[size_t(i)]) * 0.5f) : original[size_t(i)];
      ASSERT_EQ(want, now[size_t(i)]) << "frame " << i;
    }
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(original, Samples(0, 40000));
  }
}

// The chain is run on chunks of exactly 16384 frames whatever the blocks read, the frames left
// over at the end in one last shorter call; the processed audio joins across the chunks without
// a seam, with and without a latency longer than a chunk. A stereo selection of 45000 frames
// (two whole chunks and 12232 frames).
TEST_F(PluginProcessingTest, TheChainRendersWholeChunksAndTheRestAtTheEnd) {
  for (int32_t latency : {0, 17000}) {
    SCOPED_TRACE(testing::Message() << "latency " << latency);
    Import(WriteRamp("long" + std::to_string(latency) + ".aif", 2, 60000, 8));
    std::vector<int16_t> original = Samples(0, 60000);
    SelectFrames(2000, 47000);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    SetLatency(latency);
    gGain = 0.5f;
    gCallFrames.clear();
    ASSERT_EQ(noErr, RunPluginProcessingCommand(head_, 0));
    ASSERT_EQ(gCallFrames.size(), 3u);
    EXPECT_EQ(gCallFrames[0], 16384);
    EXPECT_EQ(gCallFrames[1], 16384);
    EXPECT_EQ(gCallFrames[2], int32_t(b - a) - 2 * 16384);
    std::vector<int16_t> now = Samples(0, 60000);
    for (int64_t i = 0; i < 60000; ++i)
      for (int c = 0; c < 2; ++c) {
        size_t k = size_t(i * 2 + c);
        bool processed = i >= a && i < b - latency;
        int16_t want = processed ? int16_t(float(original[k]) * 0.5f) : original[k];
        ASSERT_EQ(want, now[k]) << "frame " << i << " channel " << c;
      }
  }
}

// Audio of 8 bits is not rendered: the command fails with -4, shown once, and the track keeps
// its audio, the plug-in never called.
TEST_F(PluginProcessingTest, EightBitAudioIsRefused) {
  std::string path = folder_.File("bytes.aif");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(nullptr, f);
  std::vector<short> ramp(5000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = short((int(i) % 200 - 100) * 256);
  sf_write_short(f, ramp.data(), sf_count_t(ramp.size()));
  sf_close(f);
  Import(path);
  std::vector<uint8_t> regions = RegionBytes();
  SelectFrames(1000, 4000);
  gProcessCalls = 0;
  EXPECT_EQ(kTooFewBitsToRenderErr, RunPluginProcessingCommand(head_, 0));
  EXPECT_EQ(1, errorsShown_);
  EXPECT_EQ(0, gProcessCalls);
  EXPECT_EQ(regions, RegionBytes());
}

}  // namespace
