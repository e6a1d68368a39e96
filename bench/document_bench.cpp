// Opening and saving a song document of 1,000,000 events, side by side with a plain read and
// a plain write of the same bytes. After the benchmarks the ratios are printed:
//   open / read  and  save / write   (target: at most 2 and 3).
// Each ratio is the median over pairs of runs made back to back, so that both runs of a pair
// meet the same load on a shared machine, in processor time. The open is the read into the
// tracks' lists plus one walk over their records; on a loaded machine the walk's speed, and so
// the open's ratio, changes from run to run while the plain read's time does not: compare the
// median of several runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/median.h"
#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr int32_t kEvents = 1000000;
constexpr int32_t kTracks = 16;

std::string gFolder;
std::string gDocumentPath;
std::string gCopyPath;
std::string gBytes;

// Track t gets n events: notes (14 bytes) and controllers (8 bytes) in turn.
void FillTrack(int32_t t, int32_t n) {
  SetCurrentTrackIndex(t);
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(n) * 11 + kEndRecordSize);
  for (int32_t i = 0; i < n; ++i) {
    size_t at = bytes.size();
    uint32_t time = uint32_t(1 + i * 12);
    if (i % 2 == 0) {
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], time, 0x90, uint8_t(i % 128), 100, 96);
    } else {
      bytes.resize(at + kShortEventSize);
      FillShortEvent(&bytes[at], time, 0xB0, 7, uint8_t(i % 128));
    }
  }
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  EnsureTrackEventList();
  Handle list = GetCurrentTrackEventList();
  SetHandleSize(list, Size(bytes.size()));
  std::memcpy(*list, bytes.data(), bytes.size());
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
}

FSSpec SpecOf(const std::string& path) {
  FSSpec fileSpec;
  PathToSpec(path, &fileSpec);
  return fileSpec;
}

void MakeDocument() {
  char pattern[] = "/tmp/document_bench.XXXXXX";
  gFolder = mkdtemp(pattern);
  gDocumentPath = gFolder + "/million.bysq";
  gCopyPath = gFolder + "/copy";
  ResetSongDatabase();
  CreateSongTracks(kTracks, 1);
  for (int32_t t = 0; t < kTracks; ++t) FillTrack(t, kEvents / kTracks);
  FSSpec fileSpec = SpecOf(gDocumentPath);
  if (SaveSongDocument(&fileSpec, 0) != noErr) std::abort();
  FILE* f = std::fopen(gDocumentPath.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  gBytes.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(&gBytes[0], 1, gBytes.size(), f) != gBytes.size()) std::abort();
  std::fclose(f);
}

void OpenDocument() {
  FSSpec fileSpec = SpecOf(gDocumentPath);
  if (OpenSongFile(&fileSpec, 0, false) != noErr) std::abort();
}

void SaveDocument() {
  FSSpec fileSpec = SpecOf(gDocumentPath);
  if (SaveSongDocument(&fileSpec, 0) != noErr) std::abort();
}

// The file's bytes into a new block, left as the allocator gives it (a string would clear it
// first: work a plain read does not do).
void PlainRead() {
  std::unique_ptr<char[]> bytes(new char[gBytes.size()]);
  FILE* f = std::fopen(gDocumentPath.c_str(), "rb");
  size_t n = std::fread(bytes.get(), 1, gBytes.size(), f);
  std::fclose(f);
  benchmark::DoNotOptimize(bytes.get());
  benchmark::DoNotOptimize(n);
}

// The same bytes to a new file beside, its data synced to the disk, renamed over the copy and
// the folder synced (as a safe save does).
void PlainWrite() {
  std::string temp = gCopyPath + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < gBytes.size();) {
    ssize_t n = write(fd, gBytes.data() + done, gBytes.size() - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  fdatasync(fd);
  close(fd);
  std::rename(temp.c_str(), gCopyPath.c_str());
  int folder = open(gFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

void BM_OpenDocument(benchmark::State& state) {
  for (auto _ : state) OpenDocument();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) PlainRead();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
void BM_SaveDocument(benchmark::State& state) {
  for (auto _ : state) SaveDocument();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
void BM_PlainWrite(benchmark::State& state) {
  for (auto _ : state) PlainWrite();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes.size()));
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor time of one run, the kernel's part included: on a shared machine the time
// other processes take the processor from this one does not count.
double SecondsOf(void (*run)()) {
  double start = ThreadSeconds();
  run();
  return ThreadSeconds() - start;
}

struct Paired {
  double a, b, ratio;  // the medians of a's and b's seconds and of a / b over the pairs
};

// n pairs of runs of a and b in turn.
Paired RunPairs(int n, void (*a)(), void (*b)()) {
  std::vector<double> as, bs, ratios;
  for (int i = 0; i < n; ++i) {
    as.push_back(SecondsOf(a));
    bs.push_back(SecondsOf(b));
    ratios.push_back(as.back() / bs.back());
  }
  return Paired{Median(as), Median(bs), Median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
  MakeDocument();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Paired open = RunPairs(41, OpenDocument, PlainRead);
  Paired save = RunPairs(9, SaveDocument, PlainWrite);
  std::printf("document of %d events, %zu bytes (medians of pairs)\n", kEvents, gBytes.size());
  std::printf("open %.4f s, plain read %.4f s, ratio %.2f\n", open.a, open.b, open.ratio);
  std::printf("save %.4f s, plain write %.4f s, ratio %.2f\n", save.a, save.b, save.ratio);
  std::remove(gDocumentPath.c_str());
  std::remove(gCopyPath.c_str());
  std::string sidecar = gFolder + "/._million.bysq";
  std::remove(sidecar.c_str());
  std::remove(gFolder.c_str());
  benchmark::Shutdown();
  return 0;
}
