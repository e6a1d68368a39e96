// A plug-in's side input: the chain input past the first pair is silent until a plug-in asks
// for it while the chain renders; then it hears the channel's own stream from the block being
// rendered, on into the other half when the request runs past the half's end, and a request
// in pieces goes on where the last one stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"

namespace {

constexpr int32_t kBlock = 64;
constexpr int32_t kBlocksPerHalf = 4;
constexpr int32_t kHalfFrames = kBlock * kBlocksPerHalf;

// What the chain's plug-in asks for while it renders: side input frames, in one request or
// in pieces, and it plays what it heard there (pair 1) as its output pair.
struct SideRequest {
  EngineChannel* channel = nullptr;
  std::vector<int32_t> pieces;  // each piece asks for the frames up to its value
  uint8_t* positionAfter = nullptr;  // the side-input position after the requests
  int32_t framesAfter = 0;
};

int32_t SideChainPlugin(void* context, float* const* inputs, int32_t, float** outputs, int32_t outputCount,
                        int32_t frames) {
  auto* request = static_cast<SideRequest*>(context);
  for (int32_t upTo : request->pieces) FillChainSideInput(request->channel, upTo);
  request->positionAfter = request->channel->sideInputPointer;
  request->framesAfter = request->channel->sideInputFrames;
  for (int32_t i = 0; i < outputCount; ++i) {
    outputs[i] = gRenderBuffers.second[i];
    for (int32_t f = 0; f < frames; ++f) outputs[i][f] = i < 2 ? inputs[2 + i][f] : 0.0f;
  }
  return 0;
}

// The stream: frame n of the two halves (half 1 going on from half 0) holds n + 1 on the left
// and -(n + 1) / 2 on the right, in the block's own scale (16-bit integers, or floats / 1024).
struct Stream {
  int32_t channels;
  int16_t bits;
  std::vector<uint8_t> halves[2];
  Stream(int32_t channels, int16_t bits) : channels(channels), bits(bits) {
    for (int32_t h = 0; h < 2; ++h) {
      halves[h].assign(size_t(kHalfFrames) * size_t(channels) * (bits > 16 ? 4 : 2), 0);
      for (int32_t f = 0; f < kHalfFrames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
          float v = Value(h * kHalfFrames + f, c);
          if (bits > 16) reinterpret_cast<float*>(halves[h].data())[f * channels + c] = v;
          else reinterpret_cast<int16_t*>(halves[h].data())[f * channels + c] = int16_t(v);
        }
    }
  }
  float Value(int32_t frame, int32_t side) const {
    float v = side == 0 ? float(frame + 1) : -float((frame + 1) / 2);
    return bits > 16 ? v / 1024.0f : v;
  }
  // What the side input hears of a frame at the chain's scale (gain 1/32768 for integers,
  // the channel's floatGain 1.0 for floats); a mono stream on both sides.
  float Heard(int32_t frame, int32_t side) const {
    float v = Value(frame, channels == 1 ? 0 : side);
    return bits > 16 ? v : v / 32768.0f;
  }
};

struct Case {
  const char* name;
  int32_t channels;
  int16_t bits;
  int32_t block;                 // the block rendered: its index in half 0
  std::vector<int32_t> pieces;   // the requests, in frames
  bool otherHalfArrived = true;  // half 1 has come from the disk
  bool ready = true;             // half 0 holds data
};

}  // namespace

