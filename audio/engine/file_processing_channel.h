// The engine prepared for processing a file offline, faster than real time: no device is
// opened and nothing streams; one engine channel (the first) renders an insert chain for
// blocks its caller hands it, as Float32 frames of the track's channel count. While it lasts
// the engine's buffer is 16384 frames (the chain's largest call); the buffer size and the
// engine's rate are given back when it ends, and the engine stopped. Main thread.
#pragma once

#include <cstdint>

struct EngineChannel;

constexpr int32_t kFileProcessingFrames = 16384;
// The level that renders a channel at unity (RenderEngineChannel's level argument).
constexpr int32_t kUnityRenderLevel = 0x8000;
// A block the channel cannot take in one call.
constexpr int16_t kBlockExceedsChannelErr = -50;

struct FileProcessingEngine {
  EngineChannel* channel = nullptr;
  int32_t keptBufferFrames = 0;
  float keptRate = 0.0f;
  bool prepared = false;
};

// Stops a running engine, sets the buffer to kFileProcessingFrames and makes the first
// channel: `channels` (1 or 2) Float32 channels in -1.0..1.0 at `rate`, rendering chainHead
// (prepared at that rate, its largest call the buffer) into its render block of
// kFileProcessingFrames stereo Float32 frames. 0 or an error; EndFileProcessingEngine must
// follow either way.
int16_t PrepareFileProcessingEngine(FileProcessingEngine* engine, uint32_t chainHead, int32_t channels, float rate);
// The channel's stop byte set, the engine stopped (the channel and its chain let go), the
// buffer size and rate given back.
void EndFileProcessingEngine(FileProcessingEngine* engine);
// The chain's latency in frames (0 without a chain).
int64_t FileProcessingLatency(const EngineChannel* channel);

// Renders `count` frames (at most the channel's render frames, else -50) through the channel
// at `level`, in place: the frames come back in the channel's own layout. The channel's
// sample clock (its position) advances by count. Without a chain the frames pass unchanged; an
// output in a layout the channel cannot take back leaves silence.
int16_t RenderFileProcessingFrames(EngineChannel* channel, float* frames, int32_t count, int32_t level);
// A block of the channel's Float32 frames processed in place through its plug-ins, in calls of
// at most its render frames; bytesPerFrame must be the channel's (else -50). The operation
// word is the render level.
int16_t ProcessPluginBlockInPlace(int32_t operationWord, EngineChannel* channel, void* block, int32_t frames,
                                  int32_t bytesPerFrame);
