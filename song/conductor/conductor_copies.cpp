#include "song/conductor/conductor_copies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "platform/memory/memory.h"
#include "song/model/song_layout.h"

namespace {

// Records a buffer has room for before its first publication.
constexpr size_t kFirstRecords = 256;
// How long the main thread waits for the readers of a buffer to let go.
constexpr auto kReaderWait = std::chrono::milliseconds(200);
// A reader's attempts to hold the current buffer while publications pass under it.
constexpr int kHoldAttempts = 8;

struct CopyBuffer {
  std::unique_ptr<uint8_t[]> bytes;  // records and the end record; replaced only while unheld
  size_t capacity = 0;
  int32_t count = 0;
  std::atomic<int32_t> readers{0};
};

struct CopySlot {
  std::atomic<uint32_t> handle{0};  // the map handle copied, 0 for none
  std::atomic<int32_t> current{0};
  CopyBuffer buffers[2];
  uint64_t published = 0;  // main thread: when last published, for giving way
};

CopySlot gSlots[kConductorCopySlots];
uint64_t gPublications = 0;

// Main thread: whether buffer's readers let go within the wait.
bool WaitForReaders(const CopyBuffer& buffer) {
  if (buffer.readers.load() == 0) return true;
  auto until = std::chrono::steady_clock::now() + kReaderWait;
  while (buffer.readers.load() != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

// False when the buffer could not grow to the map (it is left as it was).
bool FillBuffer(CopyBuffer& buffer, const uint8_t* records, int32_t count) {
  size_t bytes = size_t(count + 1) * kConductorRecordSize;
  if (buffer.capacity < bytes) {
    size_t capacity = std::max(bytes + bytes / 2, kFirstRecords * kConductorRecordSize);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown) return false;
    buffer.bytes = std::move(grown);
    buffer.capacity = capacity;
  }
  if (count > 0) std::memcpy(buffer.bytes.get(), records, size_t(count) * kConductorRecordSize);
  MakeConductorRecord(buffer.bytes.get() + size_t(count) * kConductorRecordSize, kConductorEnd, 0,
                      kConductorEndTick, 0, 0);
  buffer.count = count;
  return true;
}

// The slot a map's copy goes to: its own, else a free one or one whose map is gone, else the
// least recently published.
int FindSlotFor(uint32_t handle, bool* own) {
  int oldest = 0;
  int free = -1;
  for (int s = 0; s < kConductorCopySlots; ++s) {
    uint32_t held = gSlots[s].handle.load();
    if (held == handle) {
      *own = true;
      return s;
    }
    if (free < 0 && (held == 0 || !IsValidHandle(Handle(held)))) free = s;
    if (gSlots[s].published < gSlots[oldest].published) oldest = s;
  }
  *own = false;
  return free >= 0 ? free : oldest;
}

}  // namespace

bool PublishConductorMap(const uint8_t* song) {
  if (!song) return false;
  uint32_t handle = ReadU32BE(song + kSongConductorMap);
  if (!handle) return false;
  int32_t count = 0;
  const uint8_t* records = PeekSongConductorMap(song, &count);
  bool own = false;
  CopySlot& slot = gSlots[FindSlotFor(handle, &own)];
  int32_t spare = 1 - slot.current.load();
  if (!own) {
    // A slot taken over: its readers see no handle of theirs from now on.
    slot.handle.store(0);
    if (!WaitForReaders(slot.buffers[0]) || !WaitForReaders(slot.buffers[1])) return false;
  } else if (!WaitForReaders(slot.buffers[spare])) {
    return false;
  }
  if (!FillBuffer(slot.buffers[spare], records, count)) return false;
  slot.current.store(spare);
  slot.handle.store(handle);
  slot.published = ++gPublications;
  return true;
}

ConductorMapCopy HoldConductorMapCopy(const uint8_t* song) {
  ConductorMapCopy none;
  if (!song) return none;
  uint32_t handle = ReadU32BE(song + kSongConductorMap);
  if (!handle) return none;
  for (int s = 0; s < kConductorCopySlots; ++s) {
    CopySlot& slot = gSlots[s];
    if (slot.handle.load() != handle) continue;
    // Counted first, then checked: a buffer the main thread fills is not current, and one
    // it takes over has no handle, so a reader that passes both checks holds a whole copy
    // that stays as it is until it lets go.
    for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
      int32_t b = slot.current.load();
      CopyBuffer& buffer = slot.buffers[b];
      buffer.readers.fetch_add(1);
      if (slot.current.load() == b && slot.handle.load() == handle)
        return ConductorMapCopy{buffer.bytes.get(), buffer.count, int16_t(s), int16_t(b)};
      buffer.readers.fetch_sub(1);
    }
    return none;
  }
  return none;
}

void ReleaseConductorMapCopy(ConductorMapCopy* copy) {
  if (copy->slot < 0) return;
  gSlots[copy->slot].buffers[copy->buffer].readers.fetch_sub(1);
  *copy = ConductorMapCopy();
}

HeldConductorMap::HeldConductorMap(const uint8_t* song) { copy_ = HoldConductorMapCopy(song); }

HeldConductorMap::~HeldConductorMap() { ReleaseConductorMapCopy(&copy_); }
