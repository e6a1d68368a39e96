// The event list window of a song of 1,000,000 events in one track beside one of 10,000: the
// list opened (columns, scroll range, drawn) and scrolled to its end, then a scroll step there
// (a line down and back up, every visible row drawn each time). After the benchmarks the
// figures are printed: milliseconds per step and large / small (targets: a step below 16 ms,
// and the large song within 1.5 times the small one).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/app_state.h"
#include "bench/best_of.h"
#include "bench/bench_drawing.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "platform/controls/control_types.h"
#include "platform/controls/controls.h"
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

constexpr int32_t kSmallSong = 10000;
constexpr int32_t kLargeSong = 1000000;
enum : int16_t { kLineUp = 20, kLineDown = 21 };

// One track of n events 30 ticks apart: notes climbing over three octaves, every eighth a
// controller, every 64th a pitch bend.
void MakeSong(int32_t n) {
  ResetSongDatabase();
  if (CreateSongTracks(1, 1) != noErr) std::abort();
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(n) * kLongEventSize + kEndRecordSize);
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = bytes.size();
    const uint32_t tick = 1 + uint32_t(i) * 30;
    if (i % 64 == 63) {
      bytes.resize(at + kShortEventSize);
      FillShortEvent(&bytes[at], tick, 0xE0, uint8_t(i % 128), 64);
    } else if (i % 8 == 7) {
      bytes.resize(at + kShortEventSize);
      FillShortEvent(&bytes[at], tick, 0xB0, 7, uint8_t(i % 128));
    } else {
      bytes.resize(at + kLongEventSize);
      FillLongEvent(&bytes[at], tick, 0x90, uint8_t(36 + i % 36), 90, 25);
    }
  }
  bytes.resize(bytes.size() + kEndRecordSize, 0);
  StoreTrackEvents(0, bytes);
  DisposeAllEventIndexes();
  SongHeaderView(gCurrentSong).SetEndTick(1 + uint32_t(n) * 30 + 480);
  gEventListState = EventListState();
}

void SetUpWindow() {
  StartHeadlessColourScreen("1200x1000");
  CreatePlaceholderAppWindow(GetWindowSlot(kEventListKind), &gEventListRecord, kEventListKind, "Event List",
                             Rect{40, 0, 940, 640});
  if (!gEventListRecord.window) std::abort();
  // The window's vertical scroll bar, as its 'CNTL' resource makes it in the program.
  const Rect bar{0, 625, 885, 640};
  gEventListRecord.vScrollBar = NewControl(gEventListRecord.window, &bar, reinterpret_cast<ConstStr255Param>(""), true, 0, 0,
                                           0, kControlScrollBarProc, 0);
  if (!gEventListRecord.vScrollBar) std::abort();
  ShowWindow(gEventListRecord.window);
}

// The window opened on the song and scrolled to the end of its list.
void OpenAtEnd() {
  LayOutEventListColumns();
  UpdateEventListScroller(&gEventListRecord);
  SetControlValue(gEventListRecord.vScrollBar, GetControlMaximum(gEventListRecord.vScrollBar));
  ScrollEventList(129);
  DrawEventListWindow();
}

int32_t gStep = 0;

// A line down and back up by turns, from the list's end.
void ScrollStep() { ScrollEventList((gStep++ & 1) ? kLineDown : kLineUp); }

void BM_OpenAtEndSmallSong(benchmark::State& state) {
  MakeSong(kSmallSong);
  for (auto _ : state) OpenAtEnd();
}
void BM_OpenAtEndLargeSong(benchmark::State& state) {
  MakeSong(kLargeSong);
  for (auto _ : state) OpenAtEnd();
}
void BM_ScrollStepSmallSong(benchmark::State& state) {
  MakeSong(kSmallSong);
  OpenAtEnd();
  for (auto _ : state) ScrollStep();
}
void BM_ScrollStepLargeSong(benchmark::State& state) {
  MakeSong(kLargeSong);
  OpenAtEnd();
  for (auto _ : state) ScrollStep();
}
BENCHMARK(BM_OpenAtEndSmallSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAtEndLargeSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStepSmallSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStepLargeSong)->Unit(benchmark::kMillisecond);

void Report() {
  MakeSong(kSmallSong);
  const double openSmall = BestOf(5, OpenAtEnd);
  const double stepSmall = BestOf(40, ScrollStep);
  MakeSong(kLargeSong);
  const double openLarge = BestOf(5, OpenAtEnd);
  const double stepLarge = BestOf(40, ScrollStep);
  std::printf("  (%d rows visible, top row %d of %d)\n", CountVisibleEventListRows(), GetEventListTopRow(), kLargeSong);
  std::printf("open at the end: song of %d events %.3f ms, song of %d events %.3f ms\n", kSmallSong, openSmall, kLargeSong,
              openLarge);
  std::printf("scroll step at the end: song of %d events %.3f ms, song of %d events %.3f ms, ratio %.2f\n", kSmallSong,
              stepSmall, kLargeSong, stepLarge, stepLarge / stepSmall);
}

}  // namespace

int main(int argc, char** argv) {
  SetUpWindow();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Report();
  DisposeAllAppWindows();
  benchmark::Shutdown();
  return 0;
}
