/*
 * Steps the arpeggiator slots from the clock. ArpServiceAll visits each slot some real-time
 * processor names, once, with the first such processor. ArpProcessSlot takes pending stop and
 * restart requests and counts down the ticks to the next step. When a step is due, RunStep drops
 * the keys released on the input, rebuilds the chosen keys from the held and latched ones, then
 * picks, transposes and sends the step's notes through every processor linked to the slot;
 * AdvanceStep sets the distance to the next step and moves along the pattern chain. Requests
 * arrive as atomic words (ArpRequest, ArpStopAll, the release ring) consumed at the slot's next
 * pass; each slot's state sits in gArpStates at its index.
 */
#include "sequencer/midi/arpeggiator/arp_engine.h"

#include <algorithm>
#include <atomic>

#include "platform/memory/byte_order.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_input.h"
#include "sequencer/midi/arpeggiator/arp_note_choice.h"
#include "sequencer/midi/arpeggiator/arp_step_runs.h"
#include "sequencer/midi/arpeggiator/arp_step_timing.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "base/arithmetic.h"
#include "song/model/key_codes.h"

namespace {

TransportClock& C() { return gTransportClock; }

constexpr uint8_t kArpChannel = 0;  // the processors' output channel replaces it

// Null for an index at or above kArpSlotCount, or when that slot entry is empty.
uint8_t* SlotNamedBy(RealtimeProcessor* p) {
  uint8_t index = StateOf(p)->arpSlot;
  return index < kArpSlotCount ? gArpSlots[index] : nullptr;
}

// Read through atomic_ref because the held and sustained bytes are stored by other code while the
// slot runs.
uint8_t ReadByte(uint8_t& byte) { return std::atomic_ref<uint8_t>(byte).load(std::memory_order_relaxed); }

// Sends one message through every processor linked to the slot; a note-on with its length,
// which the note-off queue ends (and reports to the processor).
void SendToLinked(int32_t index, uint8_t status, uint8_t key, uint8_t velocity, uint32_t length) {
  // Stamped with the current song tick; a note-off passes length 0, so no note-off is scheduled
  // for it.
  RingMessage ring{C().songTick, status, key, velocity, 0, 0, 0};
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (StateOf(p)->arpSlot == index) ProcessorSend(p, ring, status, key, velocity, length, p);
}

void EndHeldNotes(int32_t index, ArpState* st) {
  // heldChannels marks the channels whose hold-length note is still sounding; each is ended with a
  // velocity-0 note-off and its bit cleared, and the loop stops once the mask is empty.
  for (uint8_t ch = 0; ch < 16 && st->heldChannels; ++ch) {
    if (!(st->heldChannels >> ch & 1)) continue;
    SendToLinked(index, uint8_t(0x80 | ch), st->heldKey[ch], 0, 0);
    st->heldChannels = uint16_t(st->heldChannels & ~(1u << ch));
  }
}

void ReleaseLinkedNotes(int32_t index) {
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (StateOf(p)->arpSlot == index) ReleaseProcessorNotes(p, C().songTick);
}

void StopSlot(int32_t index, uint8_t* slot, ArpState* st) {
  ReleaseLinkedNotes(index);
  EndHeldNotes(index, st);
  // With latch on, storing 0 in sustained[0] empties each linked processor's latched list, because
  // RebuildChosen stops reading it at the first 0.
  bool latch = ArpPattern(slot, 0)[kArpFlags] & kArpLatch;
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (latch && StateOf(p)->arpSlot == index) std::atomic_ref<uint8_t>(StateOf(p)->sustained[0]).store(0);
  // restartChord makes the next RunStep pick a fresh start index for whatever keys are held by
  // then.
  st->chosenCount = st->extendedCount = 0;
  st->chosen[0] = 0;
  st->restartChord = true;
  slot[kArpRunState] = kArpRunNormal;
}

// The keys released on the input since the last step end.
void ReleaseRingKeys(int32_t index, uint8_t* slot, ArpState* st) {
  // The acquire load of the write index makes visible the keys stored before it; the release store
  // of the read index hands the read entries back to the writer.
  uint8_t read = st->releaseRead.load(std::memory_order_relaxed);
  uint8_t write = st->releaseWrite.load(std::memory_order_acquire);
  for (; read != write; read = uint8_t((read + 1) % kArpReleaseRingSize)) {
    uint8_t key = st->releaseRing[read];
    SendToLinked(index, uint8_t(0x80 | kArpChannel), key, 0, 0);
    ArpRemoveKey(slot, key);
  }
  st->releaseRead.store(read, std::memory_order_release);
}

bool InRange(const uint8_t* slot, int32_t key) {
  // A high key of 0 means no range. Example: low 48, high 60 takes key 60 but not 61.
  return slot[kArpHighKey] == 0 || (key >= slot[kArpLowKey] && key <= slot[kArpHighKey]);
}

void BuildChordScale(uint8_t* slot, ArpState* st) {
  st->chordScaleSize = 0;
  int32_t place = KeyPlace(gPlayingKey);
  // The place times 7, mod 12: place 3 gives 9, and places from 12 up give 0.
  st->keyTonic = int8_t(place < 12 ? place * 7 % 12 : 0);
  // The chord scale is built only with option bit 0 set and 1 to 15 chosen keys; otherwise its
  // size stays 0, so TransposedKey skips it and scales from the key's tonic.
  if (!(slot[kArpChordScale] & 1) || st->chosenCount < 1 || st->chosenCount > 15) {
    st->scaleBase = st->keyTonic;
    return;
  }
  // Pitch classes are taken relative to chosen[0]. Example: chosen 60, 64, 67 gives scaleBase 0
  // and the chord scale {0, 4, 7}.
  int32_t root = st->chosen[0];
  st->scaleBase = int8_t(root % 12);
  bool present[12] = {};
  for (int32_t i = 0; i < st->chosenCount; ++i) present[(st->chosen[i] - root) % 12] = true;
  for (uint8_t pc = 0; pc < 12; ++pc)
    if (present[pc]) st->chordScale[st->chordScaleSize++] = pc;
}

// The chosen keys afresh: the keys held on the processor and the latched ones within the key
// range (the pattern's fixed keys in mode 6), and each with its octave copies up to 127.
void RebuildChosen(RealtimeProcessor* p, uint8_t* slot, ArpState* st, const uint8_t* pattern) {
  ProcessorState* s = StateOf(p);
  bool present[128] = {};
  bool any = false;
  // A held key counts only inside the slot's key range; any records whether a key is held or
  // latched at all.
  for (int32_t key = 0; key < 128; ++key)
    if (ReadByte(s->held[key]) && InRange(slot, key)) present[key] = any = true;
  // The latched list ends at its first 0, and values of 128 or more are passed over.
  if (ArpPattern(slot, 0)[kArpFlags] & kArpLatch) {
    for (int32_t i = 0; i < 128; ++i) {
      uint8_t key = ReadByte(s->sustained[i]);
      if (key == 0) break;
      if (key < 128 && InRange(slot, key)) present[key] = any = true;
    }
  }
  st->chosenCount = 0;
  if (pattern[kArpMode] == kArpFixedKeyMode) {
    // The fixed keys play only while some key is held or latched, so letting go of every key
    // empties the choice.
    for (int32_t i = 0; i < 12 && any; ++i) {
      uint8_t key = pattern[kArpFixedKeys + i];
      if (key && key < 128) st->chosen[st->chosenCount++] = key;
    }
  } else {
    for (int32_t key = 0; key < 128; ++key)
      if (present[key]) st->chosen[st->chosenCount++] = uint8_t(key);
  }
  // A 0 after the last chosen key ends the list.
  st->chosen[st->chosenCount] = 0;
  // Each chosen key and its octaves up to 127, merged without duplicates in rising order. Example:
  // chosen 100 and 112 give 100, 112, 124.
  bool copies[128] = {};
  for (int32_t i = 0; i < st->chosenCount; ++i)
    for (int32_t key = st->chosen[i]; key < 128; key += 12) copies[key] = true;
  st->extendedCount = 0;
  for (int32_t key = 0; key < 128; ++key)
    if (copies[key]) st->extended[st->extendedCount++] = uint8_t(key);
  BuildChordScale(slot, st);
  // The walk starts over for the new key set.
  st->walkIndex = -1;
  st->walkStep = 1;
}

// The key a step plays for a chosen key: an absolute note; the run's note (semitones); the
// interval in the pattern's own scale, the chord's scale or the built-in table (scale steps);
// else the interval in semitones.
int32_t TransposedKey(const ArpState* st, const uint8_t* pattern, const uint8_t* step, int32_t key, const int32_t* run) {
  int32_t t = ArpStepField(step, kArpStepTranspose);
  // Precedence: fixed note, then the run's offset, the current chain pattern's own scale (from the
  // key's tonic), the chord scale (from its root), the built-in table (only with its flag), and
  // finally plain semitones. Example: key 60 with t 7 and none of these gives 67; key 124 gives
  // 127.
  if (step[kArpStepFlags] & kArpStepFixedKey) return std::clamp(t, 0, 127);
  if (run) return std::clamp(key + *run, 0, 127);
  if (int32_t size = st->patternScaleSize[st->chainPattern & (kArpMaxPatterns - 1)]; size > 0)
    return std::clamp(ArpChordScaleKey(key, t, st->keyTonic, st->patternScale[st->chainPattern & (kArpMaxPatterns - 1)], size), 0, 127);
  if (st->chordScaleSize > 0) return std::clamp(ArpChordScaleKey(key, t, st->scaleBase, st->chordScale, st->chordScaleSize), 0, 127);
  if (pattern[kArpFlags] & kArpScaleTable) return std::clamp(ArpScaleTableKey(key, t, st->scaleBase), 0, 127);
  return std::clamp(key + t, 0, 127);
}

uint8_t NoteVelocity(const ArpState* st, uint8_t* slot, uint8_t* pattern, const uint8_t* step, uint8_t key) {
  // With a secondary cycle the velocity comes from the step at the slot's secondary index, not
  // from the step being played.
  if (pattern[kArpSecondaryCycle]) step = ArpStep(pattern, slot[kArpSecondaryStep]);
  int32_t played = st->velocity[key].load(std::memory_order_relaxed);
  // A key with no recorded velocity plays at 64.
  if (played == 0) played = 64;
  int32_t own = ArpStepField(step, kArpStepVelocity);
  int32_t v = played;
  // Mode 0 averages the played and step velocities (100 and 40 give 70), mode 1 uses the step's
  // own, and any other mode keeps the played one; a step velocity of 0 always keeps it. The clamp
  // keeps the result from 1 to 127, so a note-on never carries velocity 0.
  if (own != 0 && pattern[kArpVelocityMode] == 0) v = (played + own) / 2;
  else if (own != 0 && pattern[kArpVelocityMode] == 1) v = own;
  return uint8_t(std::clamp(v, 1, 127));
}

uint32_t NoteLength(uint8_t* slot, ArpState* st, uint8_t* pattern, int32_t stepIndex, int32_t nth) {
  const uint8_t* step = ArpStep(pattern, stepIndex);
  int32_t code = ArpStepField(step, kArpStepLengthCode);
  // Codes 1 to 20 scale the half length by code / 16, rounded: 240 at code 8 gives 120.
  int32_t length = int32_t(ArpHalfLength(st, pattern, stepIndex));
  if (code == kArpLengthTie) length = int32_t(ArpTieLength(st, pattern, stepIndex));
  else if (code == kArpLengthHold) length = int32_t(ArpRestOfChain(slot, st, stepIndex));
  else if (code >= 1 && code <= 20) length = MulDivRound(length, code, 16);
  // In mode 5 the n-th key of a step is n ticks shorter.
  if (pattern[kArpMode] == 5) length -= nth;
  int32_t gate = st->gate;
  // A step with its own gate takes that percentage of the step length: 240 at 25 gives 60.
  if (step[kArpStepFlags] & kArpStepOwnGate)
    gate = MulDivRound(st->stepLength, ArpStepField(step, kArpStepGate), 100);
  // The gate is taken off the length, and at least 1 tick remains: 120 with gate 12 gives 108.
  return uint32_t(std::max(length - gate, 1));
}

// Sends the notes of the slot's current step; answers how many keys it chose.
int32_t ArpPlayStep(RealtimeProcessor* p, uint8_t* slot, ArpState* st, uint8_t* pattern) {
  int32_t index = ArpSlotIndex(slot);
  int32_t stepIndex = slot[kArpStepIndex];
  const uint8_t* step = ArpStep(pattern, stepIndex);
  int32_t code = ArpStepField(step, kArpStepLengthCode);
  bool continued = stepIndex > 0 && ArpStepField(ArpStep(pattern, stepIndex - 1), kArpStepLengthCode) == kArpLengthTie;
  st->shownCount = 0;
  // A rest, or a step after a tied one (whose note still sounds), plays nothing and clears the
  // shown keys.
  if (code == kArpLengthRest || continued) return 0;
  ArpChoiceInput in{st->chosen, st->chosenCount, st->extended, st->extendedCount, st->noteIndex,
                    pattern[kArpWalkByte] >> 2 & 3};
  uint8_t keys[kArpChoiceKeys + 1];
  uint32_t mask = 0;
  int32_t n = ArpChooseNotes(step, ArpStepField(step, kArpStepChoice), in, st, keys, &mask);
  // The previous hold-length note ends only when this step has keys to play.
  if (n > 0) EndHeldNotes(index, st);
  int32_t runNote = 0;
  // One run note is taken for the step and added to each of its keys.
  bool run = n > 0 && TakeArpRunNote(index, st->chainPattern, stepIndex, &runNote);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t key = uint8_t(TransposedKey(st, pattern, step, keys[i], run ? &runNote : nullptr));
    if (st->shownCount < kArpShownKeys) st->shown[st->shownCount++] = key;
    uint32_t length = NoteLength(slot, st, pattern, stepIndex, i);
    SendToLinked(index, uint8_t(0x90 | kArpChannel), key, NoteVelocity(st, slot, pattern, step, keys[i]), length);
    // A hold-length note stays until EndHeldNotes: on the next step that plays keys, or when the
    // slot stops.
    if (code == kArpLengthHold) {
      st->heldChannels |= 1u << kArpChannel;
      st->heldKey[kArpChannel] = key;
    }
  }
  (void)p;
  if (gArpWindowHooks.showKeys) gArpWindowHooks.showKeys(index);
  return n;
}

