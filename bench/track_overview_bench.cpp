// A full redraw of the track window's overview (1600 x 1000 pixels, 48 track rows: the song's
// most) by its own drawing routine, showing about 10,000 events: in a song of 10,000 events,
// and in a song of 1,000,000 events at the same density scrolled to its middle. Both strip
// kinds are measured: rows of 14 pixels, drawn from the tracks' event indexes, and rows of 16,
// drawn as miniatures of the events. Beside it, in the same run, one fill of the window's
// pixels, and a scroll of the large song by one pixel column. After the benchmarks the
// figures are printed: milliseconds per redraw and large / small (targets: below 16 ms, and
// the large song within 1.5 times the small one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/best_of.h"
#include "bench/bench_drawing.h"
#include "base/app_state.h"
#include "editors/tracklist/track_overview_drawing.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"

namespace {

constexpr int16_t kWidth = 1600;
constexpr int16_t kHeight = 1000;
constexpr int32_t kTracks = 48;
constexpr int32_t kSmallSong = 10000;
constexpr int32_t kLargeSong = 1000000;
constexpr int16_t kShift = 3;            // 8 ticks a pixel: about 12,000 ticks in view
constexpr uint32_t kSpacing = 57;        // ticks between a track's notes: about 210 in view
constexpr int16_t kIndexRows = 14, kMiniatureRows = 16;

uint32_t EventTick(int32_t i) { return 1 + uint32_t(i) * kSpacing; }

// Track t holds perTrack events: notes climbing over three octaves, every eighth a controller.
void FillTrack(int32_t t, int32_t perTrack) {
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(perTrack) * kLongEventSize + kEndRecordSize);
  for (int32_t i = 0; i < perTrack; ++i) {
    const size_t at = bytes.size();
    if (i % 8 == 7) {
      bytes.resize(at + kShortEventSize);
      FillShortEvent(&bytes[at], EventTick(i), uint8_t(0xB0 | (t % 16)), 7, uint8_t(i % 128));
    } else {
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], EventTick(i), uint8_t(0x90 | (t % 16)), uint8_t(36 + (i + t) % 36), 90, 40);
    }
  }
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  StoreTrackEvents(t, bytes);
}

void MakeSong(int32_t events, int16_t rows, bool middle) {
  ResetSongDatabase();
  if (CreateSongTracks(kTracks, 1) != noErr) std::abort();
  const int32_t perTrack = events / kTracks;
  for (int32_t t = 0; t < kTracks && GetTrackEntryAt(t); ++t) FillTrack(t, perTrack);
  DisposeAllEventIndexes();  // the lists were filled behind the indexes' back
  SongHeaderView(gCurrentSong).SetEndTick(EventTick(perTrack) + 480);
  SetTrackRowHeight(rows);
  gOverviewZoomShift = kShift;
  gOverviewLeftTick = middle ? int32_t(EventTick(perTrack / 2)) : 1;
}

void SetUpWindow() {
  StartHeadlessColourScreen("1700x1100");
  CreatePlaceholderAppWindow(GetWindowSlot(kTrackWindowKind), &gTrackWindowRecord, kTrackWindowKind, "Tracks",
                             Rect{40, 0, int16_t(40 + kHeight), kWidth});
  if (!gTrackWindowRecord.window) std::abort();
  SizeWindow(gTrackWindowRecord.window, kWidth, kHeight, false);
  ShowWindow(gTrackWindowRecord.window);
}

// The pixels of the window in the notes' colours (sampled every second pixel each way): checks
// that the redraw really draws the strips.
int32_t CountNotePixels() {
  SetPortWindowPort(gTrackWindowRecord.window);
  const uint32_t block = 0xFF6000, miniature = PixelFromRGB(RGBColor{0x0000, 0x0000, 0xA000}) & 0xFFFFFF;
  int32_t n = 0;
  for (int16_t v = 0; v < kHeight; v += 2)
    for (int16_t h = 0; h < kWidth; h += 2) {
      RGBColor c;
      GetCPixel(h, v, &c);
      const uint32_t pixel = PixelFromRGB(c) & 0xFFFFFF;
      n += pixel == block || pixel == miniature;
    }
  return n * 4;
}

int32_t gScrollStep = 0;

// One redraw after a scroll of one pixel (to and fro), so that nothing is drawn from where the
// last one stopped.
void Redraw() {
  gOverviewLeftTick += (gScrollStep++ & 1) ? -(1 << kShift) : (1 << kShift);
  SetPortWindowPort(gTrackWindowRecord.window);
  DrawTrackWindowOverview(GetOverviewFrame());
}

// One scroll by a pixel column (to and fro) as the window's bars and keys scroll: the pixels
// that stay are moved and only the uncovered column, the header band and the play bars drawn.
void ScrollOneColumn() { ScrollOverview(0, (gScrollStep++ & 1) ? -1 : 1); }

void Fill() {
  SetPortWindowPort(gTrackWindowRecord.window);
  Rect bounds;
  GetWindowPortBounds(gTrackWindowRecord.window, &bounds);
  ForeColor(blueColor);
  PaintRect(&bounds);
}

void BM_IndexRowsSmallSong(benchmark::State& state) {
  MakeSong(kSmallSong, kIndexRows, false);
  for (auto _ : state) Redraw();
}
void BM_IndexRowsLargeSongMiddle(benchmark::State& state) {
  MakeSong(kLargeSong, kIndexRows, true);
  for (auto _ : state) Redraw();
}
void BM_MiniatureRowsSmallSong(benchmark::State& state) {
  MakeSong(kSmallSong, kMiniatureRows, false);
  for (auto _ : state) Redraw();
}
void BM_MiniatureRowsLargeSongMiddle(benchmark::State& state) {
  MakeSong(kLargeSong, kMiniatureRows, true);
  for (auto _ : state) Redraw();
}
void BM_ScrollOneColumnLargeSong(benchmark::State& state) {
  MakeSong(kLargeSong, kIndexRows, true);
  Redraw();
  for (auto _ : state) ScrollOneColumn();
}
void BM_FillWindow(benchmark::State& state) {
  for (auto _ : state) Fill();
}
BENCHMARK(BM_IndexRowsSmallSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRowsLargeSongMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniatureRowsSmallSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniatureRowsLargeSongMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneColumnLargeSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWindow)->Unit(benchmark::kMillisecond);

void Report(const char* kind, int16_t rows) {
  MakeSong(kSmallSong, rows, false);
  Redraw();
  // the indexes are built by the first redraw
  const double small = BestOf(20, Redraw);
  MakeSong(kLargeSong, rows, true);
  Redraw();
  const double large = BestOf(20, Redraw);
  std::printf("  (%d tracks, %d pixels of notes drawn)\n", GetSongTrackCount(), CountNotePixels());
  std::printf("%s (rows of %d): song of %d events %.3f ms, song of %d events (middle) %.3f ms, ratio %.2f\n", kind,
              rows, kSmallSong, small, kLargeSong, large, large / small);
}

}  // namespace

int main(int argc, char** argv) {
  SetUpWindow();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("track overview %dx%d, %d tracks, about %d events in view\n", kWidth, kHeight, kTracks,
              int(kTracks * (kWidth - 400) * (1 << kShift) / kSpacing));
  Report("event index blocks", kIndexRows);
  Report("event miniatures", kMiniatureRows);
  std::printf("fill of the same pixels %.3f ms\n", BestOf(20, Fill));
  DisposeAllAppWindows();
  benchmark::Shutdown();
  return 0;
}
