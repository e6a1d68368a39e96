/*
 * Keeps a single-writer, single-reader ring of interleaved stereo floats for each input.
 * PutMonitorFrames writes it on the IO thread, and FillBlockFromMonitorFeed reads it into a
 * channel's block on the engine thread. monitorWritten and monitorRead are frame counts that only
 * grow; their difference is the fill, and masking a count gives its slot. Each side loads its own
 * counter relaxed and the other side's with acquire, and publishes with release, so the samples
 * are visible before the count that covers them.
 */
#include "audio/engine/input_monitor_feed.h"

#include <algorithm>
#include <new>

#include "audio/engine/engine_channels.h"
#include "audio/engine/record_inputs.h"
#include "audio/render/channel_render.h"

namespace {

// This works as a mask only because the ring size is a power of two: 8192 gives 8191.
constexpr uint32_t kRingMask = kMonitorRingFrames - 1;
// A reader more than this many frames behind skips ahead to the newest block.
constexpr uint64_t kMostLagFrames = 4096;

// A float block holds samples in its source's scale (floatGain takes them to full scale), a
// 16-bit block integers.
// With add, the sample joins what the block holds (the track's own audio goes on playing).
void PutSample(const EngineChannel* channel, void* block, int32_t index, float value, bool add) {
  if (channel->sampleBits <= 16) {
    int16_t& at = static_cast<int16_t*>(block)[index];
    // The value is scaled to 16-bit full scale, so 0.5 becomes 16384 before saturation.
    at = SaturateToInt16((add ? float(at) : 0.0f) + value * 32768.0f, nullptr);
    return;
  }
  // A floatGain of zero or below counts as 1, so the division never uses zero.
  float gain = channel->floatGain > 0.0f ? channel->floatGain : 1.0f;
  float& at = static_cast<float*>(block)[index];
  at = (add ? at : 0.0f) + value / gain;
}

}  // namespace

bool AllocateMonitorFeed(AudioInput* input) {
  if (!input) return false;
  // The ring is allocated once and zero-filled; a second call keeps the existing ring and only
  // resets the counters.
  if (!input->monitorRing) input->monitorRing = new (std::nothrow) float[2 * kMonitorRingFrames]();
  input->monitorWritten.store(0);
  input->monitorRead.store(0);
  return input->monitorRing != nullptr;
}

void FreeMonitorFeed(AudioInput* input) {
  if (!input) return;
  delete[] input->monitorRing;
  input->monitorRing = nullptr;
}

void PutMonitorFrames(AudioInput* input, const float* left, uint32_t leftStride, const float* right,
                      uint32_t rightStride, uint32_t frames) {
  float* ring = input->monitorRing;
  if (!ring || !input->channelLink || !left) return;
  uint64_t written = input->monitorWritten.load(std::memory_order_relaxed);
  uint64_t read = input->monitorRead.load(std::memory_order_acquire);
  // written - read stays within 0..8192, so frames beyond the room left are dropped, never written
  // over unread ones.
  uint64_t room = kMonitorRingFrames - (written - read);
  uint32_t count = uint32_t(std::min<uint64_t>(frames, room));
  for (uint32_t f = 0; f < count; ++f) {
    float l = left[size_t(f) * leftStride];
    uint32_t at = uint32_t((written + f) & kRingMask);
    ring[2 * at] = l;
    // Without a right channel the left sample fills both sides.
    ring[2 * at + 1] = right ? right[size_t(f) * rightStride] : l;
  }
  input->monitorWritten.store(written + count, std::memory_order_release);
}

bool FillBlockFromMonitorFeed(EngineChannel* channel, void* block, int32_t frames, bool add) {
  auto* input = static_cast<AudioInput*>(channel->externalSource);
  if (!input || !input->monitorRing || !block || frames <= 0) return false;
  uint64_t written = input->monitorWritten.load(std::memory_order_acquire);
  uint64_t read = input->monitorRead.load(std::memory_order_relaxed);
  // Example: written 10000, read 5000 and frames 512 gives a lag of 5000, above 4096, so read
  // becomes 9488 and only the newest 512 frames are played.
  if (written - read > kMostLagFrames) read = written - uint64_t(frames);
  // When fewer frames are available than asked, the rest of the block gets zeros (or keeps its
  // audio with add).
  uint32_t count = uint32_t(std::min<uint64_t>(uint64_t(frames), written - read));
  int32_t fc = channel->frameChannels > 1 ? 2 : 1;
  for (int32_t f = 0; f < frames; ++f) {
    uint32_t at = uint32_t((read + uint64_t(f)) & kRingMask);
    bool have = uint32_t(f) < count;
    float l = have ? input->monitorRing[2 * at] : 0.0f;
    float r = have ? input->monitorRing[2 * at + 1] : 0.0f;
    // A mono block takes the average of both sides.
    PutSample(channel, block, f * fc, fc == 2 ? l : 0.5f * (l + r), add);
    if (fc == 2) PutSample(channel, block, f * fc + 1, r, add);
  }
  // Read advances only by the frames actually taken, so a short ring is not overrun.
  input->monitorRead.store(read + count, std::memory_order_release);
  return true;
}
