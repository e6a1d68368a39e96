/*
 * Reads audio frames from a track's region list for the overview. ReadOverviewListFrames walks the
 * list from a position, finds the region covering each point and fills consecutive frames of the
 * buffer through ReadOverviewRegionFrames. That function reads from the region's referenced file
 * or, for regions it cannot read, reports the frames as silent without touching them. The list
 * reader zeros silent frames, and it stops at a gap with no region, a read of nothing, or a read
 * shorter than asked.
 */
#include "media/overview/region_frame_reads.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/region_lookup.h"
#include "media/overview/overview_compute.h"
#include "media/track_audio/sample_access.h"
#include "platform/memory/byte_order.h"
#include "base/file_access.h"
#include "song/documents/media_references.h"
#include "song/model/audio_region.h"

// first is a frame offset inside the region; *silent starts true so every early return counts as
// silence, and the caller zeros those frames.
OSErr ReadOverviewRegionFrames(const uint8_t* region, int64_t first, int32_t count, int32_t frameBytes,
                               uint8_t* buffer, int32_t* got, bool* silent) {
  *got = 0;
  *silent = true;
  uint16_t flags = ReadU16BE(region + kRegionFlagsAt);
  const uint8_t* entry = GetReferencedFileEntry(ReadU16BE(region + kRegionFileIndexAt));
  // A picture of the audio shows what is missing or closed as silence instead of failing.
  if ((flags & (kRegionFlagSilent | kRegionFlagMissing)) || !entry || (ReadU16BE(entry + kRefFlags) & kRefByFileNumber) ||
      ReadU32BE(entry + kRefFork) == 0 || frameBytes <= 0 || region[kRegionBytesPerFrameAt] != frameBytes) {
    *got = count;
    // The full count is reported with noErr, so one unreadable region does not end the walk of the
    // list.
    return noErr;
  }
  int64_t read = 0;
  // ReadRegionFrames sets *silent itself for a real read.
  OSErr err = ReadRegionFrames(buffer, 0, region, first, count, &read, silent);
  *got = int32_t(read);
  if (err == eofErr) return noErr;  // a file shorter than its region ends the audio there
  return err;
}

OSErr ReadOverviewListFrames(Handle regions, int64_t position, int32_t count, int32_t frameBytes, uint8_t* buffer,
                             int32_t* got) {
  *got = 0;
  // paramErr without a list or with a frame size of zero or less.
  if (!regions || frameBytes <= 0) return paramErr;
  while (*got < count) {
    int64_t start = 0, end = 0;
    int32_t index = FindRegionAtPosition(position, &start, &end, regions);
    if (index < 0) break;
    const uint8_t* region = RegionRecord(regions, index);
    // Every region must share the caller's frame size, or the frames would not line up in the
    // buffer.
    if (region[kRegionBytesPerFrameAt] != frameBytes) return kOverviewNoFrameSize;
    // n is capped by what is left to read and by the region's end; for example count 1000, *got
    // 200, position 500 and end 700 give n = min(800, 200) = 200.
    int32_t n = int32_t(std::min<int64_t>(count - *got, end - position));
    uint8_t* out = buffer + int64_t(*got) * frameBytes;
    int32_t read = 0;
    bool silent = false;
    OSErr err = ReadOverviewRegionFrames(region, position - start, n, frameBytes, out, &read, &silent);
    if (err != noErr) return err;
    // Silent frames are zeroed here, because ReadOverviewRegionFrames leaves the buffer unwritten
    // for them.
    if (silent) std::memset(out, 0, size_t(read) * size_t(frameBytes));
    // A read of nothing ends the loop, which would otherwise spin on the same position.
    if (read == 0) break;
    *got += read;
    position += read;
    if (read < n) break;  // the file ends before its region
  }
  // noErr is returned even when fewer than count frames were read; the caller checks *got.
  return noErr;
}
