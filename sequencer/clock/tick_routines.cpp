/*
 * The bodies of the play and sync clock fires, and the tick routines they run. Each fire tries the
 * clock lock once and never waits: a busy lock adds one to tickDebt, and a later fire that gets
 * the lock runs extra ticks (a bounded number per fire) to pay it back, while negative debt skips
 * ticks. A tick routine advances the song tick, the conductor, the time code and the scheduler, in
 * that order. The sync body also applies a requested tempo and holds its first tick for an audio
 * start time.
 */
#include "sequencer/clock/tick_routines.h"

#include "platform/system/host_time.h"
#include "sequencer/clock/clock_engine_services.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/transport_plugin_hooks.h"
#include "sequencer/transport/sync_source.h"
#include "song/conductor/tempo_tables.h"

// Set while a system-exclusive dump goes out; a sync fire that finds the lock busy then measures
// its debt against kSyncDebtLimitSysEx.
uint8_t gSendingSysExDump = 0;

namespace {

TransportClock& C() { return gTransportClock; }

// One frame in frameAccumulator's units: 80 subframes with a 16-bit fraction.
constexpr uint32_t kSubframesPerFrameFixed = 80u << 16;
constexpr uint32_t kVarispeedCheckTicks = 44;

void RunTickRoutine() {
  if (C().tickRoutine) C().tickRoutine();
}

// A single compare-and-swap, so a fire never waits for the main or MIDI thread.
bool TakeClockLockOnce() {
  uint32_t expected = 0;
  return C().lock.compare_exchange_strong(expected, kClockOwnerHolder);
}

void ReleaseClockLock() { C().lock.store(0, std::memory_order_release); }

// Under sync flag 0x200 the request is overwritten with the current tempo, so nothing changes;
// otherwise a request of 5000 is clamped to 4500 before it reaches the devices and the period
// tables.
void ApplyRequestedTempo() {
  if (gSyncFlags & 0x200) {
    C().requestedTempo = int16_t(C().tempo);
    return;
  }
  if (C().requestedTempo == int16_t(C().tempo)) return;
  int32_t t = C().requestedTempo;
  t = t < kTempoTableFirst ? kTempoTableFirst : t > kTempoTableLast ? kTempoTableLast : t;
  ApplyTempoToDevices(t);
  SetTempoFromTable(t);
  C().tempo = uint16_t(t);
  C().requestedTempo = int16_t(t);
}

// A pass that the audio output starts runs its first tick at the host time the engine named
// (startDueNanos), so that what the tick sends leaves with the tick's audio. The fires before
// it run no tick; the one whose next fire would pass it re-arms the timer to fall on it
// exactly, and the fires after keep that phase. A fire at or after it starts the ticks. True
// while the fire waits.
bool WaitsForTheStart() {
  const uint64_t start = C().startDueNanos.load(std::memory_order_acquire);
  if (start == 0) return false;
  const uint64_t now = ClockDueNanos();
  // A fire at or past the start, or any fire under the manual clock, clears the start and ticks;
  // being past it counts as a late start.
  if (now >= start || TimeManagerClockIsManual()) {
    C().startDueNanos.store(0, std::memory_order_relaxed);
    if (now > start) C().lateStarts.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Re-arming only when the next wake would pass the start keeps the timer's phase on that start.
  if (C().task.tmWakeUp > start) PrimeTimeNanos(&C().task, start - now);
  return true;
}

// While varispeed runs behind, the tempo drops by 100 at most once per 44 TickCount units, never
// below the table's first tempo.
void SlowVarispeed() {
  if (!(C().flags.load() & kClockFlagVarispeed) || C().tickDebt <= 0) return;
  uint32_t now = TickCount();
  if (now - C().varispeedCheckStamp <= kVarispeedCheckTicks) return;
  int32_t t = GetScaledTempo() - 100;
  if (t < kTempoTableFirst) t = kTempoTableFirst;
  SetTempoFromTable(t);
  C().varispeedCheckStamp = now;
}

}  // namespace

void PlayClockFire() {
  CountDownMidiClock();
  if (!TakeClockLockOnce()) {
    ++C().tickDebt;
    if (C().tickDebt < 0) {  // 32,768 missed ticks: the clock cannot keep up
      C().tickDebt = 0;
      StopPlaybackFromClock();
    }
    return;
  }
  if (C().flags.load() & kClockFlagHalted) {
    StopPlaybackFromClock();
    ReleaseClockLock();
    return;
  }
  // Negative debt means ticks ran ahead: this fire runs none and pays one back.
  if (C().tickDebt < 0) {
    ++C().tickDebt;
  } else {
    RunTickRoutine();
    for (int32_t i = 0; i < kMaxExtraTicksPerFire && C().tickDebt > 0; ++i) {
      RunTickRoutine();
      --C().tickDebt;
    }
    SlowVarispeed();
  }
  ReleaseClockLock();
}

void SyncClockFire() {
  ++C().firesSinceClock;
  if (C().flags.load() & kClockFlagHalted) {
    StopPlaybackFromClock();
    return;
  }
  if (!TakeClockLockOnce()) {
    // Capped so the debt never wraps here.
    if (C().tickDebt < 32767) ++C().tickDebt;
    int32_t limit = gSendingSysExDump ? kSyncDebtLimitSysEx : kSyncDebtLimit;
    if (C().tickDebt > limit) LatchEngineError(47);
    return;
  }
  if (C().syncRunning && C().syncStarted) {
    if (C().syncCallback) C().syncCallback();
    if (WaitsForTheStart()) {
      ReleaseClockLock();
      return;
    }
    int32_t debt = C().tickDebt < 0 ? -C().tickDebt : C().tickDebt;
    if (debt > C().maxDebt) {
      C().maxDebt = debt;
      C().maxDebtTick = int32_t(C().songTick);
    }
    // Ahead of time, only the count-in routine keeps ticking.
    if (C().tickDebt < 0) {
      if (C().tickRoutine == CountInTick) RunTickRoutine();
      ++C().tickDebt;
    } else {
      // Debt 3 without varispeed: one catch-up tick (2 left), one extra (1 left), then the fire's
      // own tick, so three ticks run and 1 stays owed.
      if (C().tickDebt > 0) {
        ApplyRequestedTempo();
        CountDownMidiClockOut();
        RunTickRoutine();
        --C().tickDebt;
        int32_t extra = (C().flags.load() & kClockFlagVarispeed) ? 4 : 1;
        for (int32_t i = 0; i < extra && C().tickDebt > 0; ++i) {
          RunTickRoutine();
          --C().tickDebt;
        }
      }
      CountDownMidiClockOut();
      ApplyRequestedTempo();
      RunTickRoutine();
    }
  } else {
    ApplyRequestedTempo();
  }
  ReleaseClockLock();
}

// tc holds hours, minutes, seconds and frames; fps 0 falls back to 30.
void AdvanceTimeCode(uint32_t increment, bool dropFrame) {
  gRealTimePosition += increment;
  C().frameAccumulator += increment;
  uint8_t* tc = C().timeCode;
  uint8_t fps = uint8_t(C().framesPerSecond & 0xFF);
  if (fps == 0) fps = 30;
  // Every whole frame advances, so a tick longer than a frame never lets the time code lag.
  while (C().frameAccumulator >= kSubframesPerFrameFixed) {
    C().frameAccumulator -= kSubframesPerFrameFixed;
    if (++tc[3] < fps) continue;
    tc[3] = 0;
    if (++tc[2] < 60) continue;
    tc[2] = 0;
    if (++tc[1] >= 60) {
      tc[1] = 0;
      ++tc[0];
    } else if (dropFrame && tc[1] % 10 != 0) {
      tc[3] = 2;
    }
  }
}

void AdvanceClockTick() {
  ++C().songTick;
  AdvanceConductorTick();
  AdvanceTimeCode(C().subframeIncrement, false);
  TickScheduler(nullptr);
}

void AdvanceClockTickDropFrame() {
  ++C().songTick;
  AdvanceConductorTick();
  AdvanceTimeCode(C().subframeIncrement, true);
  TickScheduler(nullptr);
}

// Rate code 2 selects the drop-frame routine.
void SelectTickRoutine() {
  C().tickRoutine = gSmpteRateCode == 2 ? AdvanceClockTickDropFrame : AdvanceClockTick;
}
