/*
 * Routes keys played into a processor to its arpeggiator slot and answers whether each key also
 * reaches the processor's output. A key meets, in order, the range learning (which swallows it),
 * the slot's key range and the range mode of the pattern that plays. In-range keys record their
 * velocity, post a request to the engine and, when pattern 0 latches, join the latched chord.
 */
#include "sequencer/midi/arpeggiator/arp_input.h"

#include <algorithm>
#include <atomic>

#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_engine.h"
#include "sequencer/midi/realtime_processors.h"

namespace {

uint8_t Load(uint8_t& byte) { return std::atomic_ref<uint8_t>(byte).load(std::memory_order_relaxed); }
void Store(uint8_t& byte, uint8_t value) { std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_relaxed); }

bool InRange(const uint8_t* slot, uint8_t key) {
  // A high key of 0 means no range, so every key passes; otherwise the range is inclusive: low 48
  // and high 60 pass 60 and stop 61.
  return slot[kArpHighKey] == 0 || (key >= slot[kArpLowKey] && key <= slot[kArpHighKey]);
}

int32_t HeldInRange(ProcessorState* s, const uint8_t* slot) {
  int32_t n = 0;
  for (int32_t key = 0; key < 128; ++key)
    if (Load(s->held[key]) && InRange(slot, uint8_t(key))) ++n;
  return n;
}

// While the key range is learned: a key down becomes a limit.
void LearnKey(uint8_t* slot, uint32_t learning, uint8_t key) {
  // Learning 1 takes the key as the low limit and, with no high limit yet, as the high one too,
  // giving a one-key range. Learning 2 takes it as the high limit, and a key below the low limit
  // clears the range. ArpNoteOff moves 1 to 2 and 2 to 0 on each key up.
  if (learning == 1) {
    slot[kArpLowKey] = key;
    if (slot[kArpHighKey] == 0) slot[kArpHighKey] = key;
  } else {
    slot[kArpHighKey] = key < slot[kArpLowKey] ? 0 : key;
  }
}

// The latched chord: the processor's collected keys, begun afresh by a new chord.
void CollectKey(ProcessorState* s, uint8_t key) {
  // A set first-note flag is taken and cleared here and empties the list, so the first key after a
  // chord change replaces the latched chord. Keys already listed are not added twice, and keys
  // past 127 are dropped.
  if (std::atomic_ref<uint8_t>(s->arpFirstNote).exchange(0)) Store(s->sustained[0], 0);
  int32_t n = 0;
  while (n < 127 && Load(s->sustained[n]) != 0) {
    if (Load(s->sustained[n]) == key) return;
    ++n;
  }
  if (n >= 127) return;
  Store(s->sustained[n + 1], 0);
  Store(s->sustained[n], key);
}

bool Forwarded(const uint8_t* slot, int32_t rangeMode) {
  if (rangeMode == 2 || rangeMode == 3) return true;
  // Keys pass until the slot plays: while it waits to start, or while its pattern is off.
  uint8_t* pattern = ArpPattern(const_cast<uint8_t*>(slot), ArpStateOf(slot)->chainPattern);
  return slot[kArpRunState] == kArpRunStarting || ArpActiveSteps(pattern) == 0;
}

}  // namespace

void ArpStart(uint8_t* slot, ArpState* state) {
  state->restartTick = gTransportClock.songTick + gArpRestartDelay;
  slot[kArpRunState] = kArpRunStarting;
}

void ArpLearnKeyRange(uint8_t* slot, bool on) {
  ArpState* state = ArpStateOf(slot);
  if (!state) return;
  state->learning.store(on ? 1 : 0);
  if (!on) slot[kArpHighKey] = 0;
}

bool ArpNoteOn(uint8_t* slot, ProcessorState* s, uint8_t key, uint8_t velocity) {
  ArpState* st = ArpStateOf(slot);
  if (!st) return true;
  key &= 0x7F;
  if (uint32_t learning = st->learning.load()) {
    LearnKey(slot, learning, key);
    return false;
  }
  uint8_t* first = ArpPattern(slot, 0);
  int32_t rangeMode = ArpPattern(slot, st->chainPattern)[kArpRangeMode];
  if (!InRange(slot, key)) return rangeMode == 1 || rangeMode == 2;
  st->velocity[key].store(velocity, std::memory_order_relaxed);
  bool latch = first[kArpFlags] & kArpLatch;
  // The key's own held counter is not yet raised, so this is the first in-range key; it starts the
  // slot, is forwarded, and posts no request.
  if (rangeMode == 1 && !latch && HeldInRange(s, slot) == 0) {
    ArpStart(slot, st);
    return true;
  }
  ArpRequest(st, 2);
  if (latch) CollectKey(s, key);
  return Forwarded(slot, rangeMode);
}

bool ArpNoteOff(uint8_t* slot, ProcessorState* s, uint8_t key) {
  ArpState* st = ArpStateOf(slot);
  if (!st) return true;
  key &= 0x7F;
  if (uint32_t learning = st->learning.load()) {
    st->learning.store(learning >= 2 ? 0 : learning + 1);
    return false;
  }
  int32_t rangeMode = ArpPattern(slot, st->chainPattern)[kArpRangeMode];
  if (!InRange(slot, key)) return rangeMode == 1 || rangeMode == 2;
  if (rangeMode == 1) {
    // One place of the ring stays empty to tell full from empty, so it holds 63 keys and drops a
    // key when full. The release store publishes the key before the new write index.
    uint8_t write = st->releaseWrite.load(std::memory_order_relaxed);
    uint8_t next = uint8_t((write + 1) % kArpReleaseRingSize);
    if (next != st->releaseRead.load(std::memory_order_acquire)) {
      st->releaseRing[write] = key;
      st->releaseWrite.store(next, std::memory_order_release);
    }
  }
  // The key is still counted: fewer than two left once it is up begins a new chord.
  if (HeldInRange(s, slot) - 1 < 2) Store(s->arpFirstNote, 1);
  ArpRequest(st, 1);
  return Forwarded(slot, rangeMode);
}

void ArpRemoveKey(uint8_t* slot, uint8_t key) {
  ArpState* st = ArpStateOf(slot);
  if (!st) return;
  // std::remove keeps the other keys in order and answers the new end; chosen gets its 0 ending
  // back at the new count, while shown is known only by its count.
  auto drop = [key](uint8_t* keys, int32_t n) { return int32_t(std::remove(keys, keys + n, key) - keys); };
  st->chosenCount = drop(st->chosen, st->chosenCount);
  st->chosen[st->chosenCount] = 0;
  st->shownCount = uint8_t(drop(st->shown, st->shownCount));
}
