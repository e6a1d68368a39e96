// Bars, beats and ticks: walks through the meter changes of a conductor map.
#include <cstdint>

#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

constexpr int64_t kInt32Max = 0x7fffffff;

// Keeps only the low 32 bits of v as a two's-complement value, so 0x80000000 comes back as
// INT32_MIN instead of being clamped.
int32_t WrapToInt32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Caps only from above: 0x80000005 becomes 0x7fffffff, while smaller values pass through
// unchanged.
int32_t ClampTick(int64_t t) { return t > kInt32Max ? int32_t(kInt32Max) : int32_t(t); }

// The next meter change behind record (record itself at the end).
const uint8_t* NextMeterRecord(const uint8_t* record) {
  // The end record is returned as is, so repeated calls stay there and loops that test for
  // kConductorEnd stop.
  if (ConductorKind(record) == kConductorEnd) return record;
  const uint8_t* r = record + kConductorRecordSize;
  while (ConductorKind(r) != kConductorEnd && ConductorKind(r) != kConductorMeter)
    r += kConductorRecordSize;
  return r;
}

// The first meter change of a map from its first record on.
const uint8_t* FirstMeterRecord(const uint8_t* r) {
  uint8_t kind = ConductorKind(r);
  if (kind == kConductorEnd || kind == kConductorMeter) return r;
  return NextMeterRecord(r);
}

// Bars and ticks into the bar of tick, from the meter in state at tick 1 and the meter
// changes from r on.
void CountBarsTo(const uint8_t* r, ConductorState* state, int32_t tick, int32_t* bar, int32_t* offset) {
  int64_t bars = 0;
  int64_t s = 1;
  // Each meter change at or before tick contributes the whole bars since the previous change. A
  // partial bar is dropped: with 4 ticks per bar and a change at tick 10, (10 - 1) / 4 gives 2
  // bars, and counting restarts at tick 10.
  while (ConductorKind(r) != kConductorEnd && tick >= ConductorTick(r)) {
    // A zero bar length returns before *bar and *offset are written, so callers must set them
    // first; the callers here set them to 0.
    if (state->ticksPerBar == 0) return;
    bars += (int64_t(ConductorTick(r)) - s) / state->ticksPerBar;
    s = ConductorTick(r);
    ApplyConductorRecord(r, state);
    r = NextMeterRecord(r);
  }
  if (state->ticksPerBar == 0) return;
  // Bars are counted from 0 at tick 1, so tick 1 gives bar 0, offset 0. A tick below s makes rest
  // negative, and C++ division truncates toward zero, so the offset is then negative.
  int64_t rest = int64_t(tick) - s;
  bars += rest / state->ticksPerBar;
  *bar = int32_t(bars);
  *offset = int32_t(rest % state->ticksPerBar);
}

// Makes song the current song for the lifetime of the object and restores the previous value on
// scope exit.
struct CurrentSongSwap {
  uint8_t* saved;
  explicit CurrentSongSwap(uint8_t* song) : saved(gCurrentSong) { gCurrentSong = song; }
  ~CurrentSongSwap() { gCurrentSong = saved; }
};

