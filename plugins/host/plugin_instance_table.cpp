#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "plugins/host/plugin_instance.h"

namespace {

constexpr int32_t kInstanceSlots = kPluginInstanceSlots;
std::atomic<int32_t> gInstanceRecords{0};
int32_t gNextSlot = 0;
// How many looks at records other threads have under way, on each of two sides: a look is
// counted on the side that was current when it began. The main thread turns the side before
// it waits, so that the looks begun since count on the other side and never keep it waiting:
// however closely one look follows another, the side it waits for empties.
std::atomic<int32_t> gInstanceReaders[2];
std::atomic<uint32_t> gReadingSide{0};
// This thread's look: how deep (a look inside a look counts once) and on which side.
thread_local int32_t tReadingDepth = 0;
thread_local uint32_t tReadingSide = 0;
// The longest the main thread waits for them before it leaves a record undeleted.
constexpr auto kReadersBound = std::chrono::seconds(2);
// Records whose wait ended at the bound: deleted by the next wait that sees the looks end
// (they had left the table before it began). Main thread.
constexpr int32_t kUndeletedRoom = 64;
PluginInstance* gUndeletedRecords[kUndeletedRoom];
int32_t gUndeletedCount = 0;

bool WaitForSide(uint32_t side, std::chrono::steady_clock::time_point start) {
  while (gInstanceReaders[side].load(std::memory_order_seq_cst) != 0) {
    if (std::chrono::steady_clock::now() - start > kReadersBound) return false;
    std::this_thread::yield();
  }
  return true;
}

// A reader that loaded a record before it left the table had begun its look before that.
// Turning the side twice and waiting each time for the side left behind to empty waits for
// every look begun before the first turn, also one that read the side just before a turn and
// counted itself there after it; no look begun after the first turn can find the record.
bool WaitForInstanceReaders() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const auto start = std::chrono::steady_clock::now();
  for (int32_t turn = 0; turn < 2; ++turn) {
    const uint32_t side = gReadingSide.fetch_xor(1, std::memory_order_seq_cst) & 1;
    if (!WaitForSide(side, start)) return false;
  }
  return true;
}

}  // namespace

// The engine reads slots without a lock: a record is published after it is filled and cleared
// before it is freed, and the main thread frees a record only with the engine stopped or idle.
std::atomic<PluginInstance*> gPluginInstanceSlots[kPluginInstanceSlots];

PluginInstance* NewPluginInstanceRecord() {
  for (int32_t tries = 0; tries < kInstanceSlots; ++tries) {
    int32_t slot = (gNextSlot + tries) % kInstanceSlots;
    if (gPluginInstanceSlots[slot].load(std::memory_order_acquire) != nullptr) continue;
    auto* record = new (std::nothrow) PluginInstance();
    if (record == nullptr) return nullptr;
    record->id = static_cast<uint32_t>(slot + 1);
    gPluginInstanceSlots[slot].store(record, std::memory_order_release);
    gNextSlot = (slot + 1) % kInstanceSlots;
    gInstanceRecords.fetch_add(1, std::memory_order_relaxed);
    return record;
  }
  return nullptr;
}

bool IsLivePluginInstance(const void* record) {
  if (record == nullptr) return false;
  for (int32_t slot = 0; slot < kInstanceSlots; ++slot)
    if (gPluginInstanceSlots[slot].load(std::memory_order_acquire) == record) return true;
  return false;
}

void FreePluginInstanceRecord(PluginInstance* record) {
  if (record == nullptr) return;
  uint32_t id = record->id;
  if (id >= 1 && id <= static_cast<uint32_t>(kInstanceSlots)) {
    PluginInstance* expected = record;
    gPluginInstanceSlots[id - 1].compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
  }
  gInstanceRecords.fetch_sub(1, std::memory_order_relaxed);
  if (!WaitForInstanceReaders()) {
    // A look outlasted the bound: the record waits for a later wait, or, with no room left,
    // stays undeleted rather than freed under the look.
    if (gUndeletedCount < kUndeletedRoom) gUndeletedRecords[gUndeletedCount++] = record;
    return;
  }
  delete record;
  while (gUndeletedCount > 0) delete gUndeletedRecords[--gUndeletedCount];
}

void BeginInstanceReading() {
  if (tReadingDepth++ > 0) return;
  const uint32_t side = gReadingSide.load(std::memory_order_seq_cst) & 1;
  gInstanceReaders[side].fetch_add(1, std::memory_order_seq_cst);
  tReadingSide = side;
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
void EndInstanceReading() {
  if (tReadingDepth <= 0 || --tReadingDepth > 0) return;
  gInstanceReaders[tReadingSide].fetch_sub(1, std::memory_order_release);
}


int32_t CountUndeletedInstanceRecords() { return gUndeletedCount; }

int32_t CountPluginInstanceRecords() { return gInstanceRecords.load(std::memory_order_relaxed); }
