/*
 * Sets the engine up to run one channel offline over blocks its caller hands it, then gives the
 * engine back. PrepareFileProcessingEngine saves the buffer size and rate in the
 * FileProcessingEngine, stops any running engine, claims a channel, describes its Float32 source
 * and prepares the insert chain. EndFileProcessingEngine restores what was saved. Between the two
 * calls, ProcessPluginBlockInPlace cuts a caller's block into pieces of at most framesPerBlock
 * frames. RenderFileProcessingFrames renders each piece in place and turns the chain's output back
 * into the channel's layout.
 */
#include "audio/engine/file_processing_channel.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_prepare.h"
#include "audio/render/channel_render.h"
#include "audio/streams/channel_render_state.h"
#include "audio/streams/stream_converters.h"

namespace {

constexpr int32_t kMostChannels = 2;
constexpr uint16_t kPlayStateProcessing = 3;

// The channel's source: Float32 frames of its channel count in -1.0..1.0 at the rate.
void DescribeSource(EngineChannel* c, int32_t channels, float rate) {
  // Channel counts outside 1..2 are clamped, so 0 gives mono and 6 gives stereo; the render block
  // below is sized for at most kMostChannels.
  c->frameChannels = std::clamp(channels, 1, kMostChannels);
  c->sourceChannels = c->frameChannels;
  c->channelCount = uint16_t(c->frameChannels);
  c->sampleRate = rate;
  // A zero or negative rate leaves the inverse at 0 instead of dividing by zero.
  c->inverseRate = rate > 0.0f ? 1.0f / rate : 0.0f;
  c->sampleBits = 32;
  c->sourceFormat = kFloat32Format;
  c->outputFormat = kFloat32Format;
  c->framesPerBlock = int16_t(kFileProcessingFrames);
  c->dryScale = c->wetScale = c->floatGain = 1.0f;
  c->offlineRender = 1;
}

int16_t PrepareChain(EngineChannel* c, uint32_t head) {
  if (!head) return 0;
  // A chain that produced no render state needs no render buffers, so its result, possibly 0, is
  // returned at once.
  int16_t err = PrepareChainRenderState(head, c, c->frameChannels, kPrepareNoDevices, 32, kMostChannels, false);
  if (err != 0 || !c->renderState) return err;
  // The shared render buffers get at least two channels each way, even for a mono chain.
  return EnsureRenderBuffers(std::max(c->renderState->outputChannels, 2), std::max(c->renderState->inputChannels, 2), 1);
}

// The channels of what RenderEngineChannel handed back.
int32_t ResultChannels(const EngineChannel* c, const void* result, const float* source) {
  // When the render handed back the source frames themselves, or there is no chain, they are
  // already in the channel's layout.
  if (result == source || !c->renderState) return c->frameChannels;
  int32_t bytes = 0, channels = c->frameChannels;
  // Only a 4-byte (Float32) output can be taken back; any other width, or a mix kind the lookup
  // rejects, answers 0, which the caller turns into silence.
  if (!MixKindOutputFormat(c->renderState->mixKind, c->frameChannels, &bytes, &channels) || bytes != 4) return 0;
  return channels;
}

// The result into the channel's own layout: a stereo result on a mono channel gives its left
// side, a mono one on a stereo channel both sides.
void TakeResult(const EngineChannel* c, const float* result, int32_t resultChannels, float* frames, int32_t count) {
  int32_t fc = c->frameChannels;
  // The source column is min(s, resultChannels - 1): with a mono result on a stereo channel, side
  // 1 reads column 0, so both sides copy it; on a mono channel fc is 1, so only column 0, the left
  // side, is read.
  for (int32_t f = 0; f < count; ++f)
    for (int32_t s = 0; s < fc; ++s) frames[f * fc + s] = result[f * resultChannels + std::min(s, resultChannels - 1)];
}

}  // namespace

