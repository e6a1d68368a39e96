/*
 * Reads and walks region lists, blocks of fixed 256-byte big-endian records addressed by index.
 * The count and each record's address are worked out again from the block on every call, so no
 * pointer is held across a change of the list's size.
 */
#include "song/model/audio_region.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"

int64_t RegionLength(const uint8_t* region) {
  uint64_t length = ReadU64BE(region + kRegionLengthAt);
  // A stored value past INT64_MAX, e.g. 0xFFFFFFFFFFFFFFFF, is clamped to kOpenRegionEnd rather
  // than turning negative as an int64.
  return length > uint64_t(kOpenRegionEnd) ? kOpenRegionEnd : int64_t(length);
}

// Stored as u64, so a negative count such as -1 becomes 0xFFFFFFFFFFFFFFFF and reads back as
// kOpenRegionEnd.
void SetRegionLength(uint8_t* region, int64_t frames) { WriteU64BE(region + kRegionLengthAt, uint64_t(frames)); }

int32_t CountAudioRegions(Handle regionList) {
  if (!regionList) return 0;
  // Integer division drops a trailing partial record: a 600-byte block counts 2 records.
  return int32_t(GetHandleSize(regionList) / kRegionSize);
}

uint8_t* RegionRecord(Handle regionList, int32_t i) {
  return reinterpret_cast<uint8_t*>(HandleData(regionList)) + size_t(i) * kRegionSize;
}

bool HasAudibleRegionInRange(Handle regionList, int32_t first, int32_t end) {
  // The range is clipped to the list on both sides, so a first below 0 starts at 0 and an end past
  // the count stops at the last record.
  end = std::min(end, CountAudioRegions(regionList));
  for (int32_t i = std::max(first, 0); i < end; ++i) {
    const uint8_t* region = RegionRecord(regionList, i);
    if (!IsSilentRegion(region) && RegionLength(region) != 0) return true;
  }
  return false;
}

bool HasAudibleRegions(Handle regionList) {
  return HasAudibleRegionInRange(regionList, 0, CountAudioRegions(regionList));
}

void ForgetStoredRegionHandles(Handle regionList) {
  for (int32_t i = 0; i < CountAudioRegions(regionList); ++i) {
    uint8_t* region = RegionRecord(regionList, i);
    WriteU32BE(region + kRegionAliasAt, 0);
    // Only the in-memory bit is cleared; every other flag of the record is kept.
    WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) & ~kRegionFlagInMemory));
  }
}
