// Input monitoring: an armed record input that feeds an engine channel (its externalSource)
// hands every device cycle's input frames to that channel through a ring of its own, and the
// channel plays them with its stream's block (in its place while that block is not ready),
// through the track's inserts and output: arming a track never silences the audio it plays.
// The IO procedure writes the ring and the engine thread reads it: neither allocates, blocks
// or waits; a full ring drops the newest frames, a ring short of frames gives silence for the
// rest of the block, and a reader left far behind skips ahead so that monitoring stays close
// to the input.
#pragma once

#include <cstdint>

struct AudioInput;
struct EngineChannel;

// Frames the ring holds (a power of two).
constexpr uint32_t kMonitorRingFrames = 8192;

// Main thread, while the devices are stopped: gives the input its ring (kept until
// FreeMonitorFeed) and empties it; false without memory.
bool AllocateMonitorFeed(AudioInput* input);
void FreeMonitorFeed(AudioInput* input);
// IO thread: the cycle's frames of the input's channels (mono inputs fill both sides), when the
// input feeds a channel.
void PutMonitorFrames(AudioInput* input, const float* left, uint32_t leftStride, const float* right,
                      uint32_t rightStride, uint32_t frames);
// Engine thread: adds the channel's next frames of its external source into block (add), or
// writes them over it, in the block's own layout (16-bit integers, saturated, or Float32
// above 16 bits in the scale of the channel's source; one or two channels). False when the
// channel has no source with a ring (the block stays as it was).
bool FillBlockFromMonitorFeed(EngineChannel* channel, void* block, int32_t frames, bool add);
