#include "song/model/song_block_readers.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/memory_reserve.h"

namespace {

// The readers count themselves in one of two counters: the one the epoch names as a reader
// enters (it leaves the same one). A reader takes a block's address only after its count is
// in and fenced; the main thread fences after a move before it reads a counter. So a counter
// seen at 0 after a move holds no reader that took the old address: one that counted itself
// in it before that moment has left, one that counts itself in it after that moment sees the
// new address. A kept block is freed once each counter has been seen at 0 since its move (at
// different moments is enough).
//
// Overlapping readers may keep a counter above 0 for good; flipping the epoch sends the new
// readers to the other counter, so that the busy one drains. A reader that read the epoch
// before a flip and counts itself in the old counter after it is safe all the same (it takes
// the address after its count); it only delays that counter's drain by its own scope.
struct alignas(64) ReaderCounter {
  std::atomic<int32_t> readers{0};
};
ReaderCounter gReaderCounters[2];
std::atomic<uint32_t> gReaderEpoch{0};  // 0 or 1: the counter new readers enter

struct KeptBlock {
  MovedBlock block;
  uint64_t serial;  // blocks kept until it, itself included
};
std::vector<KeptBlock> gKept;  // main thread, oldest first
uint64_t gKeptSerial = 0;  // main thread: blocks kept so far
uint64_t gDrainedSerial[2] = {0, 0};  // main thread: per counter, gKeptSerial when last seen at 0

// Reads both counters after the moves so far; returns a bit per counter at 0.
uint32_t LookAtReaders() {
  // The moves so far are ordered before the counters are read.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  uint32_t idle = 0;
  for (uint32_t counter = 0; counter < 2; ++counter) {
    if (gReaderCounters[counter].readers.load(std::memory_order_seq_cst) != 0) continue;
    gDrainedSerial[counter] = gKeptSerial;
    idle |= 1u << counter;
  }
  return idle;
}

void FreeDrainedBlocks() {
  uint64_t drained = std::min(gDrainedSerial[0], gDrainedSerial[1]);
  size_t freed = 0;
  while (freed < gKept.size() && gKept[freed].serial <= drained) {
    DisposeMovedBlock(&gKept[freed++].block);
  }
  gKept.erase(gKept.begin(), gKept.begin() + ptrdiff_t(freed));
}

void FreeWhatReadersLeft() {
  if (gKept.empty()) return;
  uint32_t idle = LookAtReaders();
  uint32_t current = gReaderEpoch.load(std::memory_order_relaxed);
  if (!(idle & (1u << current)) && (idle & (1u << (current ^ 1)))) {
    // Readers are inside the current counter and none in the other: new readers go there.
    gReaderEpoch.store(current ^ 1, std::memory_order_seq_cst);
    LookAtReaders();  // the readers of the old counter may have left meanwhile
  }
  FreeDrainedBlocks();
}

}  // namespace

// The fence orders the count before the reader's load of the block's address, as the mover's
// fence orders its move before its load of the counters; the release on leaving orders the
// reader's reads before the mover's free.
SongBlockReadScope::SongBlockReadScope() : counter_(gReaderEpoch.load(std::memory_order_relaxed)) {
  gReaderCounters[counter_].readers.fetch_add(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
SongBlockReadScope::~SongBlockReadScope() {
  gReaderCounters[counter_].readers.fetch_sub(1, std::memory_order_release);
}

void KeepMovedSongBlock(const MovedBlock& moved) {
  if (!moved.data) return;
  gKept.push_back(KeptBlock{moved, ++gKeptSerial});
  FreeWhatReadersLeft();
}

void FreeMovedSongBlocks() { FreeWhatReadersLeft(); }

int32_t CountKeptSongBlocks() { return int32_t(gKept.size()); }

OSErr ResizeSharedBlock(Handle h, Size size) {
  MovedBlock moved;
  OSErr err = SetHandleSizeWithReserve(h, size, &moved);
  KeepMovedSongBlock(moved);
  return err;
}

void DisposeSharedBlock(Handle h) {
  MovedBlock kept;
  DisposeHandleKeepingBlock(h, &kept);
  KeepMovedSongBlock(kept);
}
