// Importing a Standard MIDI File of 1,000,000 events (made here: a tempo track and 16
// tracks of notes, controllers and pitch bends, mostly under running status), side by side
// with midicsv converting the same file to text. The import's counters give midicsv's time
// on the file and the ratio of the two; a first import in a fresh process (this program run
// again with --import-once FILE, the import timed inside it) is set beside midicsv. A file
// of 10,000 tempo changes is imported beside midicsv too.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/tempo_tables.h"
#include "song/conductor/timebase.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/songs.h"
#include "song/smf/smf_import.h"

extern char** environ;

namespace {

constexpr int kTracks = 16;
constexpr int kEventsPerTrack = 62500;  // 16 x 62,500 = 1,000,000 channel events

void PutVlq(std::vector<uint8_t>* out, uint32_t n) {
  uint8_t bytes[4];
  int count = 0;
  do {
    bytes[count++] = uint8_t(n & 0x7F);
    n >>= 7;
  } while (n && count < 4);
  while (count > 1) out->push_back(uint8_t(bytes[--count] | 0x80));
  out->push_back(bytes[0]);
}

void PutChunk(std::vector<uint8_t>* file, const char* id, const std::vector<uint8_t>& body) {
  file->insert(file->end(), id, id + 4);
  uint32_t n = uint32_t(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) file->push_back(uint8_t(n >> shift));
  file->insert(file->end(), body.begin(), body.end());
}

// One track: notes on and off (note-on velocity 0) under running status, now and then a
// controller or a pitch bend, which changes the status.
std::vector<uint8_t> MakeTrack(int channel, std::mt19937* rng) {
  std::vector<uint8_t> body;
  uint8_t status = 0;
  std::vector<uint8_t> held;
  auto put = [&](uint32_t delta, uint8_t s, std::initializer_list<uint8_t> data) {
    PutVlq(&body, delta);
    if (s != status) body.push_back(s);
    status = s;
    body.insert(body.end(), data);
  };
  for (int i = 0; i < kEventsPerTrack; ++i) {
    uint32_t delta = (*rng)() % 4 == 0 ? 0 : (*rng)() % 120;
    uint32_t pick = (*rng)() % 20;
    uint8_t on = uint8_t(0x90 | channel);
    if (pick < 16 && (held.size() < 4 || pick < 8) && !(held.size() > 8)) {
      uint8_t key = uint8_t(36 + (*rng)() % 60);
      put(delta, on, {key, uint8_t(1 + (*rng)() % 127)});
      held.push_back(key);
    } else if (pick < 18 && !held.empty()) {
      put(delta, on, {held.front(), 0});
      held.erase(held.begin());
    } else if (pick < 19) {
      put(delta, uint8_t(0xB0 | channel), {uint8_t((*rng)() % 8), uint8_t((*rng)() % 128)});
    } else {
      put(delta, uint8_t(0xE0 | channel), {uint8_t((*rng)() % 128), uint8_t((*rng)() % 128)});
    }
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return body;
}

std::string MakeBenchFile() {
  std::mt19937 rng(2024);
  std::vector<uint8_t> file;
  PutChunk(&file, "MThd", {0, 1, 0, uint8_t(kTracks + 1), 0x01, 0xE0});
  PutChunk(&file, "MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04,
                           0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00});
  for (int t = 0; t < kTracks; ++t) PutChunk(&file, "MTrk", MakeTrack(t, &rng));
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarin_smf_bench.mid";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}

const std::string& BenchFile() {
  static const std::string path = MakeBenchFile();
  return path;
}

void ResetSongs() {
  gResolutionBeforeChange = gTicksPerQuarter = 480;
  gConductorState = ConductorState();
  gConductorState.ticksPerBeat = 0;
  gConductorState.tempo = 1200;
  ApplyTimebase();
  ResetSongDatabase();
}

// Seconds a program takes as a whole process, its output written to output; negative when it
// cannot be run or fails.
double TimeProcess(const char* program, const char* const* argv, const char* output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Seconds midicsv takes to convert the file, its text written to output (/dev/null: thrown
// away); negative when it cannot be run.
double TimeMidicsv(const std::string& path, const char* output = "/dev/null") {
  const char* argv[] = {"midicsv", path.c_str(), nullptr};
  return TimeProcess("midicsv", argv, output);
}

constexpr const char* kImportOnce = "--import-once";

// Seconds a first import in a fresh process takes: this program started anew imports the
// file once and prints the time of the import alone (its start-up is not the import's).
double TimeColdImport(const std::string& path) {
  const std::string report = path + ".cold";
  const char* argv[] = {"smf_bench", kImportOnce, path.c_str(), nullptr};
  double seconds = TimeProcess("/proc/self/exe", argv, report.c_str()) < 0 ? -1 : 0;
  FILE* f = std::fopen(report.c_str(), "r");
  if (!f || std::fscanf(f, "%lf", &seconds) != 1) seconds = -1;
  if (f) std::fclose(f);
  std::remove(report.c_str());
  return seconds;
}

double MedianMidicsvSeconds(const char* output) {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(TimeMidicsv(BenchFile(), output));
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void BM_ImportMillionEventSmf(benchmark::State& state) {
  FSSpec fileSpec;
  if (BenchFile().empty() || PathToSpec(BenchFile(), &fileSpec) != noErr) {
    state.SkipWithError("could not write the benchmark file");
    return;
  }
  EnsureTempoTables();
  std::vector<double> seconds;
  for (auto _ : state) {
    state.PauseTiming();
    ResetSongs();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    OSErr err = ImportStandardMidiFile(&fileSpec, 0);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (err != noErr) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(gCurrentSong);
  }
  std::sort(seconds.begin(), seconds.end());
  double ours = seconds[seconds.size() / 2];
  // midicsv's text thrown away (the conversion alone), and written to a file beside the
  // MIDI file (the conversion as it is used).
  double theirs = MedianMidicsvSeconds("/dev/null");
  std::string csv = BenchFile() + ".csv";
  double toFile = MedianMidicsvSeconds(csv.c_str());
  std::remove(csv.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kTracks * kEventsPerTrack);
  state.counters["import_ms"] = ours * 1000;
  if (theirs > 0) {
    state.counters["midicsv_ms"] = theirs * 1000;
    state.counters["import_per_midicsv"] = ours / theirs;
  }
  if (toFile > 0) {
    state.counters["midicsv_to_file_ms"] = toFile * 1000;
    state.counters["import_per_midicsv_to_file"] = ours / toFile;
  }
}
BENCHMARK(BM_ImportMillionEventSmf)->Unit(benchmark::kMillisecond)->Iterations(10);

// midicsv on the same file, on its own line of the report.
void BM_MidicsvMillionEventSmf(benchmark::State& state) {
  for (auto _ : state) {
    double s = TimeMidicsv(BenchFile());
    if (s < 0) {
      state.SkipWithError("midicsv (Debian package midicsv) is not installed");
      return;
    }
    state.SetIterationTime(s);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTracks * kEventsPerTrack);
}
BENCHMARK(BM_MidicsvMillionEventSmf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A first import in a fresh process beside midicsv on the same file, each started anew,
// in turn; the counter is the ratio of the medians.
void BM_ColdImportMillionEventSmf(benchmark::State& state) {
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    double a = TimeColdImport(BenchFile()), b = TimeMidicsv(BenchFile());
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "the import failed" : "midicsv (Debian package midicsv) is not installed");
      return;
    }
    ours.push_back(a);
    theirs.push_back(b);
    state.SetIterationTime(a);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  state.counters["cold_import_ms"] = ours[ours.size() / 2] * 1000;
  state.counters["midicsv_ms"] = theirs[theirs.size() / 2] * 1000;
  state.counters["cold_import_per_midicsv"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
}
BENCHMARK(BM_ColdImportMillionEventSmf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// A file whose tempo track holds 10,000 tempo changes (a ramp, 120 ticks apart) and one
// track of 10,000 notes, imported into a fresh song database, beside midicsv converting the
// same file to text; the counters are the medians of the rounds, with the machine's load.
constexpr int kTempoChanges = 10000;

std::string MakeTempoFile() {
  std::vector<uint8_t> tempo, notes;
  for (int i = 0; i < kTempoChanges; ++i) {
    uint32_t micros = 300000 + uint32_t(i % 3000) * 100;  // 200 down to 94 beats per minute
    PutVlq(&tempo, i == 0 ? 0 : 120);
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
  }
  tempo.insert(tempo.end(), {0x00, 0xFF, 0x2F, 0x00});
  for (int i = 0; i < kTempoChanges; ++i) {
    PutVlq(&notes, i == 0 ? 0 : 60);
    notes.insert(notes.end(), {0x90, uint8_t(48 + i % 24), 100});
    PutVlq(&notes, 60);
    notes.insert(notes.end(), {0x90, uint8_t(48 + i % 24), 0});
  }
  notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file;
  PutChunk(&file, "MThd", {0, 1, 0, 2, 0x01, 0xE0});
  PutChunk(&file, "MTrk", tempo);
  PutChunk(&file, "MTrk", notes);
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarin_smf_tempo_bench_" +
                     std::to_string(getpid()) + ".mid";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}

void BM_ImportTenThousandTempoChanges(benchmark::State& state) {
  std::string path = MakeTempoFile();
  FSSpec fileSpec;
  if (path.empty() || PathToSpec(path, &fileSpec) != noErr) {
    state.SkipWithError("could not write the benchmark file");
    return;
  }
  EnsureTempoTables();
  std::vector<double> ours, theirs;
  int32_t records = 0;
  for (auto _ : state) {
    ResetSongs();
    auto start = std::chrono::steady_clock::now();
    OSErr err = ImportStandardMidiFile(&fileSpec, 0);
    double a = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double b = TimeMidicsv(path);
    if (err != noErr || b < 0) {
      state.SkipWithError(err != noErr ? "import failed" : "midicsv (Debian package midicsv) is not installed");
      break;
    }
    records = CountConductorRecords(gCurrentSong);
    ours.push_back(a * 1000);
    theirs.push_back(b * 1000);
    state.SetIterationTime(a);
  }
  std::remove(path.c_str());
  if (ours.empty()) return;
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  state.counters["import_ms"] = ours[ours.size() / 2];
  state.counters["midicsv_ms"] = theirs[theirs.size() / 2];
  state.counters["import_per_midicsv"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
  state.counters["conductor_records"] = records;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_ImportTenThousandTempoChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// One import of the file named, in this fresh process; prints its seconds.
int ImportOnce(const char* path) {
  FSSpec fileSpec;
  if (PathToSpec(path, &fileSpec) != noErr) return 2;
  EnsureTempoTables();
  ResetSongs();
  auto start = std::chrono::steady_clock::now();
  if (ImportStandardMidiFile(&fileSpec, 0) != noErr) return 1;
  std::printf("%.9f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kImportOnce) return ImportOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
