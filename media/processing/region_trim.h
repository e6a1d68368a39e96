// Trimming a region: its start or end moved over its file's audio. The region's old range
// becomes silence and a copy with the new data offset and length is placed over the new
// range. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The frames the region's file holds before the region's data and in all (0, 0 when the file
// is unknown).
void GetRegionFileSpan(const uint8_t* region, int64_t* framesBefore, int64_t* fileFrames);
// Replaces record index of the current track's region list (its range [oldStart, oldEnd)) by
// a copy that plays newLength frames from dataOffset in its file, placed from newStart.
OSErr ReplaceWithTrimmedRegion(int32_t index, Handle list, uint32_t dataOffset, int64_t oldStart, int64_t oldEnd,
                               int64_t newStart, int64_t newLength);
