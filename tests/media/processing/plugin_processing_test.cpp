// Processing a selection through a plug-in: a gain effect made in the test (a VST whose
// replacing process multiplies by its one parameter) renders the selection of a real file;
// the new audio is the old times the gain sample for sample, the extra stretch after the
// selection is processed too, and Undo gives back the original samples.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "audio/regions/region_track_edits.h"
#include "media/processing/plugin_processing.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/byte_order.h"
#include "platform/vst/vst_interface.h"
#include "platform/vst/vst_records.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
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
// The frames of each process call, and the sample position the host gave for it.
std::vector<int32_t> gCallFrames;
std::vector<double> gCallPositions;
// The effect's output is its input delayed by this many frames (its reported latency).
std::deque<float> gDelayLines[2];

void ProcessGain(AEffect*, float** in, float** out, VstInt32 frames) {
  ++gProcessCalls;
  gCallFrames.push_back(frames);
  auto* time = reinterpret_cast<VstTimeInfo*>(HandleAudioMasterCall(nullptr, kAudioMasterGetTime, 0, 0, nullptr, 0));
  gCallPositions.push_back(time ? time->samplePos : -1.0);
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
    gCallPositions.clear();
    ASSERT_EQ(noErr, RunPluginProcessingCommand(head_, 0));
    ASSERT_EQ(gCallFrames.size(), 3u);
    EXPECT_EQ(gCallFrames[0], 16384);
    EXPECT_EQ(gCallFrames[1], 16384);
    EXPECT_EQ(gCallFrames[2], int32_t(b - a) - 2 * 16384);
    // The plug-in's song time: the selection's start, then each chunk after the last.
    ASSERT_EQ(gCallPositions.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(double(a + int64_t(i) * 16384), gCallPositions[i]) << "call " << i;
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

// alsa-utils' own recording rendered through the engine's channel: the channel's output is the
// chain's output at the rack's output level, with the dry signal at the rack's dry level
// beside it (the first plug-in's faders). Every sample of the selection against the file's own
// samples read with libsndfile, multiplied in the test; Undo gives the imported samples back.
// Factors that are powers of two (and a sum of two) keep the products exact in Float32.
TEST_F(PluginProcessingTest, ARealRecordingRendersAtTheRacksLevels) {
  const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";
  SF_INFO info{};
  std::vector<int16_t> file = ReadWithSndfile(kWave, &info);
  if (file.empty()) GTEST_SKIP() << kWave << " (alsa-utils) is not installed";
  ASSERT_EQ(1, info.channels);
  struct Case {
    float gain;
    float outputLevel;  // the rack's output fader, 1 = unity
    uint16_t dryLevel;  // 256 = the whole dry signal
    double factor;      // what the channel's output is of the input
  };
  const Case cases[] = {
      {0.25f, 1.0f, 0, 0.25},
      {0.25f, 2.0f, 0, 0.5},
      {0.5f, 1.0f, 256, 1.5},
      {0.125f, 0.5f, 128, 0.5625},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << k.gain << " output " << k.outputLevel << " dry " << k.dryLevel);
    std::string copy = folder_.File("Front_Center" + std::to_string(n++) + ".wav");
    ASSERT_TRUE(zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kWave)));
    Import(copy);
    const int64_t frames = int64_t(file.size());
    ASSERT_EQ(file, Samples(0, frames)) << "the import keeps the samples";
    SelectFrames(frames / 5, frames * 4 / 5);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    PluginInstance* first = GetChainPlugin(head_, 0);
    ASSERT_NE(nullptr, first);
    SetPluginGains(first, 1.0f / 32768.0f, 32768.0f * k.outputLevel, k.dryLevel, 0);
    gGain = k.gain;
    ASSERT_EQ(noErr, RunPluginProcessingCommand(head_, 0));
    std::vector<int16_t> now = Samples(0, frames);
    for (int64_t i = 0; i < frames; ++i) {
      double v = file[size_t(i)];
      int16_t want = i >= a && i < b ? int16_t(std::clamp(std::trunc(v * k.factor), -32768.0, 32767.0)) : file[size_t(i)];
      ASSERT_EQ(want, now[size_t(i)]) << "frame " << i;
    }
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(file, Samples(0, frames));
  }
  SetPluginGains(GetChainPlugin(head_, 0), 1.0f / 32768.0f, 32768.0f, 0, 0);
}

