#include "sequencer/clock/song_tick_word.h"

#include "platform/timing/time_manager.h"
#include "sequencer/clock/sequencer_clock.h"

static_assert(kParkedTickNanos == uint64_t(kIdleClockMicroseconds) * 1000, "a sleeping tick is an idle fire's");

namespace {
uint32_t ParkedTicksNow() { return uint32_t(TimeManagerNowNanos() / kParkedTickNanos); }
}  // namespace

uint32_t SongTickWord::load(std::memory_order order) const {
  uint64_t parked = parked_.load();
  if (parked & kParkedBit) return uint32_t(parked) + ParkedTicksNow();
  return tick_.load(order);
}

void SongTickWord::store(uint32_t tick, std::memory_order order) {
  for (;;) {
    uint64_t parked = parked_.load();
    if (parked & kParkedBit) {
      if (parked_.compare_exchange_weak(parked, kParkedBit | uint32_t(tick - ParkedTicksNow()))) return;
      continue;
    }
    tick_.store(tick, order);
    // A park that came in between may have read the count before this store: store again.
    if (!(parked_.load() & kParkedBit)) return;
  }
}

void SongTickWord::Park() {
  parked_.store(kParkedBit | uint32_t(tick_.load() - ParkedTicksNow()));
}

void SongTickWord::Unpark() {
  uint64_t parked = parked_.load();
  while (parked & kParkedBit) {
    // The count is stored before the word says so: a reader in between works it out alike.
    tick_.store(uint32_t(parked) + ParkedTicksNow());
    if (parked_.compare_exchange_weak(parked, 0)) return;
  }
}
