/*
 * Owns the eight slot images and their engine states, and maps between a slot pointer, its index
 * and its state. Slot 0 is a static image that always exists; slots 1..7 are allocated zero-filled
 * on demand and get a fresh ArpState and cleared step runs when created or disposed. The accessors
 * compute offsets into the big-endian image, clamping pattern, step and count values into range.
 */
#include "sequencer/midi/arpeggiator/arp_slots.h"

#include <new>

#include "platform/memory/byte_order.h"
#include "sequencer/midi/arpeggiator/arp_step_runs.h"

namespace {
// Slot 0's image is static, so NewArpSlot(0) finds it in the table and returns it without
// StartSlot, and DisposeArpSlot never frees it.
uint8_t gFirstSlot[kArpSlotBytes] = {};

void StartSlot(uint8_t* slot, int32_t index) {
  ArpState* state = &gArpStates[index];
  // Its std::atomic members make ArpState unassignable, so it is reset by ending its lifetime and
  // constructing it afresh in place.
  state->~ArpState();
  new (state) ArpState();
  ClearArpStepRuns(index);
  slot[kArpClearedMark] = 1;
  WriteU32BE(slot + kArpStateLink, uint32_t(index + 1));
}
}  // namespace

uint8_t* gArpSlots[kArpSlotCount] = {gFirstSlot};
ArpState gArpStates[kArpSlotCount];
uint8_t gArpeggiatorSwitch = 0;
uint32_t gArpRestartDelay = 0;
ArpWindowHooks gArpWindowHooks = {};

uint8_t* NewArpSlot(int32_t index) {
  if (index < 0 || index >= kArpSlotCount) return nullptr;
  if (gArpSlots[index]) return gArpSlots[index];
  uint8_t* slot = new (std::nothrow) uint8_t[kArpSlotBytes]();
  if (!slot) return nullptr;
  StartSlot(slot, index);
  gArpSlots[index] = slot;
  return slot;
}

void DisposeArpSlot(int32_t index) {
  if (index < 1 || index >= kArpSlotCount || !gArpSlots[index]) return;
  delete[] gArpSlots[index];
  gArpSlots[index] = nullptr;
  ClearArpStepRuns(index);
  ArpState* state = &gArpStates[index];
  state->~ArpState();
  new (state) ArpState();
}

uint8_t ArpSlotMask() {
  uint8_t mask = 0;
  for (int32_t k = 0; k < kArpSlotCount; ++k)
    if (gArpSlots[k]) mask = uint8_t(mask | (1 << k));
  return mask;
}

uint8_t* ArpSlotAt(int32_t index) {
  return index >= 0 && index < kArpSlotCount ? gArpSlots[index] : nullptr;
}

int32_t ArpSlotIndex(const uint8_t* slot) {
  for (int32_t k = 0; k < kArpSlotCount; ++k)
    if (slot && gArpSlots[k] == slot) return k;
  return -1;
}

ArpState* ArpStateOf(const uint8_t* slot) {
  int32_t index = ArpSlotIndex(slot);
  return index < 0 ? nullptr : &gArpStates[index];
}

int32_t ArpPatternCount(const uint8_t* slot) {
  uint32_t count = ReadU32BE(slot + kArpPatternCount);
  // A count of 0 reads as 1, and anything past 8 reads as 8.
  return count < 1 ? 1 : count > uint32_t(kArpMaxPatterns) ? kArpMaxPatterns : int32_t(count);
}

uint8_t* SelectedArpPattern() {
  uint8_t* first = gArpSlots[0];
  uint8_t* slot = ArpSlotAt(first[kArpSelectedSlotByte]);
  if (!slot) slot = first;
  int32_t pattern = slot[kArpCurrentPattern];
  if (pattern < 0 || pattern >= ArpPatternCount(slot)) pattern = 0;
  return ArpPattern(slot, pattern);
}

uint8_t* ArpPattern(uint8_t* slot, int32_t pattern) {
  if (pattern < 0 || pattern >= kArpMaxPatterns) pattern = 0;
  // Pattern 2 starts at 34 + 2 * 1088 = 2210; an out-of-range pattern reads as pattern 0.
  return slot + kArpSlotHeaderBytes + pattern * kArpPatternBytes;
}

uint8_t* ArpStep(uint8_t* pattern, int32_t step) {
  // The step wraps to 0..31 (33 reads as step 1), so a step never leaves its pattern's 1088 bytes.
  return pattern + kArpPatternHeaderBytes + (step & (kArpMaxSteps - 1)) * kArpStepBytes;
}

int16_t ArpStepField(const uint8_t* step, int32_t offset) { return int16_t(ReadU16BE(step + offset)); }

int32_t ArpActiveSteps(const uint8_t* pattern) {
  int32_t steps = pattern[kArpStepCount];
  if (steps > kArpMaxSteps) steps = kArpMaxSteps;
  return ReadU16BE(pattern + kArpStepLength) == 0 ? 0 : steps;
}
