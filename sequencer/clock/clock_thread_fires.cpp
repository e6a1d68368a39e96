#include "sequencer/clock/sequencer_clock.h"

#include "platform/system/host_time.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/tick_routines.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_engine.h"

namespace {
TransportClock& C() { return gTransportClock; }
thread_local uint64_t gClockFireNanos = 0;

// Runs one fire of a task procedure: the fire's deadline is kept for the sends it makes.
struct ClockFireScope {
  explicit ClockFireScope(TMTaskPtr task) { gClockFireNanos = task->tmWakeUp; }
  ~ClockFireScope() { gClockFireNanos = 0; }
};
}  // namespace

uint64_t ClockDueNanos() {
  uint64_t due = TimeManagerClockIsManual() ? 0 : gClockFireNanos;
  return due != 0 ? due : HostTimeNanos();
}

uint32_t NextPlayDelay() {
  uint32_t sum = uint32_t(C().fractionAccumulator) + C().periodFraction;
  C().fractionAccumulator = uint16_t(sum);
  // The carry lengthens this fire's delay only; the stored period never changes.
  return C().periodMicroseconds + (sum >> 16);
}

bool IdleClockNeedsTickRate() {
  return (gNoteInputFlags & 0x200) != 0 || IsArpeggiatorServiceActive() || HasPendingNoteOffs();
}

uint32_t NextIdleDelay(bool needsTickRate) {
  uint32_t delay = C().periodMicroseconds;
  if (delay < kIdleClockMicroseconds && !needsTickRate) delay = kIdleClockMicroseconds;
  return delay;
}

bool IdleClockHasWork(bool needsTickRate) { return needsTickRate || C().pollKeys != 0; }

static void Prime(TMTaskPtr task, uint32_t micros) {
  if (micros > 0x7FFFFFFFu) micros = 0x7FFFFFFFu;
  PrimeTime(task, -SInt32(micros == 0 ? 1 : micros));
}

void ClockTimerIdleProc(TMTaskPtr task) {
  ClockFireScope fire(task);
  C().songTick.Unpark();  // woken: the fires count again from where the tick has run to
  IdleClockFire();
  if (C().pollKeys) PollKeyboardFromClock();
  // Re-armed relative to this fire's deadline, so where the re-arm comes in the fire does
  // not change the schedule. The fire judges once whether the tick rate is needed.
  bool needsTickRate = IdleClockNeedsTickRate();
  if (!PutIdleClockToSleep(&needsTickRate)) Prime(task, NextIdleDelay(needsTickRate));
}

void ClockTimerPlayProc(TMTaskPtr task) {
  ClockFireScope fire(task);
  Prime(task, NextPlayDelay());
  PlayClockFire();
  if (C().pollKeys) PollKeyboardFromClock();
}

void ClockTimerSyncProc(TMTaskPtr task) {
  ClockFireScope fire(task);
  Prime(task, NextPlayDelay());
  SyncClockFire();
  if (C().pollKeys) PollKeyboardFromClock();
}

void IdleClockFire() {
  ++C().songTick;
  if (C().noteOffBlock & 0x02) return;
  uint32_t expected = 0;
  if (!C().lock.compare_exchange_strong(expected, kClockOwnerHolder)) return;
  AdvanceNoteOffQueue();
  if (IsArpeggiatorServiceActive() && C().holdCount.load() == 0) ArpServiceAll();
  C().lock.store(0, std::memory_order_release);
}