TEST(ChainSideInput, APluginHearsTheStreamFromTheRenderedBlockWhenItAsks) {
  ASSERT_EQ(EnsureRenderBuffers(4, 4, 1), 0);
  auto gains = gEnginePluginHooks.getFirstPluginGains;
  gEnginePluginHooks.getFirstPluginGains = nullptr;  // the render state keeps the chain's gains
  const std::vector<Case> cases = {
      {"16-bit stereo, one request", 2, 16, 1, {kBlock}},
      {"float stereo, one request", 2, 32, 2, {kBlock}},
      {"16-bit mono on both sides", 1, 16, 1, {kBlock}},
      {"in pieces, and a second plug-in asking again", 2, 16, 1, {20, kBlock, kBlock}},
      {"past the half's end into the next half", 2, 16, kBlocksPerHalf - 1, {kBlock + 24}},
      {"float, past the half's end in pieces", 2, 32, kBlocksPerHalf - 1, {kBlock, kBlock + 24}},
      {"the next half still on its way from the disk", 2, 16, kBlocksPerHalf - 1, {kBlock + 24}, false},
      {"a half without data", 2, 16, 1, {kBlock}, true, false},
  };
  for (const Case& c : cases) {
    Stream stream(c.channels, c.bits);
    int32_t frameBytes = c.channels * (c.bits > 16 ? 4 : 2);
    EngineChannel channel;
    channel.frameChannels = c.channels;
    channel.sampleBits = c.bits;
    channel.floatGain = 1.0f;
    channel.halfBuffer[0] = stream.halves[0].data();
    channel.halfBuffer[1] = stream.halves[1].data();
    channel.blocksPerHalf = kBlocksPerHalf;
    channel.blockBytes = kBlock * frameBytes;
    channel.framesPerBlock = kBlock;
    channel.halfReady[0] = c.ready;
    channel.halfReady[1] = 1;
    if (!c.otherHalfArrived) channel.halfRequested[1].store(1);
    int dummyPlugin = 0;
    SideRequest request{&channel, c.pieces};
    ChannelRenderState state;
    state.chainHead = &dummyPlugin;
    state.mixKind = 9;  // float stereo: the wet signal as it is, the dry level 0
    state.inputChannels = 4;
    state.outputChannels = 2;
    state.dryLevel = 0;
    state.render = SideChainPlugin;
    state.renderContext = &request;
    channel.renderState = &state;
    int32_t requested = 0;
    for (int32_t upTo : c.pieces) requested = std::max(requested, upTo);
    ASSERT_LE(requested, gRenderBuffers.chainFrames) << c.name;

    // The chain renders a longer request than the block into its own buffers: the plug-in's
    // side input is read from the chain table directly after the render.
    uint8_t* block = stream.halves[0].data() + size_t(c.block) * size_t(channel.blockBytes);
    std::vector<float> out(2 * kBlock, 9.0f);
    RenderEngineChannel(&channel, block, out.data(), kBlock, 32768, 0);
    const int32_t first = c.block * kBlock;  // the stream frame the block starts at
    for (int32_t f = 0; f < requested; ++f) {
      int32_t frame = first + f;
      bool silent = !c.ready || (frame >= kHalfFrames && !c.otherHalfArrived);
      for (int32_t side = 0; side < 2; ++side) {
        float want = silent ? 0.0f : stream.Heard(frame, side);
        ASSERT_NEAR(gRenderBuffers.chain[2 + side][f], want, 1e-6) << c.name << ": frame " << f << " side " << side;
        if (f < kBlock && c.ready)  // a half without data mixes nothing
          ASSERT_NEAR(out[2 * f + side], want, 1e-6) << c.name << ": output frame " << f << " side " << side;
      }
    }
    // The position stands after what was given: in the next half when the request ran into
    // it (nowhere when that half had not arrived).
    uint8_t* after = block + size_t(requested) * size_t(frameBytes);
    if (first + requested >= kHalfFrames)
      after = c.otherHalfArrived
                  ? stream.halves[1].data() + size_t(first + requested - kHalfFrames) * size_t(frameBytes)
                  : nullptr;
    EXPECT_EQ(request.positionAfter, after) << c.name;
    EXPECT_EQ(request.framesAfter, requested) << c.name;
    EXPECT_EQ(channel.sideInputPointer, nullptr) << c.name << ": a position outlived the render";
  }
  gEnginePluginHooks.getFirstPluginGains = gains;
  FreeRenderBuffers();
}

// A side pair that another channel feeds keeps that channel's signal, and a block that is no
// part of the channel's stream gives the side input nothing to read: it stays silent.
TEST(ChainSideInput, FedPairsAndBlocksOutsideTheStreamAreLeftAlone) {
  ASSERT_EQ(EnsureRenderBuffers(4, 4, 1), 0);
  auto gains = gEnginePluginHooks.getFirstPluginGains;
  gEnginePluginHooks.getFirstPluginGains = nullptr;
  Stream stream(2, 16);
  std::vector<float> feed(kBlock);
  for (int32_t f = 0; f < kBlock; ++f) feed[f] = 0.25f + float(f) / 1024.0f;
  EngineChannel from;
  from.frameChannels = 1;
  from.currentOutput = feed.data();
  from.instrumentSource = 1;
  for (bool fed : {true, false}) {
    EngineChannel channel;
    channel.frameChannels = 2;
    channel.sampleBits = 16;
    channel.halfBuffer[0] = stream.halves[0].data();
    channel.halfBuffer[1] = stream.halves[1].data();
    channel.blocksPerHalf = kBlocksPerHalf;
    channel.blockBytes = kBlock * 4;
    channel.halfReady[0] = channel.halfReady[1] = 1;
    if (fed) channel.inputSource[1] = &from;
    int dummyPlugin = 0;
    SideRequest request{&channel, {kBlock}};
    ChannelRenderState state;
    state.chainHead = &dummyPlugin;
    state.mixKind = 9;
    state.inputChannels = 4;
    state.dryLevel = 0;
    state.render = SideChainPlugin;
    state.renderContext = &request;
    channel.renderState = &state;
    // Fed: a block of the stream; not fed: a block of its own outside the halves.
    std::vector<int16_t> own(2 * kBlock, 1000);
    void* block = fed ? static_cast<void*>(stream.halves[0].data()) : static_cast<void*>(own.data());
    std::vector<float> out(2 * kBlock, 9.0f);
    RenderEngineChannel(&channel, block, out.data(), kBlock, 32768, 0);
    for (int32_t f = 0; f < kBlock; f += 7) {
      EXPECT_NEAR(out[2 * f], fed ? feed[f] : 0.0f, 1e-6) << (fed ? "fed" : "own block") << " frame " << f;
      EXPECT_EQ(out[2 * f + 1], 0.0f) << (fed ? "fed" : "own block") << " frame " << f;
    }
    if (!fed) EXPECT_EQ(request.positionAfter, nullptr) << "a block outside the stream";
  }
  gEnginePluginHooks.getFirstPluginGains = gains;
  FreeRenderBuffers();
}
