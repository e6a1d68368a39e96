// The clock's song tick: the count each clock fire advances, playing or stopped.
//
// While the transport is stopped and nothing needs the tick rate (no note-off pending, no
// arpeggiator, no keyboard poll), the clock's timer sleeps instead of firing at the idle rate.
// The count runs on meanwhile: it is worked out from the Time Manager's clock when read (one
// tick each kParkedTickNanos, as the idle fires count), and the clock's next fire takes it up
// from there. Readers see one count that moves as it did, whether the timer fires or sleeps.
#pragma once

#include <atomic>
#include <cstdint>

// The length of a tick while the clock sleeps: the idle fires' period.
constexpr uint64_t kParkedTickNanos = 10000000;

class SongTickWord {
 public:
  uint32_t load(std::memory_order order = std::memory_order_seq_cst) const;
  // Any thread. While the clock sleeps the count runs on from the value stored.
  void store(uint32_t tick, std::memory_order order = std::memory_order_seq_cst);
  operator uint32_t() const { return load(); }
  SongTickWord& operator=(uint32_t tick) {
    store(tick);
    return *this;
  }
  // The clock thread's count of one fire (never while it sleeps).
  uint32_t operator++() { return tick_.fetch_add(1) + 1; }

  // Clock thread: the count runs from the clock from now on.
  void Park();
  // Clock thread: the count is the fires' again, from where it has run to.
  void Unpark();
  bool IsParked() const { return (parked_.load() & kParkedBit) != 0; }

 private:
  static constexpr uint64_t kParkedBit = uint64_t(1) << 32;
  std::atomic<uint32_t> tick_{0};
  // kParkedBit with the count at the park less the parked ticks of the clock then (low word).
  std::atomic<uint64_t> parked_{0};
};