// After a step: the distance to the next one, the step counters and, at the pattern's end,
// the next pattern of the chain. A step that played keys moves the note index on (a rest or a
// tied step does not).
void AdvanceStep(uint8_t* slot, ArpState* st, uint8_t* pattern, bool played) {
  int32_t stepIndex = slot[kArpStepIndex];
  int32_t steps = ArpActiveSteps(pattern);
  // The distance is the half length of the step just played, read before the index moves on.
  st->ticksToNext = ArpHalfLength(st, pattern, stepIndex);
  int8_t direction = int8_t(slot[kArpDirection]);
  // The direction is stored as a signed byte; 0 is read as upward (1).
  if (direction == 0) direction = 1;
  if (played)
    st->noteIndex = ArpNextIndex(pattern[kArpMode], st->noteIndex, std::min(st->chosenCount, kArpChoiceKeys),
                                 steps, &direction);
  slot[kArpDirection] = uint8_t(direction);
  int32_t cycle = pattern[kArpSecondaryCycle];
  // The secondary index cycles 0 to cycle - 1 (with cycle 3: 0, 1, 2, 0), and stays 0 without a
  // cycle.
  slot[kArpSecondaryStep] = uint8_t(cycle ? (slot[kArpSecondaryStep] + 1) % cycle : 0);
  // Past the pattern's last active step the index wraps to 0 and the next pattern of the chain is
  // loaded.
  if (++stepIndex >= steps) {
    stepIndex = 0;
    ArpLoadPattern(slot, st, ArpNextInChain(slot, st->chainPattern));
  }
  slot[kArpStepIndex] = uint8_t(stepIndex);
}

