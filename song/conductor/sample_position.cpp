/*
 * Converts between song ticks, time-code subframes and sample positions. Ticks go to subframes
 * through the song's tempo map, subframes go to seconds at the per-second count of gSmpteRateCode,
 * and seconds go to samples at the rate, rounded to the nearest sample. The reverse path goes
 * through milliseconds back to subframes and then a tick. A missing song or a rate not above 0
 * gives position 0 or tick 1. The rest handles 32.32 fixed-point milliseconds and moving a
 * position between rates.
 */
#include "song/conductor/sample_position.h"

#include <algorithm>
#include <cmath>

#include "song/conductor/conductor_time.h"
#include "song/conductor/tempo_tables.h"
#include "song/model/song_context.h"

namespace {

double SubframesPerSecond() { return SubframesPerSecondForRate(gSmpteRateCode); }

int64_t SubframesToSamplePosition(double subframes, double subframesPerSecond, float rate) {
  // For example 2400 subframes at 2400 a second and rate 44100 gives 44100.5, stored as 44100.
  double samples = subframes / subframesPerSecond * double(rate) + 0.5;
  return samples > 0 ? int64_t(uint64_t(samples)) : 0;
}

// The subframes of a sample position (negative ones count as 0).
double SamplePositionToSubframes(int64_t position, float rate) {
  double ms = double(position < 0 ? 0 : position) * 1000.0 / double(rate);
  return ms * SubframesPerSecond() / 1000.0;
}

// Ticks count from 1, so a result below 1 becomes 1.
uint32_t TickAtPosition(int64_t tick) { return tick < 1 ? 1u : uint32_t(tick); }

}  // namespace

int64_t TickToSamplePositionInSong(int32_t tick, float rate, uint8_t* song) {
  // !(rate > 0) also turns away a NaN rate.
  if (song == nullptr || !(rate > 0)) return 0;
  return SubframesToSamplePosition(TickToSubframesExact(song, tick < 1 ? 1 : tick), SubframesPerSecond(), rate);
}

void TickRangeToSamplePositionsInSong(int32_t firstTick, int32_t count, float rate, uint8_t* song, int64_t* out) {
  if (song == nullptr || !(rate > 0)) {
    std::fill(out, out + std::max(count, 0), int64_t(0));
    return;
  }
  // Pieces of 512 keep the buffer on the stack, and the start tick of each piece is computed in 64
  // bits.
  constexpr int32_t kPiece = 512;
  double subframes[kPiece];
  double perSecond = SubframesPerSecond();
  for (int32_t done = 0; done < count; done += kPiece) {
    int32_t n = std::min(kPiece, count - done);
    TickRangeToSubframesExact(song, int64_t(firstTick) + done, n, subframes);
    for (int32_t i = 0; i < n; ++i) out[done + i] = SubframesToSamplePosition(subframes[i], perSecond, rate);
  }
}

int64_t TickToSamplePosition(int32_t tick, float rate) { return TickToSamplePositionInSong(tick, rate, gCurrentSong); }

uint32_t SamplePositionToTick(int64_t position, float rate) {
  if (gCurrentSong == nullptr || !(rate > 0)) return 1;
  ConductorState state;
  return TickAtPosition(SubframesToTickExact(SamplePositionToSubframes(position, rate), &state, gCurrentSong));
}

int64_t TickToSamplePositionByWalk(int32_t tick, float rate, const uint8_t* song) {
  if (song == nullptr || !(rate > 0)) return 0;
  return SubframesToSamplePosition(TickToSubframesByWalk(song, tick < 1 ? 1 : tick), SubframesPerSecond(), rate);
}

uint32_t SamplePositionToTickByWalk(int64_t position, float rate, const uint8_t* song) {
  if (song == nullptr || !(rate > 0)) return 1;
  ConductorState state;
  return TickAtPosition(SubframesToTickByWalk(SamplePositionToSubframes(position, rate), &state, song));
}

void SamplePositionToMilliseconds(uint64_t position, uint64_t* fixedMs, float rate) {
  if (!(rate > 0)) {
    *fixedMs = 0;
    return;
  }
  long double ms = (long double)position * 1000.0L / rate;
  long double whole = std::floor(ms);
  // Whole milliseconds that don't fit in 32 bits saturate to all ones.
  if (whole >= 4294967296.0L) {
    *fixedMs = ~uint64_t(0);
    return;
  }
  *fixedMs = (uint64_t(whole) << 32) | uint64_t((ms - whole) * 4294967296.0L);
}

double MillisecondsToSamples(uint64_t fixedMs, float rate) {
  double ms = double(fixedMs >> 32) + double(fixedMs & 0xFFFFFFFFu) / 4294967296.0;
  // The 0.5 is added but the result is not truncated, unlike in ConvertPositionRate.
  return ms / 1000.0 * double(rate) + 0.5;
}

double SamplesToMilliseconds(double samples, float rate) { return rate > 0 ? samples * 1000.0 / double(rate) : 0.0; }

uint64_t ConvertPositionRate(uint64_t position, double fromRate, double toRate) {
  if (!(fromRate > 0) || fromRate == toRate) return position;
  // For example 44100 moved from 44100 to 48000 gives 48000.5, so 48000.
  long double scaled = (long double)position * toRate / fromRate + 0.5L;
  return scaled > 0 ? uint64_t(scaled) : 0;
}

void RescalePositionForRate(RatedPosition* record, int32_t tick, float rate) {
  if (record->rate > 0) {
    if (record->rate != rate) record->position = ConvertPositionRate(record->position, record->rate, rate);
  } else {
    record->position = uint64_t(TickToSamplePosition(tick, rate));
  }
  record->rate = rate;
}
