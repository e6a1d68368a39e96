// The per-track event index that the track overview draws from.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kEventIndexHeader = 10;
constexpr int32_t kEventIndexEntry = 10;
constexpr int32_t kEventIndexInitialSize = 2020;
constexpr int32_t kEventIndexGrowth = 500;
constexpr int32_t kEventIndexSlots = 48;
constexpr uint16_t kIndexClassNote = 0;
constexpr uint16_t kIndexClassSequence = 1;
constexpr uint16_t kIndexClassVariable = 2;
constexpr uint16_t kIndexClassOther = 3;

// The track overview's row height in pixels and the zoom shift it applies to event times;
// the index is kept at the overview's scale, and not kept at all for rows taller than 14.
extern int16_t gOverviewRowHeight;
extern int16_t gOverviewZoomShift;

// One index handle per entry index 0..47 of the current song.
extern Handle gEventIndexes[kEventIndexSlots];

bool IsEventIndexDisabled();
OSErr BuildTrackEventIndex();
void DisposeTrackEventIndex();
void DisposeAllEventIndexes();
// The indexes are made again for a changed song or scale: the old ones go, and each track's
// is built when it is first asked for (GetTrackEventIndex), so that an edit of a long track
// does not pay for an index nobody draws.
OSErr RebuildEventIndexes();
// The current track's index, built when it has none; null when the index is disabled, the
// track has no list or memory ran out.
Handle GetTrackEventIndex();
// Where a walk of the current track's index for the spans that reach index time left may
// begin (a byte offset from the first entry): every entry before it ends before left. Found in
// the index's seek table (the greatest end so far, kept every kIndexSeekStride entries), so
// that a strip scrolled into a long track does not walk the spans it passed; 0 without one.
constexpr uint32_t kIndexSeekStride = 64;
uint32_t FindIndexSpansReaching(uint32_t left);
