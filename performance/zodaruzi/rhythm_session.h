// The state of one generation run of the Vezaze Zodaruzi and of what it leaves for the window:
// the source list, the nine slot lists, the seeds that replay the run, the lane results the
// slot strip draws, the notes the drum-kit builders used, and the window's selection.
// Held in memory only; main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kRhythmLaneCount = 8;
constexpr int32_t kRhythmSlotCount = 9;         // eight lanes and the untouched copy (slot 8)
constexpr int32_t kRhythmSourceCopySlot = 8;
constexpr int32_t kRhythmSeedsPerLane = 19;     // the set-up's and one per variation
constexpr uint16_t kLaneNoStyle = 0xFF00;       // high byte 0xFF: no style
constexpr uint8_t kLaneFigureTypeMask = 0x1C;   // low byte bits 2..4: the figure type + 1
constexpr uint8_t kLaneRideVariant = 0x20;
constexpr uint8_t kLaneExtraHits = 0x40;
constexpr uint8_t kLaneExtraRolls = 0x80;
constexpr int32_t kNoSlot = 8;                  // a selected slot of 8 or more: none

struct RhythmSession {
  Handle source;                                // the explored track's own list; none: no session
  Handle song;                                  // the song of the explored track
  Handle slots[kRhythmSlotCount];
  uint32_t seeds[kRhythmLaneCount][kRhythmSeedsPerLane];
  uint16_t laneResults[kRhythmLaneCount][kRhythmSeedsPerLane];
  uint8_t noteSet[16];                          // one bit per MIDI note the kit builders wrote
  uint8_t busy;                                 // 1 while a run is in progress
  uint8_t abort;                                // a builder ran out of memory; the run is reset
  uint8_t replay;                               // the next run takes its seeds from here
  uint32_t selectedSlot;                        // 0..7, else none
  int32_t keptSlot;                             // the slot whose pattern is in the track; -1 none
  uint32_t trackLength;                         // the track's length when the run was made
  int32_t trackNumber;                          // the explored track; negative: none
  int32_t transposition;                        // semitones the explored notes were moved by
};

extern RhythmSession gRhythmSession;

// The end mark of the last tagged group of the lane being generated.
extern uint32_t gRhythmGroupEnd;

// Lane results: the style of variation v (0-based) of a lane, -1 for none.
inline int32_t LaneStyle(int32_t lane, int32_t v) {
  return int8_t(gRhythmSession.laneResults[lane][v + 1] >> 8);
}
// The lane and variation being built; a builder marks flags in their result.
extern int32_t gRhythmLane;
extern int32_t gRhythmVariation;
void MarkCurrentLaneResult(uint8_t flag);
void ClearCurrentLaneResult(uint8_t flags);
// Clears the results (all styles none), the note set and the abort flag.
void ResetLaneResults();
