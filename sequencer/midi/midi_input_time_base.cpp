#include "sequencer/midi/midi_input.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "sequencer/transport/playback_control.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_block_readers.h"

// The host-time base maps a MIDI input's host time stamp to a song tick. The main thread sets
// and clears it, the clock task publishes the raw base it keeps, and the MIDI input thread
// applies the published base and reads it. The tempo map is read by the conversions that walk
// it (the MIDI thread must not allocate or share the main thread's index of it).

namespace {

std::atomic<uint64_t> gHostTimeBase{0};
std::atomic<bool> gHostTimeBaseValid{false};
// The clock's raw base {tick, host time}, published under a sequence word (odd while it is
// written); gAppliedBase is the sequence value last turned into gHostTimeBase.
std::atomic<uint32_t> gRawBaseSequence{0};
std::atomic<uint64_t> gRawBaseNanos{0};
std::atomic<uint32_t> gRawBaseTick{0};
std::atomic<uint32_t> gAppliedBase{0};
std::atomic<uint64_t> gInputStopNanos{0};
std::atomic<uint64_t> gInputStartNanos{0};
// The base the last stop took out of use (main thread): it still places a message taken in
// before it was set that the recorder holds when the pass ends. The next start drops it.
uint64_t gStoppedBase = 0;
bool gStoppedBaseValid = false;

// Turns a newly published raw base into the base (MIDI thread). A base being written at this
// moment is taken by the next call.
void ApplyPublishedBase() {
  uint32_t before = gRawBaseSequence.load(std::memory_order_acquire);
  if (before == gAppliedBase.load(std::memory_order_relaxed) || (before & 1)) return;
  uint64_t nanos = gRawBaseNanos.load(std::memory_order_relaxed);
  uint32_t tick = gRawBaseTick.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (gRawBaseSequence.load(std::memory_order_relaxed) != before) return;
  gAppliedBase.store(before, std::memory_order_relaxed);
  SetHostTimeBaseAt(tick, nanos, 0);
}

uint8_t* PlayingSong() {
  Handle h = gTransportClock.playingSong;
  if (!h || !IsValidHandle(h)) return nullptr;
  return reinterpret_cast<uint8_t*>(*h);
}

// The base tick 0 falls on when tick falls on hostNanos, plus offset milliseconds (the song's
// block is read).
uint64_t BaseFor(uint8_t* song, uint32_t tick, uint64_t hostNanos, int32_t offsetMilliseconds) {
  double tickNanos = song ? TickToSubframesByWalk(song, tick) * gMicrosecondsPerSubframe * 1000.0 : 0.0;
  double base = double(hostNanos) - tickNanos + double(int64_t(offsetMilliseconds) * 1000000);
  return base > 0 ? uint64_t(base) : 0;
}

// The tick of hostNanos from the base; the song's block is read.
uint32_t TickFromBase(uint8_t* song, uint64_t hostNanos, uint64_t base) {
  int64_t elapsed = int64_t(hostNanos) - int64_t(base);
  if (elapsed < 0) elapsed = 0;  // stamped before the base: the song's start
  double subframes = double(elapsed) / 1000.0 / gMicrosecondsPerSubframe;
  ConductorState state;
  int64_t tick = SubframesToTickByWalk(subframes, &state, song);
  return uint32_t(std::clamp<int64_t>(tick, 1, INT32_MAX));
}

// Whether a stamp becomes a tick through the base (not the current tick of an audio clock or
// the start of a waiting recording).
bool StampsByBase(uint8_t* song) {
  return (gMidiPrefs & kMidiPrefHostTimeStamps) && song && gMicrosecondsPerSubframe > 0.0;
}

// The base in force, or the one the clock published since (read, never applied: the MIDI
// thread alone applies it); false when there is none yet.
bool CurrentOrPublishedBase(uint8_t* song, uint64_t* base) {
  if (gHostTimeBaseValid.load(std::memory_order_acquire)) {
    *base = gHostTimeBase.load(std::memory_order_relaxed);
    return true;
  }
  uint32_t before = gRawBaseSequence.load(std::memory_order_acquire);
  if (before == gAppliedBase.load(std::memory_order_relaxed) || (before & 1)) return false;
  uint64_t nanos = gRawBaseNanos.load(std::memory_order_relaxed);
  uint32_t tick = gRawBaseTick.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (gRawBaseSequence.load(std::memory_order_relaxed) != before) return false;
  *base = BaseFor(song, tick, nanos, 0);
  return true;
}

}  // namespace