// Counts steps of a bar (or of a beat) from tick 1, taking at most one meter change per
// step at the first step line at or after its tick. Steps that cannot reach the pending
// change are taken together, so the walk costs one pass per meter change, not per bar.
int32_t StepsToTick(uint8_t* song, ConductorState* state, int32_t steps, bool beats) {
  uint8_t* r = BeginMeterWalk(song, state);
  int64_t t = 1;
  int64_t i = 0;
  while (i < steps && ConductorKind(r) != kConductorEnd) {
    int64_t step = beats ? state->ticksPerBeat : state->ticksPerBar;
    if (step <= 0) break;
    int64_t need = int64_t(ConductorTick(r)) - t;
    // When the pending change lies at or before t, need is not above 0 and reach is 1, so the
    // change is taken on the very next step.
    int64_t reach = need > 0 ? (need + step - 1) / step : 1;
    int64_t quiet = reach - 1;
    // Leaves at least one step for the line below, so i never passes steps.
    if (quiet > steps - i - 1) quiet = steps - i - 1;
    if (quiet > 0) {
      i += quiet;
      // Worked example: 4 ticks per bar, a change at tick 13 and steps = 5. need = 12, reach = 3
      // and quiet = 2, so t becomes 9; the next step puts t at 13, where the change is applied.
      t += quiet * step;
    }
    i += 1;
    t += step;
    // Applies the change only once t has reached its tick. A capped quiet run can end before that,
    // and the loop then stops because i equals steps.
    r = AdvanceMeterChange(r, state, ClampTick(t));
  }
  int64_t step = beats ? state->ticksPerBeat : state->ticksPerBar;
  // Steps left over after the last meter change use the step length in force at that point.
  return WrapToInt32(t + (int64_t(steps) - i) * step);
}

}  // namespace

uint8_t* BeginMeterWalk(uint8_t* song, ConductorState* state) {
  InitMeterFromSong(song, state);
  uint8_t* r = GetSongConductorMap(song);
  // A first record of no known kind makes the map be reset while song is gCurrentSong, and the map
  // is then fetched again.
  if (ConductorKind(r) >= kConductorFirstInvalidKind) {
    CurrentSongSwap swap(song);
    ResetConductorMap();
    r = GetSongConductorMap(song);
  }
  return const_cast<uint8_t*>(FirstMeterRecord(r));
}

uint8_t* NextMeterChange(uint8_t* record) { return const_cast<uint8_t*>(NextMeterRecord(record)); }

uint8_t* AdvanceMeterChange(uint8_t* record, ConductorState* state, int32_t tick) {
  // Before its tick, the record is returned unchanged. A non-meter record is stepped past without
  // touching state.
  if (ConductorKind(record) == kConductorEnd || tick < ConductorTick(record)) return record;
  if (ConductorKind(record) == kConductorMeter) ApplyConductorRecord(record, state);
  return NextMeterChange(record);
}

uint8_t* SeekMeterChangeAt(int32_t tick, ConductorState* state) {
  uint8_t* r = BeginMeterWalk(gCurrentSong, state);
  // Applies every meter change at or before tick and returns the first one after it, or the end
  // record.
  while (ConductorKind(r) != kConductorEnd && tick >= ConductorTick(r)) {
    ApplyConductorRecord(r, state);
    r = NextMeterChange(r);
  }
  return r;
}

int32_t BarToTick(int32_t bar) { return BarToTickInSong(gCurrentSong, &gConductorState, bar); }

int32_t BarToTickInSong(uint8_t* song, ConductorState* state, int32_t bar) {
  return StepsToTick(song, state, bar, false);
}

int32_t BeatToTick(int32_t beat) { return StepsToTick(gCurrentSong, &gConductorState, beat, true); }

void TickToBarAndOffset(int32_t tick, int32_t* bar, int32_t* offset) {
  TickToBarAndOffsetInSong(gCurrentSong, &gConductorState, tick, bar, offset);
}

void TickToBarAndOffsetInSong(uint8_t* song, ConductorState* state, int32_t tick, int32_t* bar,
                              int32_t* offset) {
  CountBarsTo(BeginMeterWalk(song, state), state, tick, bar, offset);
}

void ReadBarAndOffsetAt(const uint8_t* song, ConductorState* state, int32_t tick, int32_t* bar,
                        int32_t* offset) {
  // Reads the held map and its header rather than the song itself, and this path never resets the
  // map.
  HeldConductorMap map(song);
  InitMeterFromSong(map.HeaderOr(song), state);
  // A map whose first record is of no known kind is reset by the main thread; until then it
  // reads as no meter changes.
  const uint8_t* r = map.Records();
  if (ConductorKind(r) >= kConductorFirstInvalidKind) r = gEmptyConductorMap;
  CountBarsTo(FirstMeterRecord(r), state, tick, bar, offset);
}

