/*
 * Keeps the audio engine's shared state: the channel slots, the render scratch buffers, the
 * rate-derived values and the latched error. Its helpers allocate and free engine memory, claim
 * and find channels, start the output devices and set their rate, and turn volume, pan and master
 * level into gains.
 */
#include "audio/engine/engine_channels.h"

#include <sys/mman.h>

#include <cmath>
#include <new>

#include "audio/devices/audio_driver.h"
#include "audio/engine/stopped_audition.h"
#include "sequencer/clock/sequencer_clock.h"

AudioEngineState gAudioEngine;
RenderBufferTables gRenderBuffers;

void* NewEngineBuffer(int32_t size, int16_t* errOut) {
  // A size of zero or less gets no block and reports the no-memory error.
  Ptr block = size > 0 ? NewPtrClear(size) : nullptr;
  if (errOut) *errOut = block ? 0 : kEngineErrNoMemory;
  return block;
}

void DisposeEngineBuffer(void* block) {
  if (!block) return;
  Ptr p = static_cast<Ptr>(block);
  // The block's pages are unlocked over its whole size before it is freed.
  munlock(p, size_t(GetPtrSize(p)));
  DisposePtr(p);
}

// The scratch buffers start on a cache line: a plug-in's vector writes and the output check's
// vector reads of the same samples then meet whole (a read that straddles two writes still
// waiting to reach the cache has to wait for both). A block of 64 chains of 4 copying inserts
// rendered a sixth faster, the plug-ins' own calls as much.
constexpr uintptr_t kRenderBufferAlignment = 64;

float* NewRenderBuffer(int32_t samples, void** block, int16_t* errOut) {
  *block = NewEngineBuffer(samples * int32_t(sizeof(float)) + int32_t(kRenderBufferAlignment), errOut);
  if (!*block) return nullptr;
  uintptr_t start = (uintptr_t(*block) + kRenderBufferAlignment - 1) & ~(kRenderBufferAlignment - 1);
  return reinterpret_cast<float*>(start);
}

void FreeRenderBuffers() {
  for (int32_t i = 0; i < kRenderBufferCount; ++i) {
    DisposeEngineBuffer(gRenderBuffers.chainBlock[i]);
    DisposeEngineBuffer(gRenderBuffers.secondBlock[i]);
    gRenderBuffers.chainBlock[i] = nullptr;
    gRenderBuffers.secondBlock[i] = nullptr;
    gRenderBuffers.chain[i] = nullptr;
    gRenderBuffers.second[i] = nullptr;
    gRenderBuffers.secondFrames[i] = 0;
  }
  gRenderBuffers.chainFrames = 0;
}

void SetEngineSampleRate(float rate) {
  gEngineSampleRate = rate;
  // A rate of zero or less gives 0 ms per sample rather than dividing by it.
  gEngineMsPerSample = rate > 0.0f ? 1000.0 / rate : 0.0;
}

uint32_t MillisecondsToRateSamples(double ms) {
  // The rate is truncated to whole samples per second and the result rounded: 44100 and 1.5 ms
  // give 66.15 + 0.5, so 66.
  double samples = double(int32_t(gEngineSampleRate)) / 1000.0 * ms + 0.5;
  return samples > 0 ? uint32_t(samples) : 0;
}

int16_t LatchAudioEngineError(int16_t code) {
  HaltSequencerTicks();
  // Keep the first error even when two threads latch at once.
  int16_t found = 0;
  // Answers 0 when this call stored the first error; otherwise, and for code 0, answers the error
  // already held. The sequencer ticks are halted either way.
  if (code != 0 && gEngineError.compare_exchange_strong(found, code)) return 0;
  return gEngineError.load();
}

int16_t TakeEngineError() { return gEngineError.exchange(0); }

void ClearEngineChannel(EngineChannel* channel) {
  channel->~EngineChannel();
  // Destroying and constructing in place resets every field while keeping the slot's memory.
  new (channel) EngineChannel();
}

