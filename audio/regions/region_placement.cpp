/*
 * Pastes region records into lists and replaces spans of a track audio record's list. PasteRegions
 * inserts the silent records of a gap and copies of the source records, moves their waiting
 * aliases into the copies, registers their files through the media hooks and normalises the list.
 * ReplaceRegions splits the target list at a and b, optionally mixes the span with the source
 * through CombinePastedRegions, deletes the span and pastes in its place. PlaceTakeRegionsAt wraps
 * ReplaceRegions in the audio-edit bracket when the record is the current track's and then
 * refreshes the overview.
 */
#include "audio/regions/region_placement.h"

#include <algorithm>

#include "audio/engine/region_lookup.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_track_edits.h"
#include "platform/files/aliases.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"

namespace {

// A record flagged kRegionFlagOwnsFile gets the take flags (66 when mode is positive, else 2); any
// other record gets 64 when mode is positive, else 0.
int16_t RegistrationFlags(const uint8_t* region, int16_t mode) {
  if (RegionFlags(region) & kRegionFlagOwnsFile) return mode > 0 ? kRegisterPastedTakeFile : kRegisterTakeFile;
  return mode > 0 ? kRegisterPastedFile : 0;
}

// Registers the file of a pasted record waiting with an alias; the alias is freed.
OSErr RegisterRegionFile(uint8_t* region, int16_t mode) {
  // The alias is kept in the record as a big-endian handle id. If resolving or registering fails,
  // the function returns before freeing it, so the alias stays in the record and
  // RegisterPastedFiles marks that record missing.
  AliasHandle alias(ReadU32BE(region + kRegionAliasAt));
  FSSpec file{};
  Boolean changed = false;
  OSErr err = ResolveAlias(nullptr, alias, &file, &changed);
  uint16_t index = 0;
  if (err == noErr) err = RegisterPastedRegionFile(&file, &index, RegistrationFlags(region, mode));
  if (err != noErr) return err;
  // The index is written and the alias freed and zeroed only after registration succeeds, so a
  // nonzero alias slot means the record is still waiting.
  WriteU16BE(region + kRegionFileIndexAt, index);
  DisposeHandle(alias);
  WriteU32BE(region + kRegionAliasAt, 0);
  return noErr;
}

// Registers the files of records [first, end); after a failure the records still waiting are
// marked missing, so that they play silence instead of a file they do not name.
OSErr RegisterPastedFiles(Handle list, int32_t first, int32_t end, int16_t mode) {
  OSErr result = noErr;
  for (int32_t i = first; i < end; ++i) {
    uint8_t* region = RegionRecord(list, i);
    // Records without an alias are skipped, and silent records are skipped too, since they name no
    // file.
    if (!ReadU32BE(region + kRegionAliasAt) || IsSilentRegion(region)) continue;
    // Once result holds an error, no later record is attempted; those records keep their aliases
    // and get the missing flag below.
    if (result == noErr) result = RegisterRegionFile(region, mode);
    // The record is fetched again after the registration call instead of reusing the pointer taken
    // before a call that allocates and frees memory.
    region = RegionRecord(list, i);
    if (ReadU32BE(region + kRegionAliasAt))
      WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) | kRegionFlagMissing));
  }
  return result;
}

// The silent records of a gap, at index (a zeroed record made silent for each piece).
void FillGap(Handle list, int32_t index, int32_t n, int64_t frames, int32_t bytesPerFrame) {
  // Every piece but the last is kMaxSilentRegion long and the last takes the rest. For example,
  // frames = 2 × kMaxSilentRegion + 10 gives n = 3 and pieces of kMaxSilentRegion,
  // kMaxSilentRegion and 10.
  for (int32_t k = 0; k < n; ++k) {
    uint8_t* region = RegionRecord(list, index + k);
    region[kRegionBytesPerFrameAt] = uint8_t(bytesPerFrame);
    WriteI32BE(region + kRegionStepAt, 1);
    WriteU16BE(region + kRegionFlagsAt, kRegionFlagSilent);
    InitRegionLength(region, bytesPerFrame, k + 1 < n ? kMaxSilentRegion : frames - kMaxSilentRegion * (n - 1), false);
  }
}

// Copies the target's records [atA, atB) into a temporary handle and asks media to mix them with
// the source's [first, end). On success, source, first and end are pointed at all records of the
// combined list, which the caller then owns. On failure the outputs are left unchanged.
OSErr MergeIntoSource(Handle trackAudio, Handle list, int32_t atA, int32_t atB, Handle* source, int32_t* first,
                      int32_t* end) {
  Handle replaced = NewHandle(Size(atB - atA) * kRegionSize);
  if (!replaced) return MemError();
  BlockMoveData(RegionRecord(list, atA), HandleData(replaced), GetHandleSize(replaced));
  Handle combined;
  OSErr err = CombinePastedRegions(trackAudio, replaced, *source, *first, *end, &combined);
  DisposeHandle(replaced);
  if (err != noErr) return err;
  *source = combined;
  *first = 0;
  *end = CountAudioRegions(combined);
  return noErr;
}

}  // namespace

// A negative index from the lookup, as for a position at or past the list's end, becomes the
// record count, so an insertion there appends.
int32_t RegionIndexStartingAt(Handle list, int64_t position) {
  int64_t start = 0, end = 0;
  int32_t index = FindRegionAtPosition(position, &start, &end, list);
  return index < 0 ? CountAudioRegions(list) : index;
}