int32_t TickToBar(int32_t tick) {
  int32_t bar = 0;
  int32_t offset = 0;
  TickToBarAndOffset(tick, &bar, &offset);
  return bar;
}

int32_t TickToBarRoundedUp(int32_t tick) {
  int32_t bar = 0;
  int32_t offset = 0;
  TickToBarAndOffset(tick, &bar, &offset);
  // Any tick inside a bar counts as the next bar, so with 4 ticks per bar, tick 6 (bar 1, offset
  // 1) gives 2.
  return offset != 0 ? bar + 1 : bar;
}

void TickToBarBeatTick(int32_t tick, int32_t* bar, int32_t* beat, int32_t* tickInBeat) {
  TickToBarBeatTickInSong(gCurrentSong, &gConductorState, tick, bar, beat, tickInBeat);
}

void TickToBarBeatTickInSong(uint8_t* song, ConductorState* state, int32_t tick, int32_t* bar,
                             int32_t* beat, int32_t* tickInBeat) {
  int32_t b = 0;
  int32_t offset = 0;
  TickToBarAndOffsetInSong(song, state, tick, &b, &offset);
  // With no beat length, bar, beat and tickInBeat are all 0, even when a bar was found.
  if (state->ticksPerBeat == 0) {
    *bar = 0;
    *beat = 0;
    *tickInBeat = 0;
    return;
  }
  *bar = b;
  *beat = offset / state->ticksPerBeat;
  *tickInBeat = offset - *beat * state->ticksPerBeat;
}

int32_t BarBeatTickToTick(int32_t bar, int32_t beat, int32_t tick) {
  return BarBeatTickToTickInSong(gCurrentSong, &gConductorState, bar, beat, tick);
}

int32_t BarBeatTickToTickInSong(uint8_t* song, ConductorState* state, int32_t bar, int32_t beat,
                                int32_t tick) {
  int64_t t = BarToTickInSong(song, state, bar);
  // The beat length used is whatever state holds once the bar walk ends.
  return WrapToInt32(t + int64_t(beat) * state->ticksPerBeat + tick);
}

float TickToBeats(int32_t tick) {
  ConductorState* state = &gConductorState;
  uint8_t* r = BeginMeterWalk(gCurrentSong, state);
  int64_t beats = 0;
  int64_t s = 1;
  while (ConductorKind(r) != kConductorEnd && tick >= ConductorTick(r)) {
    // Counts whole beats between changes, as CountBarsTo does for bars, and adds the fraction of a
    // beat only after the last change.
    if (state->ticksPerBeat == 0) return float(beats);
    beats += (int64_t(ConductorTick(r)) - s) / state->ticksPerBeat;
    s = ConductorTick(r);
    ApplyConductorRecord(r, state);
    r = NextMeterChange(r);
  }
  if (state->ticksPerBeat == 0) return float(beats);
  return float(beats) + float(int64_t(tick) - s) / float(state->ticksPerBeat);
}

// Reads ticks per beat from the header and from each meter record's value, with any value below 1
// taken as 1. It uses no ConductorState, and a change whose tick equals tick is not applied.
double SongTickToBeats(uint8_t* song, int32_t tick) {
  int64_t ticksPerBeat = 1;
  if (song) {
    int64_t header = ReadU16BE(song + kSongTicksPerBeat);
    if (header > 1) ticksPerBeat = header;
  }
  int64_t beats = 0;
  int64_t s = 1;
  for (uint8_t* r = GetSongConductorMap(song);
       ConductorKind(r) != kConductorEnd && ConductorTick(r) < tick; r += kConductorRecordSize) {
    if (ConductorKind(r) != kConductorMeter) continue;
    beats += (int64_t(ConductorTick(r)) - s) / ticksPerBeat;
    s = ConductorTick(r);
    int64_t next = ReadU16BE(r + kConductorValueOffset);
    ticksPerBeat = next > 0 ? next : 1;
  }
  return double(beats) + double(int64_t(tick) - s) / double(ticksPerBeat);
}
