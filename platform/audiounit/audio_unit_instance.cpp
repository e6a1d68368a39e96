// The table of open units: ids, lock-free lookup, the busy byte, opening and closing.
#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/audio_unit_views.h"

#include <chrono>
#include <cstdio>

#include "platform/audiounit/audio_unit_component_table.h"
#include "platform/audiounit/lv2_world.h"
#include "platform/threads/word_waits.h"

namespace {

// At most this many units are open at once; when every slot holds a unit, OpenLv2Unit returns
// memFullErr.
constexpr uint32_t kSlotCount = 1024;
// An id keeps the slot index plus one in its low 11 bits and the slot's generation above them:
// slot 4 at generation 3 gives (3 << 11) | 5 = 6149.
constexpr uint32_t kSlotBits = 11;           // slot + 1 fits in 11 bits
// The bound on every wait for a busy byte, one second; each WaitForByteClear call is given a
// hundredth of it, 10 ms.
constexpr uint64_t kBusyWaitNanos = 1000000000;  // a render lasts far less than this
constexpr auto kRetireAfter = std::chrono::seconds(2);

// A slot outlives the units it holds, so a thread that still has an old id finds a slot whose
// id no longer matches instead of freed memory.
struct AudioUnitSlot {
  // Zero while the slot is free or its unit is closing; lookups compare the whole id, so an id
  // from an earlier generation matches nothing.
  std::atomic<AudioUnit> id{0};
  std::atomic<uint8_t> busy{0};
  std::atomic<AudioUnitInstance*> unit{nullptr};
  uint32_t generation = 0;
};

AudioUnitSlot gSlots[kSlotCount];

// Closed units are freed a while later, in case a thread still reads their control values.
struct RetiredUnit {
  AudioUnitInstance* unit;
  std::chrono::steady_clock::time_point when;
};
// Never destroyed, so the units still waiting stay reachable at exit.
std::vector<RetiredUnit>& gRetired = *new std::vector<RetiredUnit>();

// Swaps each expired entry with the last and pops it, so order is not kept and i stays put after a
// removal; it runs only when a unit is opened or closed.
void FreeRetiredUnits() {
  auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < gRetired.size();) {
    if (now - gRetired[i].when >= kRetireAfter) {
      delete gRetired[i].unit;
      gRetired[i] = gRetired.back();
      gRetired.pop_back();
    } else {
      ++i;
    }
  }
}

// The index comes from the low bits alone, then the whole id must match: 0 and indices above 1024
// give null, as does a stale id.
AudioUnitSlot* SlotOf(AudioUnit unit) {
  uint32_t index = (unit & ((1u << kSlotBits) - 1));
  if (index == 0 || index > kSlotCount) return nullptr;
  AudioUnitSlot* slot = &gSlots[index - 1];
  return slot->id.load(std::memory_order_acquire) == unit ? slot : nullptr;
}

bool TakeBusy(AudioUnitSlot* slot) {
  uint8_t expected = 0;
  return slot->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

OSStatus Refuse(const std::string& uri, const std::string& reason) {
  std::fprintf(stderr, "The LV2 plug-in %s cannot be used: %s\n", uri.c_str(), reason.c_str());
  return kAudioUnitErr_FailedInitialization;
}

}  // namespace

AudioUnitInstance* FindAudioUnit(AudioUnit unit) {
  AudioUnitSlot* slot = SlotOf(unit);
  return slot != nullptr ? slot->unit.load(std::memory_order_acquire) : nullptr;
}

// The id is checked again after taking the byte, since a close may have cleared it between SlotOf
// and TakeBusy; the byte is then handed back.
AudioUnitInstance* TryAcquireAudioUnit(AudioUnit unit) {
  AudioUnitSlot* slot = SlotOf(unit);
  if (slot == nullptr || !TakeBusy(slot)) return nullptr;
  if (slot->id.load(std::memory_order_acquire) != unit) {  // closed meanwhile
    slot->busy.store(0, std::memory_order_release);
    return nullptr;
  }
  return slot->unit.load(std::memory_order_acquire);
}