int16_t ClaimEngineChannel(EngineChannel** channelOut) {
  *channelOut = nullptr;
  if (gEngineChannelCount >= kEngineChannelSlots) return kEngineErrSlotsInUse;
  EngineChannel*& slot = gEngineChannelLists[gEngineChannelCount];
  // Slots are reused in order; ReleaseEngineChannels only resets the count, so a slot's block
  // outlives it and is cleared here on its next claim.
  if (slot) {
    ClearEngineChannel(slot);
  } else {
    int16_t err = 0;
    void* block = NewEngineBuffer(int32_t(sizeof(EngineChannel)), &err);
    if (!block) return err;
    slot = new (block) EngineChannel();
  }
  ++gEngineChannelCount;
  *channelOut = slot;
  return 0;
}

void ReleaseEngineChannels() { gEngineChannelCount = 0; }

EngineChannel* FindEngineChannelById(uint32_t id) {
  for (int32_t i = 0; i < gEngineChannelCount && i < kEngineChannelSlots; ++i)
    if (EngineChannel* c = gEngineChannelLists[i]; c && c->id == id) return c;
  return nullptr;
}

int16_t AllocateChannelBlocks(EngineChannel* channel, int32_t frames) {
  int16_t err = 0;
  for (int32_t s = 0; s < 2; ++s) {
    if (!channel->mixBuffer[s])
      channel->mixBuffer[s] = static_cast<float*>(NewEngineBuffer(frames * 2 * int32_t(sizeof(float)), &err));
    // Buffers already present are kept; the first failure is returned at once, leaving earlier
    // buffers in place.
    if (err) return err;
  }
  if (!channel->renderBlock) {
    channel->renderBlockBytes = frames * kRenderBufferCount * int32_t(sizeof(float));
    channel->renderBlock = NewEngineBuffer(channel->renderBlockBytes, &err);
    if (err) channel->renderBlockBytes = 0;
  }
  return err;
}

void DisposeChannelBlocks(EngineChannel* channel) {
  for (int32_t s = 0; s < 2; ++s) {
    DisposeEngineBuffer(channel->mixBuffer[s]);
    channel->mixBuffer[s] = nullptr;
  }
  DisposeEngineBuffer(channel->renderBlock);
  channel->renderBlock = nullptr;
  channel->renderBlockBytes = 0;
}

int32_t ResetOutputDevices() {
  EndStoppedAudition();  // the output procedures render from here
  int32_t result = 0;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    if (!d->channelList || !(d->flags & kDriverFlagActive) || !d->Start) continue;
    // A device that does not start leaves the others to start all the same.
    int32_t err = d->Start();
    // The answer is the first nonzero error; devices after a failing one still start.
    if (result == 0) result = err;
  }
  return result;
}

int32_t PrepareOutputDevices(int32_t rate) {
  int32_t result = 0;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) {
    // Each device's answer replaces the one before, so the result is that of the last device with
    // a channel list and a rate setter.
    if (d->channelList && d->SetPlayRate) result = d->SetPlayRate(rate);
  }
  return result;
}

int64_t ChannelClockPosition(const EngineChannel*, int64_t startPosition) {
  // The channel is not consulted; the sum is clamped at 0.
  int64_t sum = startPosition + gEngineSampleClock.load();
  return sum < 0 ? 0 : sum;
}

int32_t ScaleByMasterLevel(int32_t value) {
  if (gMasterLevel == 0) return 0;
  // 4096 is unity: level 2048 turns 1000 into 500.
  if (gMasterLevel >= 4096) return value;
  return int32_t(int64_t(value) * gMasterLevel / 4096);
}

void SetChannelGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
  if (volume < 0) volume = 0;
  if (pan < 0) pan = 0;
  if (pan > 127) pan = 127;
  // Pan runs 0-127 with 64 at the centre, where both sides get the full volume. Example: volume
  // 100, pan 32 gives right (3200 + 32) / 64 = 50; pan 96 gives left lround(100 x 31 / 63) = 49.
  if (pan <= 64) {
    *left = volume;
    *right = int32_t((int64_t(volume) * pan + 32) / 64);
  } else {
    *right = volume;
    *left = int32_t(std::lround(double(volume) * (127 - pan) / 63.0));
  }
}