void RunStep(RealtimeProcessor* p, uint8_t* slot, ArpState* st) {
  int32_t index = ArpSlotIndex(slot);
  uint8_t* pattern = ArpPattern(slot, st->chainPattern);
  ReleaseRingKeys(index, slot, st);
  // Released keys leave first, so the rebuilt key set no longer holds them; a restart ends the
  // linked processors' notes and restarts the chord.
  if (slot[kArpRunState] == kArpRunRestart) {
    ReleaseLinkedNotes(index);
    slot[kArpRunState] = kArpRunNormal;
    st->restartChord = true;
  }
  RebuildChosen(p, slot, st, pattern);
  // A chord restart can rewind the step runs, and picks the start index and direction from the new
  // key count.
  if (st->restartChord) {
    if (slot[kArpSlotOptionByte] & kArpRunsRestartWithChord) RewindArpStepRuns(index);
    int8_t direction = 1;
    st->noteIndex = ArpStartIndex(pattern[kArpMode], std::min(st->chosenCount, kArpChoiceKeys), st->gate != 0, &direction);
    slot[kArpDirection] = uint8_t(direction);
    st->restartChord = false;
  }
  int32_t played = ArpPlayStep(p, slot, st, pattern);
  AdvanceStep(slot, st, pattern, played > 0);
}