uint32_t HostTimeToTick(uint64_t hostNanos, bool* awaitsBase) {
  if (awaitsBase) *awaitsBase = false;
  SongBlockReadScope reading;  // the playing song's block
  ApplyPublishedBase();
  // The audio clock drives the song: input takes its tick, not a time of its own.
  if (std::atomic_ref<uint8_t>(gAudioClockMode).load(std::memory_order_relaxed))
    return gTransportClock.songTick;
  // A recording that waits for its first note places everything at its start, until its
  // clock runs.
  if (gRecordWaitsForFirstNote.load(std::memory_order_acquire) || gRecordWaitsForClock.load(std::memory_order_acquire))
    return gRecordStartTick.load(std::memory_order_relaxed);
  uint8_t* song = PlayingSong();
  bool based = gHostTimeBaseValid.load(std::memory_order_acquire);
  if (!based && (gMidiPrefs & kMidiPrefHostTimeStamps)) {
    // The clock has not set its base yet (it is starting, or the song it is to play is still
    // being prepared): the tick of the moment stands in until the base can place the stamp.
    if (awaitsBase) *awaitsBase = true;
    return gTransportClock.songTick;
  }
  if (!based || !StampsByBase(song)) return gTransportClock.songTick;
  return TickFromBase(song, hostNanos, gHostTimeBase.load(std::memory_order_relaxed));
}

void SetHostTimeBaseAt(uint32_t tick, uint64_t hostNanos, int32_t offsetMilliseconds) {
  SongBlockReadScope reading;  // the playing song's block
  gHostTimeBase.store(BaseFor(PlayingSong(), tick, hostNanos, offsetMilliseconds), std::memory_order_relaxed);
  gHostTimeBaseValid.store(true, std::memory_order_release);
}

bool PlaceAwaitingStamp(RingMessage* message) {
  if (!(message->spare & kRingAwaitsBase)) return true;
  SongBlockReadScope reading;  // the playing song's block
  uint8_t* song = PlayingSong();
  uint64_t base = 0;
  if (!CurrentOrPublishedBase(song, &base)) {
    if (!gStoppedBaseValid) return false;
    base = gStoppedBase;
  }
  message->spare = uint8_t(message->spare & ~kRingAwaitsBase);
  if (!StampsByBase(song)) return true;  // the tick it was given stands
  // The stamp's microseconds were kept modulo 2^32: the nearest such time to now.
  uint64_t nowMicros = HostTimeNanos() / 1000;
  int64_t micros = int64_t(nowMicros) + int32_t(message->spare2 - uint32_t(nowMicros));
  message->spare2 = 0;
  message->tick = TickFromBase(song, uint64_t(std::max<int64_t>(micros, 0)) * 1000, base);
  return true;
}

void ClearHostTimeBase() {
  gStoppedBaseValid = false;
  gAppliedBase.store(gRawBaseSequence.load(std::memory_order_acquire) & ~1u, std::memory_order_relaxed);
  gHostTimeBaseValid.store(false, std::memory_order_release);
}

void RetireHostTimeBase() {
  // A second stop, with no base set since the first, keeps the one the first took.
  uint64_t base = gStoppedBase;
  bool valid = gStoppedBaseValid;
  {
    SongBlockReadScope reading;  // the playing song's block
    uint8_t* song = PlayingSong();
    uint64_t current = 0;
    if (StampsByBase(song) && CurrentOrPublishedBase(song, &current)) {
      base = current;
      valid = true;
    }
  }
  ClearHostTimeBase();
  gStoppedBase = base;
  gStoppedBaseValid = valid;
}

void SetInputStopTime(uint64_t hostNanos) { gInputStopNanos.store(hostNanos, std::memory_order_release); }

void SetInputStartTime(uint64_t hostNanos) { gInputStartNanos.store(hostNanos, std::memory_order_release); }

// A message the program makes itself (the on-screen keyboard, a ReWire device's notes) comes
// with the tick it plays at and no arrival time (0): it was played within the pass.
bool IsPlayedBeforeStart(uint64_t hostNanos) {
  return hostNanos != 0 && hostNanos < gInputStartNanos.load(std::memory_order_acquire);
}

bool IsPlayedAfterStop(uint64_t hostNanos) {
  uint64_t stop = gInputStopNanos.load(std::memory_order_acquire);
  return stop != 0 && hostNanos > stop;
}

void PublishHostTimeBase(uint32_t tick, uint64_t hostNanos) {
  uint32_t sequence = gRawBaseSequence.load(std::memory_order_relaxed);
  gRawBaseSequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  gRawBaseNanos.store(hostNanos, std::memory_order_relaxed);
  gRawBaseTick.store(tick, std::memory_order_relaxed);
  gRawBaseSequence.store(sequence + 2, std::memory_order_release);
}
