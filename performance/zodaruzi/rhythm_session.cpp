/*
 * Holds the one generation session and the lane and variation cursor. Builders flag the current
 * lane's result through the mark and clear helpers, and ResetLaneResults empties the results, the
 * note set and the abort flag before a run.
 */
#include "performance/zodaruzi/rhythm_session.h"

#include <cstring>

RhythmSession gRhythmSession = {Handle(), Handle(), {}, {}, {}, {}, 0, 0, 0, kNoSlot, -1, 0, -1, 0};
uint32_t gRhythmGroupEnd = 0x7FFFFFFF;
int32_t gRhythmLane = 0;
int32_t gRhythmVariation = 0;

void MarkCurrentLaneResult(uint8_t flag) {
  // Variation v is stored at index v + 1, so only variations 0..17 are written; any other cursor
  // leaves the table as it is.
  if (gRhythmLane >= 0 && gRhythmLane < kRhythmLaneCount && gRhythmVariation >= 0 && gRhythmVariation < kRhythmSeedsPerLane - 1)
    gRhythmSession.laneResults[gRhythmLane][gRhythmVariation + 1] |= flag;
}

void ClearCurrentLaneResult(uint8_t flags) {
  if (gRhythmLane >= 0 && gRhythmLane < kRhythmLaneCount && gRhythmVariation >= 0 && gRhythmVariation < kRhythmSeedsPerLane - 1)
    gRhythmSession.laneResults[gRhythmLane][gRhythmVariation + 1] &= uint16_t(~flags);
}

void ResetLaneResults() {
  for (auto& lane : gRhythmSession.laneResults)
    for (uint16_t& r : lane) r = kLaneNoStyle;
  std::memset(gRhythmSession.noteSet, 0, sizeof gRhythmSession.noteSet);
  gRhythmSession.abort = 0;
}