int16_t PrepareFileProcessingEngine(FileProcessingEngine* engine, uint32_t chainHead, int32_t channels, float rate) {
  *engine = FileProcessingEngine();
  // The buffer size and rate are saved before anything changes them, so EndFileProcessingEngine
  // can restore them even when a later step fails.
  engine->keptBufferFrames = gAudioBufferFrames.load();
  engine->keptRate = gEngineSampleRate;
  if (gEnginePrepared) StopAudioEngine(0);
  gAudioBufferFrames.store(kFileProcessingFrames);
  SetEngineSampleRate(rate);
  // The engine and the struct are marked prepared before the channel is claimed, so
  // EndFileProcessingEngine undoes the setup even after an early error return.
  gEnginePrepared = 1;
  gAudioEnginePlayState = kPlayStateProcessing;
  engine->prepared = true;
  EngineChannel* c = nullptr;
  if (int16_t err = ClaimEngineChannel(&c)) return err;
  engine->channel = c;
  DescribeSource(c, channels, rate);
  int16_t err = 0;
  // The block is sized for stereo whatever the channel count: 16384 × 2 × 4 = 131072 bytes;
  // renderBlockBytes is set only once the allocation succeeded.
  c->renderBlock = NewEngineBuffer(kFileProcessingFrames * kMostChannels * int32_t(sizeof(float)), &err);
  if (err != 0) return err;
  c->renderBlockBytes = kFileProcessingFrames * kMostChannels * int32_t(sizeof(float));
  return PrepareChain(c, chainHead);
}

void EndFileProcessingEngine(FileProcessingEngine* engine) {
  // Calls after the first do nothing, because the struct is reset to its defaults at the end.
  if (!engine->prepared) return;
  if (engine->channel) engine->channel->stop = 1;
  StopAudioEngine(0);
  gAudioBufferFrames.store(engine->keptBufferFrames);
  SetEngineSampleRate(engine->keptRate);
  *engine = FileProcessingEngine();
}

int64_t FileProcessingLatency(const EngineChannel* channel) {
  return channel && channel->renderState ? int64_t(channel->renderState->chainLatency) : 0;
}

int16_t RenderFileProcessingFrames(EngineChannel* channel, float* frames, int32_t count, int32_t level) {
  if (count <= 0) return 0;
  // Larger blocks are refused; ProcessPluginBlockInPlace splits them into pieces that fit.
  if (count > channel->framesPerBlock) return kBlockExceedsChannelErr;
  channel->halfReady[0] = 1;  // the block holds the source
  void* result = RenderEngineChannel(channel, frames, channel->renderBlock, count, level, 0);
  // A result pointer equal to frames means the frames were left in place, so nothing is copied
  // back below.
  int32_t resultChannels = ResultChannels(channel, result, frames);
  if (resultChannels <= 0) {
    std::memset(frames, 0, size_t(count) * size_t(channel->frameChannels) * sizeof(float));
  } else if (result != frames) {
    TakeResult(channel, static_cast<const float*>(result), resultChannels, frames, count);
  }
  // The position advances by count even when the output was silenced.
  channel->position += count;
  return 0;
}

int16_t ProcessPluginBlockInPlace(int32_t operationWord, EngineChannel* channel, void* block, int32_t frames,
                                  int32_t bytesPerFrame) {
  // A stereo channel needs 8 bytes per frame and a mono one 4; a null channel gets the same error.
  if (!channel || bytesPerFrame != channel->frameChannels * int32_t(sizeof(float))) return kBlockExceedsChannelErr;
  float* at = static_cast<float*>(block);
  for (int32_t done = 0; done < frames;) {
    // Example: 40000 frames go in calls of 16384, 16384 and 7232; the first error ends the loop
    // with the earlier pieces already processed.
    int32_t n = std::min<int32_t>(frames - done, channel->framesPerBlock);
    if (int16_t err = RenderFileProcessingFrames(channel, at + size_t(done) * size_t(channel->frameChannels), n,
                                                 operationWord))
      return err;
    done += n;
  }
  return 0;
}