// The list is held in the record as a 32-bit handle id. A null record gives a null handle.
Handle TrackAudioRegionList(Handle trackAudio) {
  return trackAudio ? Handle(ReadU32BE(HandleData(trackAudio) + kPluginRecordRegions)) : Handle();
}

void SetTrackAudioRegionList(Handle trackAudio, Handle list) {
  WriteU32BE(HandleData(trackAudio) + kPluginRecordRegions, list.id);
}

// The float rate, else the 16.16 rate at +82 (what older documents kept), else 44100.
float TrackAudioRate(Handle trackAudio) {
  // A missing record, or one too short to hold the rate field, gives the default rate.
  if (!trackAudio || GetHandleSize(trackAudio) < kPluginRecordBytes) return kDefaultPluginRate;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(trackAudio));
  float rate = ReadF32BE(p + kPluginRecordRate);
  if (rate > 0.0f) return rate;
  uint32_t fixed = ReadU32BE(p + 82);
  return fixed != 0 ? float(double(fixed) / 65536.0) : kDefaultPluginRate;
}

// end is clamped to the source's record count, and count and gap are kept from going negative.
// gapRecords is the ceiling of gap / kMaxSilentRegion: 0 for no gap, 1 for a gap of 1 to
// kMaxSilentRegion frames. All records are inserted in a single call.
OSErr PasteRegions(Handle source, int32_t first, int32_t end, Handle dest, int32_t index, int64_t gapStart,
                   int64_t gapEnd, int16_t mode) {
  end = std::min(end, CountAudioRegions(source));
  int32_t count = std::max(end - first, 0);
  int64_t gap = std::max<int64_t>(gapEnd - gapStart, 0);
  int32_t gapRecords = gap == 0 ? 0 : int32_t(1 + (gap - 1) / kMaxSilentRegion);
  OSErr err = InsertRegionRecords(dest, index, gapRecords + count);
  if (err != noErr) return err;
  // The gap records take their frame size from the first source record, or 0 when nothing is
  // pasted.
  int32_t bytesPerFrame = count > 0 ? RegionRecord(source, first)[kRegionBytesPerFrameAt] : 0;
  FillGap(dest, index, gapRecords, gap, bytesPerFrame);
  if (count > 0) BlockMoveData(RegionRecord(source, first), RegionRecord(dest, index + gapRecords), Size(count) * kRegionSize);
  // The records moved: their waiting aliases go with them.
  for (int32_t i = first; i < end; ++i) WriteU32BE(RegionRecord(source, i) + kRegionAliasAt, 0);
  // Only the copied records are registered; the gap records ahead of them are silent.
  err = RegisterPastedFiles(dest, index + gapRecords, index + gapRecords + count, mode);
  // The list is normalised even after a registration failure, and that failure is what is
  // returned.
  NormalizeRegionList(dest, false);
  return err;
}

// A record without a list gets a new empty one. The source is pasted at index 0 behind a silent
// gap from 0 to a, and b plays no part in this case.
OSErr ReplaceRegions(Handle trackAudio, int64_t a, int64_t b, Handle source, int32_t first, int32_t end,
                     bool merge) {
  Handle list = TrackAudioRegionList(trackAudio);
  if (!list) {
    if (!(list = NewHandleClear(0))) return MemError();
    SetTrackAudioRegionList(trackAudio, list);
    return PasteRegions(source, first, end, list, 0, 0, a, 0);
  }
  // The split leaves record borders at a and b, so atA..atB is exactly the replaced span.
  OSErr err = SplitRegionAt(list, a, b);
  if (err != noErr) return err;
  int32_t atA = RegionIndexStartingAt(list, a), atB = RegionIndexStartingAt(list, b);
  Handle pasted = source;
  // Mixing happens only when both the track span and the source hold audible audio; otherwise the
  // span is replaced outright.
  if (merge && HasAudibleRegionInRange(list, atA, atB) && HasAudibleRegionInRange(source, first, end)) {
    // Audio that cannot be mixed is refused, never replaced: the track keeps what it holds.
    err = MergeIntoSource(trackAudio, list, atA, atB, &pasted, &first, &end);
    // On a failed mix nothing is deleted. Normalising merges the split borders back, and the media
    // hooks' not-installed code is turned into kMixPasteUnavailable.
    if (err != noErr) {
      NormalizeRegionList(list, false);
      return err == kRegionMediaNotInstalled ? kMixPasteUnavailable : err;
    }
  }
  DeleteRegionRecords(list, atA, atB);
  err = PasteRegions(pasted, first, end, list, atA, 0, 0, 0);
  // The combined list from a merge belongs to this function and is freed; the caller's source is
  // left to the caller.
  if (pasted != source) DisposeHandle(pasted);
  return err;
}

// b is raised to a so the span is never reversed. The bracket is opened only when the record is
// the current track's audio, so that the live channel is resumed with the edit.
OSErr PlaceTakeRegionsAt(Handle trackAudio, Handle take, uint32_t startTick, int64_t a, int64_t b) {
  b = std::max(b, a);
  bool current = trackAudio == CurrentTrackAudio();
  if (current) OpenCurrentAudioEdit();
  OSErr err = ReplaceRegions(trackAudio, a, b, take, 0, CountAudioRegions(take), false);
  if (current) CloseCurrentAudioEdit();
  // The +1 reaches past the tick that holds b, and the end is kept at or after startTick. The
  // overview is refreshed even when the placement failed.
  uint32_t endTick = std::max(SamplePositionToTick(b, TrackAudioRate(trackAudio)) + 1, startTick);
  RefreshRegionOverview(startTick, endTick);
  return err;
}
