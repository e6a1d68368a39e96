// The cost of one engine mix cycle for 8, 32 and 128 channels at 64, 256 and 1024 frames, as
// nanoseconds per channel-frame, beside a memcpy of the same sample bytes measured in the same
// run, batch for batch (the ratio is mix time / memcpy time): each channel's next block of its
// halves copied into its own mix half, the buffers the mix reads and writes. Both run on a
// thread with the engine thread's scheduling, as the mix does in the program (where it may be
// had: otherwise normally). The mix's time includes the disk worker's wake-ups for the refills
// it asks for (all channels turn halves in the same cycle here, once a batch): the disk worker
// polls its ring while refills keep coming, so only a ring filling faster than it polls (the
// cycles run far faster than real time here) wakes it. ratio_without_wakes leaves them out and
// wake_us_per_batch shows them. The wall time that the library reports per iteration covers
// one batch of each.
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_thread.h"
#include "audio/streams/disk_thread.h"
#include "audio/render/mix_cycle.h"
#include "platform/threads/thread_policy.h"

namespace {

int32_t ReadyReader(EngineChannel*, int32_t, void*, uint8_t* ready) {
  *ready = 1;
  return 0;
}

struct Bed {
  AudioDriverOps driver;
  std::vector<EngineChannel*> channels;
  Bed(int32_t count, int32_t frames) {
    gAudioBufferFrames.store(frames);
    if (!gDiskQueue.running.load()) StartDiskThread();
    EngineChannel** tail = &driver.channelList;
    for (int32_t i = 0; i < count; ++i) {
      auto* c = new EngineChannel();
      c->frameChannels = 2;
      c->sourceChannels = 2;
      c->sampleBits = 32;
      c->framesPerBlock = int16_t(frames);
      c->blocksPerHalf = 16;
      c->blockBytes = frames * 2 * 4;
      c->reader = ReadyReader;
      c->sourceKind = 1;  // refills are posted, but the cycles run faster than real time
      c->device = &driver;
      c->pan = int16_t(i % 128);
      SetChannelGains(30000, c->pan, &c->gainLeft, &c->gainRight);
      AllocateChannelBlocks(c, frames);
      for (int h = 0; h < 2; ++h) {
        int16_t err = 0;
        c->halfBuffer[h] = NewEngineBuffer(c->blockBytes * c->blocksPerHalf, &err);
        auto* f = static_cast<float*>(c->halfBuffer[h]);
        for (int32_t s = 0; s < frames * 2 * c->blocksPerHalf; ++s) f[s] = float((s * 7 + i) % 200) / 200.0f - 0.5f;
        c->halfReady[h] = 1;
      }
      c->readPointer = static_cast<uint8_t*>(c->halfBuffer[0]);
      c->blocksLeft = c->blocksPerHalf;
      *tail = c;
      tail = &c->next;
      channels.push_back(c);
    }
  }
  ~Bed() {
    WaitForEngineWorkerIdle(&gDiskQueue, 2000);
    for (EngineChannel* c : channels) {
      DisposeChannelBlocks(c);
      DisposeEngineBuffer(c->halfBuffer[0]);
      DisposeEngineBuffer(c->halfBuffer[1]);
      delete c;
    }
  }
};

// The engine thread's scheduling for the measuring thread while one lives.
struct EngineThreadScheduling {
  EngineThreadScheduling() { SetEngineThreadPolicy(); }
  ~EngineThreadScheduling() { SetThreadNormalScheduling(pthread_self()); }
};

// Mix cycles and copies of the same sample bytes alternate in batches, so that both are
// measured under the same load and cache conditions.
constexpr int kBatch = 16;

// The anchor's cycle: every channel's block at its own cursor through both halves copied into
// the channel's mix half, the halves taken in turn as the mix takes them.
struct CopyCursor {
  int32_t block = 0;
  uint32_t selector = 0;
};

void CopyCycle(const Bed& bed, CopyCursor* cursor) {
  const uint32_t s = cursor->selector;
  const int32_t blocks = bed.channels.empty() ? 1 : 2 * bed.channels[0]->blocksPerHalf;
  for (EngineChannel* c : bed.channels) {
    const int32_t half = cursor->block / c->blocksPerHalf, at = cursor->block % c->blocksPerHalf;
    const auto* from = static_cast<const uint8_t*>(c->halfBuffer[half]) + size_t(at) * size_t(c->blockBytes);
    std::memcpy(c->mixBuffer[s], from, size_t(c->blockBytes));
    benchmark::DoNotOptimize(c->mixBuffer[s]);
  }
  benchmark::ClobberMemory();
  cursor->block = (cursor->block + 1) % blocks;
  cursor->selector ^= 1u;
}

// One batch of copy cycles; its nanoseconds.
double CopyBatch(const Bed& bed, CopyCursor* cursor) {
  auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < kBatch; ++k) CopyCycle(bed, cursor);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MixCycle(benchmark::State& state) {
  int32_t count = int32_t(state.range(0)), frames = int32_t(state.range(1));
  Bed bed(count, frames);
  EngineThreadScheduling scheduling;
  CopyCursor cursor;
  double mixNanos = 0, copyNanos = 0, wakeNanos = 0;
  int64_t batches = 0;
  for (auto _ : state) {
    // The two take turns at going first: the one that goes second finds the blocks the other
    // has just read in the cache.
    const bool copyFirst = batches % 2 != 0;
    if (copyFirst) copyNanos += CopyBatch(bed, &cursor);
    auto t0 = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point mixed;
    {
      DeferredWorkerSignals wakeAfterBatch;  // the disk worker's wake-ups, timed on their own
      for (int k = 0; k < kBatch; ++k) MixEngineCycle(bed.driver.channelList, nullptr, nullptr, &gDiskQueue, -1);
      mixed = std::chrono::steady_clock::now();
    }
    auto t1 = std::chrono::steady_clock::now();
    wakeNanos += std::chrono::duration<double, std::nano>(t1 - mixed).count();
    mixNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    if (!copyFirst) copyNanos += CopyBatch(bed, &cursor);
    ++batches;
  }
  double channelFrames = double(count) * frames * double(kBatch) * double(batches ? batches : 1);
  state.counters["ns_per_channel_frame"] = mixNanos / channelFrames;
  state.counters["memcpy_ns_per_channel_frame"] = copyNanos / channelFrames;
  state.counters["ratio_to_memcpy"] = copyNanos > 0 ? mixNanos / copyNanos : 0;
  state.counters["ratio_without_wakes"] = copyNanos > 0 ? (mixNanos - wakeNanos) / copyNanos : 0;
  state.counters["wake_us_per_batch"] = wakeNanos / 1000.0 / double(batches ? batches : 1);
  state.counters["underruns"] = gEngineError.load() == kEngineErrUnderrun ? 1 : 0;
}

BENCHMARK(BM_MixCycle)->ArgsProduct({{8, 32, 128}, {64, 256, 1024}});

}  // namespace

BENCHMARK_MAIN();