void TakeRequests(uint8_t* slot, ArpState* st) {
  uint32_t requests = st->requests.load(std::memory_order_acquire);
  // requests counts the calls to ArpRequest; a count differing from handled means new ones
  // arrived.
  if (requests == st->handled) return;
  // Taking the level and clearing it at once yields the highest level raised since the last take.
  uint32_t level = st->pendingLevel.exchange(0, std::memory_order_acq_rel);
  st->handled = requests;
  if (level == 0) return;
  st->restartChord = true;
  bool waitForStep = ArpPattern(slot, st->chainPattern)[kArpFlags] & kArpRestartOnStep;
  // Level 2, or any level when the pattern does not wait for its step, plays a step in this pass;
  // level 1 on a restart-on-step pattern waits for the next due step.
  if (level >= 2 || !waitForStep) st->ticksToNext = 0;
}

// Calls visit (processor, slot) for each slot a processor names, once, with the first
// processor that names it.
template <typename Visit>
void ForEachNamedSlot(Visit visit) {
  // Bit per slot index, so a slot shared by several processors is visited once, with the first
  // processor in list order.
  uint32_t done = 0;
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next) {
    uint8_t* slot = SlotNamedBy(p);
    uint8_t index = StateOf(p)->arpSlot;
    if (!slot || (done >> index & 1)) continue;
    done |= 1u << index;
    visit(p, slot);
  }
}

}  // namespace

