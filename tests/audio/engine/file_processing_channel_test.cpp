// The engine prepared for processing a file: its buffer is the render's chunk while the run
// lasts and given back after, with the engine's rate; the first channel renders blocks in
// place (what a chain hands back, in the channel's own layout); a block larger than the
// channel takes, or of another frame size, is refused with -50.
#include <gtest/gtest.h>

#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/file_processing_channel.h"
#include "audio/render/channel_render.h"

namespace {

// A chain whose outputs are its inputs times 2 (left) and times 3 (right).
int32_t ScalingChain(void*, float* const* inputs, int32_t, float** outputs, int32_t count, int32_t frames) {
  for (int32_t i = 0; i < count && i < 2; ++i) {
    outputs[i] = gRenderBuffers.second[i];
    for (int32_t f = 0; f < frames; ++f) outputs[i][f] = inputs[i][f] * float(i + 2);
  }
  return 0;
}

class FileProcessingChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    gAudioBufferFrames.store(256);
    SetEngineSampleRate(44100.0f);
  }
  void TearDown() override { EndFileProcessingEngine(&engine_); }
  FileProcessingEngine engine_;
};

TEST_F(FileProcessingChannelTest, TheRunHasItsOwnBufferAndGivesTheEnginesBack) {
  ASSERT_EQ(0, PrepareFileProcessingEngine(&engine_, 0, 2, 48000.0f));
  EXPECT_EQ(kFileProcessingFrames, gAudioBufferFrames.load());
  EXPECT_EQ(48000.0f, gEngineSampleRate);
  ASSERT_NE(nullptr, engine_.channel);
  EXPECT_EQ(kFileProcessingFrames, engine_.channel->framesPerBlock);
  EXPECT_EQ(0, FileProcessingLatency(engine_.channel));
  // Without a chain the frames pass unchanged; the sample clock counts them.
  std::vector<float> frames = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f};
  const std::vector<float> before = frames;
  ASSERT_EQ(0, RenderFileProcessingFrames(engine_.channel, frames.data(), 3, kUnityRenderLevel));
  EXPECT_EQ(before, frames);
  EXPECT_EQ(3, engine_.channel->position);
  EndFileProcessingEngine(&engine_);
  EXPECT_EQ(256, gAudioBufferFrames.load());
  EXPECT_EQ(44100.0f, gEngineSampleRate);
  EXPECT_EQ(0, gEnginePrepared);
  EXPECT_EQ(0, gEngineChannelCount);
}

// What the chain hands back, in the channel's layout: a mono channel takes the stereo result's
// left side; a stereo one both sides.
TEST_F(FileProcessingChannelTest, TheChainsOutputComesBackInTheChannelsLayout) {
  struct Case {
    int32_t channels;
    std::vector<float> in, out;
  };
  const Case cases[] = {
      {1, {0.1f, 0.2f, -0.3f}, {0.2f, 0.4f, -0.6f}},
      {2, {0.1f, 0.1f, -0.2f, -0.2f}, {0.2f, 0.3f, -0.4f, -0.6f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.channels << " channels");
    ASSERT_EQ(0, PrepareFileProcessingEngine(&engine_, 0, k.channels, 48000.0f));
    ASSERT_EQ(0, EnsureRenderBuffers(2, 2, 1));
    ChannelRenderState state;
    state.render = ScalingChain;
    state.dryLevel = 0;
    state.mixKind = 9;  // Float32 stereo, as a stereo chain gives it
    engine_.channel->renderState = &state;
    std::vector<float> frames = k.in;
    int32_t count = int32_t(k.in.size()) / k.channels;
    ASSERT_EQ(0, RenderFileProcessingFrames(engine_.channel, frames.data(), count, kUnityRenderLevel));
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_FLOAT_EQ(k.out[i], frames[i]) << "sample " << i;
    engine_.channel->renderState = nullptr;
    EndFileProcessingEngine(&engine_);
  }
}

TEST_F(FileProcessingChannelTest, ABlockTheChannelCannotTakeIsRefused) {
  ASSERT_EQ(0, PrepareFileProcessingEngine(&engine_, 0, 1, 48000.0f));
  std::vector<float> block(size_t(kFileProcessingFrames) * 2 + 2, 0.25f);
  EngineChannel* channel = engine_.channel;
  struct Case {
    const char* what;
    int32_t frames;
    int16_t rendered;  // one call
    int16_t inPlace;   // in place, 4 bytes a frame
  };
  const Case cases[] = {
      {"the render frames", kFileProcessingFrames, 0, 0},
      {"one frame more (in place: two calls)", kFileProcessingFrames + 1, kBlockExceedsChannelErr, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.rendered, RenderFileProcessingFrames(channel, block.data(), k.frames, kUnityRenderLevel));
    int64_t before = channel->position;
    EXPECT_EQ(k.inPlace, ProcessPluginBlockInPlace(kUnityRenderLevel, channel, block.data(), k.frames, 4));
    EXPECT_EQ(before + k.frames, channel->position);
  }
  EXPECT_EQ(kBlockExceedsChannelErr, ProcessPluginBlockInPlace(kUnityRenderLevel, channel, block.data(), 8, 8))
      << "stereo frames on a mono channel";
  EXPECT_EQ(kBlockExceedsChannelErr, ProcessPluginBlockInPlace(kUnityRenderLevel, nullptr, block.data(), 4, 4));
}

}  // namespace