AudioUnitInstance* AcquireAudioUnit(AudioUnit unit) {
  AudioUnitSlot* slot = SlotOf(unit);
  if (slot == nullptr) return nullptr;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kBusyWaitNanos);
  while (!TakeBusy(slot)) {
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    WaitForByteClear(slot->busy, kBusyWaitNanos / 100);
  }
  if (slot->id.load(std::memory_order_acquire) != unit) {
    slot->busy.store(0, std::memory_order_release);
    return nullptr;
  }
  return slot->unit.load(std::memory_order_acquire);
}

// Clears the byte by slot index without checking the generation, so it must only follow a
// successful acquire of the same id.
void ReleaseAudioUnit(AudioUnit unit) {
  uint32_t index = unit & ((1u << kSlotBits) - 1);
  if (index == 0 || index > kSlotCount) return;
  gSlots[index - 1].busy.store(0, std::memory_order_release);
}

OSStatus OpenAudioUnitInstance(Component component, AudioUnit* unit) {
  *unit = 0;
  const Lv2Component* c = Lv2ComponentFor(component);
  if (c == nullptr || !c->present) return invalidComponentID;
  const LilvPlugin* plugin = Lv2PluginForUri(c->uri.c_str(), c->bundleUri.c_str());
  if (plugin == nullptr) return invalidComponentID;
  return OpenLv2Unit(component, plugin, c->uri, unit, nullptr);
}

OSStatus OpenLv2Unit(Component component, const LilvPlugin* plugin, const std::string& uri, AudioUnit* unit,
                     std::string* why) {
  *unit = 0;
  FreeRetiredUnits();
  auto u = std::make_unique<AudioUnitInstance>();
  u->component = component;
  u->plugin = plugin;
  u->uri = uri;
  std::string reason;
  // The checks run in order and the first failure gives the reason; the missing feature's name is
  // worded into the message, and a successful ReadLv2Ports clears anything left in reason.
  if (!lilv_plugin_verify(plugin)) reason = "its description is incomplete";
  else if (!HostHasRequiredFeatures(plugin, &reason)) reason = "it requires the feature " + reason + ", which this host does not provide";
  else if (ReadLv2Ports(u.get(), &reason)) reason.clear();
  if (!reason.empty()) {
    if (why != nullptr) *why = reason;
    return Refuse(uri, reason);
  }
  // Takes the first slot without a unit; a closing slot keeps its unit until its close ends, so it
  // is not handed out midway.
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    AudioUnitSlot& slot = gSlots[i];
    if (slot.unit.load(std::memory_order_relaxed) != nullptr) continue;
    // The generation wraps within the 21 bits above the index and skips 0, so a reopened slot's id
    // differs from its previous one.
    slot.generation = (slot.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
    if (slot.generation == 0) slot.generation = 1;
    u->id = (slot.generation << kSlotBits) | (i + 1);
    LoadFactoryPresets(u.get());
    // The unit is published before the id, so a thread that reads the id with acquire also finds
    // the unit.
    slot.unit.store(u.release(), std::memory_order_release);
    slot.id.store((slot.generation << kSlotBits) | (i + 1), std::memory_order_release);
    *unit = slot.id.load(std::memory_order_relaxed);
    return noErr;
  }
  return memFullErr;
}

bool CloseAudioUnitInstance(AudioUnit unit) {
  AudioUnitSlot* slot = SlotOf(unit);
  if (slot == nullptr) return false;
  AudioUnitInstance* u = slot->unit.load(std::memory_order_acquire);
  // Clearing the id first makes every later lookup or acquire of this unit fail before the wait
  // for the busy byte starts.
  slot->id.store(0, std::memory_order_release);
  // The render of this unit, if one is under way, ends within the bound; a render that starts
  // later sees the id gone.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kBusyWaitNanos);
  while (!TakeBusy(slot) && std::chrono::steady_clock::now() < deadline)
    WaitForByteClear(slot->busy, kBusyWaitNanos / 100);
  CloseAudioUnitX11View(unit);
  FreeLv2(u, false);
  if (u->keptState != nullptr) lilv_state_free(u->keptState);
  u->keptState = nullptr;
  FreeFactoryPresets(u);
  slot->unit.store(nullptr, std::memory_order_release);
  slot->busy.store(0, std::memory_order_release);
  gRetired.push_back({u, std::chrono::steady_clock::now()});
  FreeRetiredUnits();
  return true;
}
