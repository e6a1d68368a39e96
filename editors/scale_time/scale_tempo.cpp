#include "editors/scale_time/scale_tempo.h"

#include <algorithm>
#include <cstdlib>

#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/model/song_context.h"

namespace {

constexpr int32_t kSlowestTempo = 120;
constexpr int32_t kFastestTempo = 4500;

void DeleteTempoChangesIn(int32_t start, int32_t end) {
  uint8_t* r = GetConductorMap();
  while (r && ConductorKind(r) != kConductorEnd) {
    if (ConductorKind(r) == kConductorTempo && ConductorTick(r) >= start && ConductorTick(r) < end) {
      DeleteConductorRecord(r);  // the records behind close up over it
      continue;
    }
    r += kConductorRecordSize;
  }
}

// The tempo written at tick that brings endTick nearest to target: the position of a later
// tick falls as the tempo rises, so the search halves the tempo range.
void FitTempoAt(int32_t tick, int32_t endTick, int64_t target, float rate) {
  auto endAt = [&](int32_t tempo) {
    SetTempoAt(tempo, tick);
    return TickToSamplePosition(endTick, rate);
  };
  int32_t low = kSlowestTempo, high = kFastestTempo;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (endAt(mid) > target) low = mid + 1;
    else high = mid;
  }
  int32_t best = low;
  if (low > kSlowestTempo && std::llabs(endAt(low - 1) - target) < std::llabs(endAt(low) - target)) best = low - 1;
  SetTempoAt(best, tick);
}

}  // namespace

std::vector<TempoPoint> TakeTempoPoints(uint32_t start, uint32_t end, float rate) {
  std::vector<TempoPoint> points;
  ConductorState state;
  GetConductorStateAtInSong(int32_t(start), gCurrentSong, &state);
  points.push_back({int32_t(start), int32_t(state.tempo & 0xFFFF), TickToSamplePosition(int32_t(start), rate)});
  for (uint8_t* r = GetConductorMap(); r && ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    int32_t tick = ConductorTick(r);
    if (ConductorKind(r) != kConductorTempo || tick <= int32_t(start) || tick >= int32_t(end)) continue;
    points.push_back({tick, int32_t(ConductorValue(r)), 0});
  }
  for (size_t i = 1; i < points.size(); ++i) points[i].position = TickToSamplePosition(points[i].tick, rate);
  points.push_back({int32_t(end), 0, TickToSamplePosition(int32_t(end), rate)});
  return points;
}

void RefitTempoMap(const std::vector<TempoPoint>& points, ScaleTickProc scaleTick, const void* scale,
                   int32_t tempoAfter, float rate) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  if (points.size() < 2) return;
  int32_t first = points.front().tick;
  int32_t newEnd = int32_t(scaleTick(uint32_t(points.back().tick), scale));
  DeleteTempoChangesIn(first, points.back().tick);
  SetTempoAt(tempoAfter, newEnd);
  int32_t last = first;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    int32_t from = int32_t(scaleTick(uint32_t(points[i].tick), scale));
    int32_t to = i + 2 == points.size() ? newEnd : int32_t(scaleTick(uint32_t(points[i + 1].tick), scale));
    if (to <= from) continue;  // a change squeezed onto the next one
    FitTempoAt(from, to, points[i + 1].position, rate);
    last = from;
  }
  // What the tempi's tenths leave over is taken up by a short segment before the end, then
  // by the last tick alone.
  int64_t target = points.back().position;
  for (int32_t piece : {(newEnd - last) / 64, 1}) {
    if (piece < 1 || newEnd - piece <= last) continue;
    FitTempoAt(newEnd - piece, newEnd, target, rate);
    last = newEnd - piece;
  }
  NoteConductorMapChanged();
}

void MoveConductorRecordsBehind(uint32_t tick, int32_t delta) {
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  if (delta == 0) return;
  for (uint8_t* r = GetConductorMap(); r && ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    ConductorRecordView record(r);
    if (record.Tick() >= int32_t(tick)) record.SetTick(std::max<int32_t>(1, record.Tick() + delta));
  }
  SortConductorMap();
  SnapMeterChangesToBars();
  NoteConductorMapChanged();
}
