// Converting ticks to real time on a song whose conductor map holds 1,000 tempo changes:
// 1,000,000 conversions per iteration, through the tempo table (TickToTime), exactly
// (TickToSubframesExact) and back (TimeToTick). ns_per_conversion is the figure to watch.
// Time to tick stands beside its anchor, a binary search (std::upper_bound) of the same times
// among the tempo changes' times, the least any conversion must do: the ratio is the median
// of rounds that run both back to back on the same times (target: at most 1).
//
// Edits of 10,000 tempo changes, each publishing the real-time threads' copy of the map
// (conductor_copies.h) once at its end: the changes of an imported file, and a tempo lane
// drawn over one that already holds 10,000 points (its points deleted, the new ones written).
// Each stands beside the same records written one by one with a publication each, the
// lane's old points deleted one by one (each moving the rest of the map), as such edits were
// made before, and beside its anchor: the same records' bytes written into a plain buffer and
// copied once. Every round runs all of them in turn;
// the counters are the medians over the rounds, with the machine's load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/median.h"
#include "song/conductor/conductor_copies.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/conductor_time.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/smf/smf_song_tracks.h"
#include "song/smf/smf_track_parser.h"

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

constexpr int32_t kEditedChanges = 10000;
constexpr int32_t kEditStep = 120;  // ticks between two changes

void ResetSong() {
  gTicksPerQuarter = 480;
  gConductorState = ConductorState();
  gConductorState.ticksPerBeat = 0;
  gConductorState.tempo = 1200;
  ApplyTimebase();
  ResetSongDatabase();
}

// The changes in time order, a ramp of tempos (base shifts them between a lane's old and
// new points).
std::vector<SmfConductorChange> TempoChanges(int32_t base) {
  std::vector<SmfConductorChange> changes;
  for (int32_t i = 0; i < kEditedChanges; ++i)
    changes.push_back({uint32_t(2 + i * kEditStep), kSmfChangeTempo, uint16_t(300 + (i + base) % 3000), 0});
  return changes;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The import's way: the file's changes applied in one go.
double ImportBatched(const std::vector<SmfConductorChange>& changes) {
  auto start = std::chrono::steady_clock::now();
  ApplySmfConductorChanges(changes, true);
  return Seconds(start);
}

// The same changes applied one by one, each published.
double ImportPerRecord(const std::vector<SmfConductorChange>& changes) {
  auto start = std::chrono::steady_clock::now();
  for (const SmfConductorChange& c : changes) ApplySmfConductorChanges({c}, true);
  return Seconds(start);
}

// A tempo lane drawn over the song's changes: every tempo change deleted, the new ones written.
double DrawLane(const std::vector<SmfConductorChange>& points, bool bracketed) {
  auto start = std::chrono::steady_clock::now();
  if (bracketed) {
    // As the lane writes: the range's changes deleted in one pass, the new ones in one edit.
    ConductorEditBracket edits;
    gConductorRange[0] = 1;
    gConductorRange[1] = kConductorEndTick;
    DeleteTempoChangesInRange();
    for (const SmfConductorChange& p : points) SetTempoAt(p.value, int32_t(p.tick));
  } else {
    for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd;) {
      if (ConductorKind(r) == kConductorTempo)
        DeleteConductorRecord(r);
      else
        r += kConductorRecordSize;
    }
    for (const SmfConductorChange& p : points) SetTempoAt(p.value, int32_t(p.tick));
  }
  return Seconds(start);
}

// The anchor: the records' bytes written one by one into a buffer that has room, then the
// whole buffer copied once (what one publication copies).
double WriteBytes(const std::vector<SmfConductorChange>& changes, std::vector<uint8_t>* buffer,
                  std::vector<uint8_t>* copy) {
  auto start = std::chrono::steady_clock::now();
  uint8_t* at = buffer->data();
  for (const SmfConductorChange& c : changes) {
    MakeConductorRecord(at, kConductorTempo, 0, int32_t(c.tick), c.value, 0);
    at += kConductorRecordSize;
  }
  MakeConductorRecord(at, kConductorEnd, 0, kConductorEndTick, 0, 0);
  std::memcpy(copy->data(), buffer->data(), buffer->size());
  benchmark::DoNotOptimize(copy->data());
  return Seconds(start);
}

void BM_TenThousandTempoEdits(benchmark::State& state) {
  std::vector<SmfConductorChange> imported = TempoChanges(0), drawn = TempoChanges(1500);
  std::vector<uint8_t> buffer(size_t(kEditedChanges + 1) * kConductorRecordSize), copy(buffer.size());
  std::vector<double> ms[6];
  bool published = true;
  for (auto _ : state) {
    double round[6];
    ResetSong();
    round[0] = ImportBatched(imported);
    published = published && HeldConductorMap(gCurrentSong).Count() == kEditedChanges;
    ResetSong();
    round[1] = ImportPerRecord(imported);
    round[2] = WriteBytes(imported, &buffer, &copy);
    ResetSong();
    ApplySmfConductorChanges(imported, true);
    round[3] = DrawLane(drawn, true);
    published = published && HeldConductorMap(gCurrentSong).Count() == kEditedChanges &&
                ConductorValue(HeldConductorMap(gCurrentSong).Records()) == drawn[0].value;
    ResetSong();
    ApplySmfConductorChanges(imported, true);
    round[4] = DrawLane(drawn, false);
    round[5] = WriteBytes(drawn, &buffer, &copy);
    state.SetIterationTime(round[0]);
    for (int i = 0; i < 6; ++i) ms[i].push_back(round[i] * 1000);
  }
  if (!published) state.SkipWithError("the real-time copy is not the edited map");
  const char* names[6] = {"import_ms", "import_per_record_ms", "import_anchor_ms",
                          "draw_ms",   "draw_per_record_ms",   "draw_anchor_ms"};
  for (int i = 0; i < 6; ++i) state.counters[names[i]] = Median(ms[i]);
  state.counters["import_per_anchor"] = Median(ms[0]) / Median(ms[2]);
  state.counters["draw_per_anchor"] = Median(ms[3]) / Median(ms[5]);
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_TenThousandTempoEdits)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
