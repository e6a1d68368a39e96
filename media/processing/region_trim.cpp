/*
 * Finds where a region's data sits in its file, and replaces a region with a trimmed copy. The
 * copy is the region's record with a new data offset and length. Inside one audio edit, the old
 * range is cleared with SetRegionRange and the copy is placed with ReplaceRegions. The overview is
 * then redrawn over everything either range touched.
 */
#include "media/processing/region_trim.h"

#include <algorithm>
#include <cstring>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "media/import/movie_references.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/model/audio_region.h"

void GetRegionFileSpan(const uint8_t* region, int64_t* framesBefore, int64_t* fileFrames) {
  *framesBefore = *fileFrames = 0;
  int32_t bytesPerFrame = region[kRegionBytesPerFrameAt];
  const uint8_t* entry = GetMovieRef(ReadU16BE(region + kRegionFileIndexAt));
  // A missing media entry, a zero frame size (which would divide by zero) or a silent region
  // leaves both outputs at 0.
  if (!entry || bytesPerFrame == 0 || IsSilentRegion(region)) return;
  // The region's file offset less the file's data offset, in bytes, divided by the frame size
  // gives the frames before; e.g. offsets 4200 and 200 at 4 bytes per frame give 1000 frames, and
  // a negative difference is held to 0.
  int64_t offset = int64_t(ReadU32BE(region + kRegionFileOffsetAt)) - int64_t(ReadU32BE(entry + kMovieRefDataOffset));
  *framesBefore = std::max<int64_t>(offset / bytesPerFrame, 0);
  *fileFrames = ReadU32BE(entry + kMovieRefFrames);
}

OSErr ReplaceWithTrimmedRegion(int32_t index, Handle list, uint32_t dataOffset, int64_t oldStart, int64_t oldEnd,
                               int64_t newStart, int64_t newLength) {
  if (index < 0 || index >= CountAudioRegions(list) || newLength <= 0) return paramErr;
  Handle copy = NewHandleClear(kRegionSize);
  if (!copy) return memFullErr;
  uint8_t* region = RegionRecord(copy, 0);
  std::memcpy(region, RegionRecord(list, index), kRegionSize);
  WriteU32BE(region + kRegionAliasAt, 0);  // the list's record keeps its own
  // The copy is marked as not held in memory, so its samples come from the file at the new offset.
  WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) & ~kRegionFlagInMemory));
  WriteU32BE(region + kRegionFileOffsetAt, dataOffset);
  InitRegionLength(region, region[kRegionBytesPerFrameAt], newLength, true);
  // The 32-bit short length field cannot hold more than 0xFFFFFFFF frames, so longer lengths are
  // clamped to fit it.
  WriteU32BE(region + kRegionShortLengthAt, uint32_t(std::min<int64_t>(newLength, 0xFFFFFFFF)));
  Handle record = CurrentTrackAudio();
  // Clearing and placing happen between the open and the close, so both belong to one edit; the
  // close runs even when the clearing failed.
  OpenCurrentAudioEdit();
  bool remove = false;
  OSErr err = SetRegionRange(list, oldStart, oldEnd, &remove, false);
  if (err == noErr) err = ReplaceRegions(record, newStart, newStart + newLength, copy, 0, 1, false);
  CloseCurrentAudioEdit();
  // The one-record handle is disposed whether or not the placement succeeded.
  DisposeHandle(copy);
  float rate = TrackAudioRate(record);
  // The redraw covers both ranges; e.g. old [1000, 5000) and new start 800 with length 3000 redraw
  // from 800 to 5000, with one tick added at the end.
  int64_t a = std::min(oldStart, newStart), b = std::max(oldEnd, newStart + newLength);
  RefreshRegionOverview(SamplePositionToTick(a, rate), SamplePositionToTick(b, rate) + 1);
  return err;
}
