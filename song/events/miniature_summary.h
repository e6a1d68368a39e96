// What the track overview's miniature (rows taller than 14 pixels, where no event index is
// kept) needs of a track without walking all of it at each redraw: the lowest and highest note
// pitch, and a seek table that finds the first event ending at or after a tick. Kept per entry
// index 0..47 of the current song in a handle, like the event indexes, and dropped with them
// and at the end of every track edit; made again when it is asked for and is missing, when the
// track's list is another one or has another size, or when an event no longer stands where
// the table found it.
//
// The table holds, every kMiniatureStride events, the event's byte offset and time and the
// latest end of the events before it (a note ends at time + duration, a long event at time +
// its length, others at their time). The latest ends only grow along the list, so the first
// event ending at or after a tick lies at or after the last entry whose earlier events all end
// before it.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kMiniatureStride = 64;

// The current track's lowest and highest note pitch (60 and 61 without notes); false when it
// has no list or memory for the summary ran out (the caller then walks the list itself).
bool GetMiniaturePitchRange(int32_t* low, int32_t* high);
// Where to start looking for the current track's first event that ends at or after tick: the
// byte offset of an event at or before it (0 without a summary).
uint32_t FindMiniatureStart(uint32_t tick);
// Drops the current track's summary, or every summary.
void ForgetMiniatureSummary();
void ForgetAllMiniatureSummaries();
