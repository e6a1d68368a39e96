#include "song/model/song_block_readers.h"

#include <atomic>

#include "base/memory_reserve.h"
#include "platform/threads/thread_pauses.h"

namespace {

// Blocks kept at once; more waits for the readers.
constexpr int32_t kKeptBlocks = 32;
// How long the main thread waits for the readers to let go, in polls of a pause.
constexpr int32_t kReaderPolls = 20;
constexpr uint32_t kReaderPollMicros = 250;

std::atomic<int32_t> gSongBlockReaders{0};
MovedBlock gKept[kKeptBlocks];  // main thread
int32_t gKeptCount = 0;

// Whether no reader is inside a scope within the wait (at once without one).
bool ReadersGone(int32_t polls) {
  std::atomic_thread_fence(std::memory_order_seq_cst);  // the move is seen before the count is read
  for (int32_t poll = 0; gSongBlockReaders.load() != 0; ++poll) {
    if (poll >= polls) return false;
    PauseThreadMicros(kReaderPollMicros);
  }
  return true;
}

void FreeKept() {
  for (int32_t i = 0; i < gKeptCount; ++i) DisposeMovedBlock(&gKept[i]);
  gKeptCount = 0;
}

}  // namespace

// The fence orders the count before the reader's load of the block's address, as the mover's
// fence orders its move before its load of the count.
SongBlockReadScope::SongBlockReadScope() {
  gSongBlockReaders.fetch_add(1);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
SongBlockReadScope::~SongBlockReadScope() { gSongBlockReaders.fetch_sub(1); }

bool HasRoomForMovedSongBlock() {
  if (gKeptCount < kKeptBlocks) return true;
  if (!ReadersGone(kReaderPolls)) return false;
  FreeKept();
  return true;
}

void KeepMovedSongBlock(const MovedBlock& moved) {
  if (!moved.data) return;
  // Asked for room first (HasRoomForMovedSongBlock); a block with none is left unfreed
  // rather than freed under a reader.
  if (gKeptCount >= kKeptBlocks && !HasRoomForMovedSongBlock()) return;
  gKept[gKeptCount++] = moved;
  // A reader that took the old address entered its scope before the move: once the count
  // has been 0 since, none holds it.
  if (ReadersGone(kReaderPolls)) FreeKept();
}

void FreeMovedSongBlocks() {
  if (gKeptCount > 0 && ReadersGone(0)) FreeKept();
}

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