// The current track's samples of 1 or 2 bytes as signed values.
std::vector<int32_t> SignedSamples(int64_t frames, int32_t channels, int32_t bytes) {
  std::vector<uint8_t> raw(size_t(frames * channels * bytes));
  Handle regions = ViewTrackAudio(CurrentTrackAudio()).Regions();
  EXPECT_EQ(noErr, ReadRegionListFrames(raw.data(), 0, regions, frames, int32_t(raw.size())));
  std::vector<int32_t> values(raw.size() / size_t(bytes));
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = bytes == 1 ? int32_t(int8_t(raw[i])) : int32_t(int16_t(ReadU16BE(&raw[i * 2])));
  return values;
}

// In place (mode 1) each block read goes through the channel as it comes: the plug-in is
// called once per block (8-bit mono blocks are 16384 frames, 16-bit stereo ones 4096), 8-bit
// audio included, which the chunked render refuses; the samples are the input times the gain,
// truncated toward zero in the track's own width.
TEST_F(PluginProcessingTest, InPlaceEachBlockIsRenderedAsItIsRead) {
  struct Case {
    int format;
    int32_t bytes;
    int32_t channels;
    int64_t frames, from, to;
    int32_t blockFrames;
  };
  const Case cases[] = {
      {SF_FORMAT_PCM_S8, 1, 1, 40000, 1000, 37000, 16384},
      {SF_FORMAT_PCM_16, 2, 2, 20000, 3000, 15000, 4096},
  };
  const uint32_t words[2] = {0x8000, 0};
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "channels " << k.channels << " bytes " << k.bytes);
    std::string path = folder_.File("inplace" + std::to_string(n++) + ".aif");
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = k.channels;
    info.format = SF_FORMAT_AIFF | k.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, f);
    std::vector<short> ramp(size_t(k.frames * k.channels));
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = short((int(i) % 200 - 100) * 256);
    sf_write_short(f, ramp.data(), sf_count_t(ramp.size()));
    sf_close(f);
    Import(path);
    std::vector<int32_t> original = SignedSamples(k.frames, k.channels, k.bytes);
    SelectFrames(k.from, k.to);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    gGain = 0.5f;
    gCallFrames.clear();
    ASSERT_EQ(noErr, RenderSelectionThroughPlugins(head_, kRenderInPlace, words, kProgressPluginProcessing, 0, 0));
    EXPECT_EQ(0, errorsShown_);
    EXPECT_EQ(int64_t(gCallFrames.size()), (b - a + k.blockFrames - 1) / k.blockFrames)
        << "one call a block (the blocks are read from the selection's start)";
    for (size_t i = 0; i < gCallFrames.size(); ++i) EXPECT_LE(gCallFrames[i], k.blockFrames) << "call " << i;
    std::vector<int32_t> now = SignedSamples(k.frames, k.channels, k.bytes);
    for (int64_t i = 0; i < k.frames; ++i)
      for (int32_t c = 0; c < k.channels; ++c) {
        size_t s = size_t(i * k.channels + c);
        int32_t want = i >= a && i < b ? int32_t(std::trunc(double(original[s]) * 0.5)) : original[s];
        ASSERT_EQ(want, now[s]) << "frame " << i << " channel " << c;
      }
  }
}

// An end given by the caller takes the selection's place as the replaced range's end.
TEST_F(PluginProcessingTest, AnEndOverrideEndsTheReplacedRange) {
  Import(WriteRamp("override.aif", 1, 30000, 8));
  std::vector<int16_t> original = Samples(0, 30000);
  SelectFrames(2000, 20000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  const uint32_t words[2] = {0x8000, 0};
  gGain = 0.5f;
  const int64_t end = a + 9000;
  ASSERT_EQ(noErr, RenderSelectionThroughPlugins(head_, kRenderInChunks, words, kProgressPluginProcessing, end, 0));
  std::vector<int16_t> now = Samples(0, 30000);
  for (int64_t i = 0; i < a + 9000; ++i) {
    int16_t want = i >= a ? int16_t(float(original[size_t(i)]) * 0.5f) : original[size_t(i)];
    ASSERT_EQ(want, now[size_t(i)]) << "frame " << i;
  }
}

}  // namespace
