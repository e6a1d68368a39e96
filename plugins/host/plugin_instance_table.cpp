#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "plugins/host/plugin_instance.h"

namespace {

constexpr int32_t kInstanceSlots = kPluginInstanceSlots;
std::atomic<int32_t> gInstanceRecords{0};
int32_t gNextSlot = 0;
// How many looks at records other threads have under way.
std::atomic<int32_t> gInstanceReaders{0};
// The longest the main thread waits for them before it leaves a record undeleted.
constexpr auto kReadersBound = std::chrono::seconds(2);

// A reader that loaded a record before it left the table had begun its look before that:
// once no look is under way after the record left, none can still hold it.
bool WaitForInstanceReaders() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const auto start = std::chrono::steady_clock::now();
  while (gInstanceReaders.load(std::memory_order_seq_cst) != 0) {
    if (std::chrono::steady_clock::now() - start > kReadersBound) return false;
    std::this_thread::yield();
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
  if (WaitForInstanceReaders()) delete record;
}

void BeginInstanceReading() {
  gInstanceReaders.fetch_add(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
void EndInstanceReading() { gInstanceReaders.fetch_sub(1, std::memory_order_release); }


int32_t CountPluginInstanceRecords() { return gInstanceRecords.load(std::memory_order_relaxed); }
