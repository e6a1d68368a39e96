// The conductor side of scale time: the tempo map of a scaled range refitted so that the range
// and each of its tempo changes keep their time in samples, and the conductor records behind
// a range moved with the material after it. Main thread, inside the caller's undoable step.
#pragma once

#include <cstdint>
#include <vector>

// A tempo change of the range as it was: its tick, its tempo (tenths of a beat per minute)
// and its sample position.
struct TempoPoint {
  int32_t tick;
  int32_t tempo;
  int64_t position;
};
// The tempo in force at start and every tempo change of (start, end), then end itself (tempo
// 0), each with its sample position at rate.
std::vector<TempoPoint> TakeTempoPoints(uint32_t start, uint32_t end, float rate);
// The tempo changes of [points' first tick, their last) deleted and new ones written so that
// each point's tick, scaled by scale, lies at the point's old sample position (as near as
// tempi of 120..4500 allow), the last to the sample where two short end segments can take up
// what the tempi leave over; tempoAfter is written at the scaled end.
using ScaleTickProc = uint32_t (*)(uint32_t tick, const void* scale);
void RefitTempoMap(const std::vector<TempoPoint>& points, ScaleTickProc scaleTick, const void* scale,
                   int32_t tempoAfter, float rate);
// Every conductor record at or behind tick moves by delta (never before tick 1); the map is
// sorted again and its meter changes kept on bar lines.
void MoveConductorRecordsBehind(uint32_t tick, int32_t delta);