bool IsArpeggiatorServiceActive() {
  // Active only with the switch on and at least one processor naming an existing slot.
  if (!gArpeggiatorSwitch) return false;
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (SlotNamedBy(p)) return true;
  return false;
}

void ArpRequest(ArpState* state, uint32_t level) {
  if (!state) return;
  uint32_t seen = state->pendingLevel.load(std::memory_order_relaxed);
  // Raises pendingLevel to the larger of it and level; a failed exchange reloads seen, and the
  // loop ends once seen is at least level. Example: pending 1, a request of 2 gives 2, then a
  // request of 1 leaves 2.
  while (level > seen && !state->pendingLevel.compare_exchange_weak(seen, level)) {
  }
  // The level is raised before the count moves, so TakeRequests, once it sees the new count, finds
  // the level too.
  state->requests.fetch_add(1, std::memory_order_release);
}

void ArpProcessSlot(RealtimeProcessor* processor, uint8_t* slot) {
  int32_t index = ArpSlotIndex(slot);
  if (index < 0) return;
  ArpState* st = &gArpStates[index];
  // The exchange consumes the stop request, so the slot stops once per ArpStopAll.
  if (st->stopRequested.exchange(0)) StopSlot(index, slot, st);
  ProcessorState* s = StateOf(processor);
  if (std::atomic_ref<uint8_t>(s->arpRestart).exchange(0)) ArpRequest(st, 1);  // the pedal came up
  // The signed difference lets the song tick reach restartTick even across a wrap; the countdown
  // is then placed from the chain position of the tick before.
  if (slot[kArpRunState] == kArpRunStarting && int32_t(C().songTick - st->restartTick) >= 0) {
    uint32_t ticks = ArpPositionForTick(slot, C().songTick - 1, nullptr, 3);
    st->ticksToNext = ticks;
  }
  TakeRequests(slot, st);
  // A pattern without active steps plays nothing.
  if (ArpActiveSteps(ArpPattern(slot, st->chainPattern)) == 0) return;
  if (st->ticksToNext > 0) {
    --st->ticksToNext;
    return;
  }
  // Steps due at once follow in the same pass (bounded: a chain holds at most 256 steps).
  for (int32_t n = 0; n < kArpMaxSteps * kArpMaxPatterns && st->ticksToNext == 0; ++n) RunStep(processor, slot, st);
  // This pass counts as the first tick of the distance: with a half length of 120 the counter goes
  // 120, then 119, and the next step runs 120 passes later.
  if (st->ticksToNext > 0) --st->ticksToNext;
}

void ArpServiceAll() {
  if (!gArpeggiatorSwitch || gRecordWaitsForFirstNote.load(std::memory_order_relaxed)) return;
  // Nothing steps while the clock's hold count is non-zero or while recording waits for its first
  // note.
  if (C().holdCount.load() != 0) return;
  ForEachNamedSlot(ArpProcessSlot);
}

void ArpRestartAll(uint32_t tick) {
  ForEachNamedSlot([tick](RealtimeProcessor*, uint8_t* slot) {
    ArpState* st = ArpStateOf(slot);
    ArpLoadPattern(slot, st, ArpChainStart(slot));
    // The next pass comes at tick + 1, which lies at offset tick in the pattern chain (song
    // tick 1 is its start): a step due there plays in that pass.
    st->ticksToNext = ArpPositionForTick(slot, tick, nullptr, 3);
  });
}

void ArpStopAll() {
  // Only flags each slot; the slot stops in its next ArpProcessSlot.
  for (int32_t k = 0; k < kArpSlotCount; ++k)
    if (gArpSlots[k]) gArpStates[k].stopRequested.store(1);
}
