// Converting ticks to real time on a song whose conductor map holds 1,000 tempo changes:
// 1,000,000 conversions per iteration, through the tempo table (TickToTime), exactly
// (TickToSubframesExact) and back (TimeToTick). ns_per_conversion is the figure to watch.
// Time to tick stands beside its anchor, a binary search (std::upper_bound) of the same times
// among the tempo changes' times, the least any conversion must do: the ratio is the median
// of rounds that run both back to back on the same times (target: at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/median.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"

namespace {

constexpr int32_t kTempoChanges = 1000;
constexpr int32_t kConversions = 1000000;
constexpr int32_t kSongTicks = 20000000;

// A song with 1,000 tempo changes at random ticks, and 1,000,000 random ticks to convert.
std::vector<int32_t>& PrepareSong() {
  static std::vector<int32_t> ticks;
  if (!ticks.empty()) return ticks;
  gTicksPerQuarter = 480;
  gConductorState.ticksPerBeat = 0;
  ApplyTimebase();
  ResetSongDatabase();
  std::mt19937 random(1);
  for (int32_t i = 0; i < kTempoChanges; ++i)
    SetTempoAt(120 + int32_t(random() % 4381), 2 + int32_t(random() % (kSongTicks - 2)));
  ticks.resize(kConversions);
  for (int32_t& t : ticks) t = 1 + int32_t(random() % kSongTicks);
  return ticks;
}

void SetPerConversion(benchmark::State& state) {
  state.counters["ns_per_conversion"] =
      benchmark::Counter(double(kConversions) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(int64_t(kConversions) * state.iterations());
}

void BM_TickToTime(benchmark::State& state) {
  std::vector<int32_t>& ticks = PrepareSong();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int32_t t : ticks) sum += TickToTime(t);
    benchmark::DoNotOptimize(sum);
  }
  SetPerConversion(state);
}
BENCHMARK(BM_TickToTime)->Unit(benchmark::kMillisecond);

void BM_TickToSubframesExact(benchmark::State& state) {
  std::vector<int32_t>& ticks = PrepareSong();
  for (auto _ : state) {
    double sum = 0;
    for (int32_t t : ticks) sum += TickToSubframesExact(gCurrentSong, t);
    benchmark::DoNotOptimize(sum);
  }
  SetPerConversion(state);
}
BENCHMARK(BM_TickToSubframesExact)->Unit(benchmark::kMillisecond);

// Seconds of one pass of a conversion over every time.
template <typename Convert>
double TimePass(const std::vector<int32_t>& times, Convert convert) {
  auto start = std::chrono::steady_clock::now();
  int64_t sum = 0;
  for (int32_t t : times) sum += convert(t);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is a round: a pass of TimeToTick and a pass of the binary search over the
// same times, the order changed from round to round, after a warm-up pass of each. The
// counters are the medians over the rounds, the ratio the median of the rounds' own ratios.
void BM_TimeToTick(benchmark::State& state) {
  std::vector<int32_t>& ticks = PrepareSong();
  std::vector<int32_t> times;
  times.reserve(ticks.size());
  for (int32_t t : ticks) times.push_back(int32_t(TickToTime(t)));
  // The anchor's table: the time of every tempo change, in order.
  std::vector<int32_t> changes;
  for (const uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (ConductorKind(r) == kConductorTempo) changes.push_back(int32_t(TickToTime(ConductorTick(r))));
  std::sort(changes.begin(), changes.end());
  auto ours = [](int32_t t) { return int64_t(TimeToTick(t)); };
  auto anchor = [&changes](int32_t t) {
    return int64_t(std::upper_bound(changes.begin(), changes.end(), t) - changes.begin());
  };
  TimePass(times, ours);
  TimePass(times, anchor);
  std::vector<double> oursNs, anchorNs, ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = TimePass(times, ours);
      b = TimePass(times, anchor);
    } else {
      b = TimePass(times, anchor);
      a = TimePass(times, ours);
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(a);
    oursNs.push_back(a * 1e9 / double(times.size()));
    anchorNs.push_back(b * 1e9 / double(times.size()));
    ratios.push_back(a / b);
  }
  state.counters["ns_per_conversion"] = Median(oursNs);
  state.counters["search_ns"] = Median(anchorNs);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_TimeToTick)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
