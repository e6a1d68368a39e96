/*
 * Turns a recorded take's file into region records and places them on a track audio record.
 * MakeRegionFromTake reads the file header into a TakeFormat, gives the record the take's format
 * when it holds no audible regions, and refuses a different format. It then builds a temporary
 * list (optional lead silence, the file's region carrying an alias, optional tail silence) and
 * passes it to PlaceTakeRegionsAt, which pastes copies and registers the file. The temporary list
 * is freed afterwards.
 */
#include "audio/regions/region_takes.h"

#include <algorithm>
#include <cstring>

#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "platform/files/aliases.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"

namespace {

// Bytes per frame rounds the sample bits up to whole bytes and multiplies by the channel count,
// taken as at least 1. For example, 24-bit stereo gives 3 × 2 = 6 and 12-bit mono gives 2.
struct TakeFormat {
  uint8_t description[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t dataOffset = 0;
  float rate = 0.0f;
  int16_t Channels() const { return int16_t(ReadU16BE(description + kSoundDescChannels)); }
  int16_t Bits() const { return int16_t(ReadU16BE(description + kSoundDescBits)); }
  OSType Format() const { return ReadU32BE(description + kSoundDescFormat); }
  int32_t BytesPerFrame() const { return ((Bits() + 7) / 8) * std::max<int16_t>(Channels(), 1); }
};

// The fork is closed whether or not the header could be read, and the header's error is returned.
OSErr ReadTakeFormat(const FSSpec* file, TakeFormat* take) {
  FSIORefNum fork = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &fork);
  if (err != noErr) return err;
  err = ReadAudioFileHeader(int16_t(fork), take->description, &take->frames, &take->dataOffset, &take->rate);
  FSCloseFork(fork);
  return err;
}

// The rate is stored twice, as a float and as a fixed value from RateToFixed.
void AdoptTakeFormat(uint8_t* record, const TakeFormat& take) {
  WriteF32BE(record + kPluginRecordRate, take.rate);
  WriteU32BE(record + kPluginRecordEncoding, take.Format());
  WriteU16BE(record + kPluginRecordChannels, uint16_t(take.Channels()));
  WriteU16BE(record + kPluginRecordBits, uint16_t(take.Bits()));
  WriteU32BE(record + kPluginRecordFixedRate, RateToFixed(take.rate));
}

// Only rate, channels and bits are compared; the encoding is not.
bool SameFormat(const uint8_t* record, const TakeFormat& take) {
  return ReadF32BE(record + kPluginRecordRate) == take.rate &&
         int16_t(ReadU16BE(record + kPluginRecordChannels)) == take.Channels() &&
         int16_t(ReadU16BE(record + kPluginRecordBits)) == take.Bits();
}

// Each record plays one frame per step from the given byte offset. Silent records pass offset 0.
void InitTakeRegion(uint8_t* region, const TakeFormat& take, uint32_t offset) {
  region[kRegionSampleSizeAt] = uint8_t(take.Bits());
  region[kRegionBytesPerFrameAt] = uint8_t(take.BytesPerFrame());
  WriteF32BE(region + kRegionRateAt, take.rate);
  WriteU16BE(region + kRegionChannelsAt, uint16_t(take.Channels()));
  WriteI32BE(region + kRegionStepAt, 1);
  WriteU32BE(region + kRegionFileOffsetAt, offset);
}

// The take's records: silence of the lead (when any), then the file's frames behind the skip.
OSErr BuildTakeList(const FSSpec* file, const TakeFormat& take, const TakePlacement& p, Handle* list) {
  // The skip is clamped to the file's frames, so the remaining frame count is never negative. A
  // skip past the end leaves a zero-length file region.
  int64_t skip = std::clamp<int64_t>(p.skipFrames, 0, int64_t(take.frames));
  int64_t frames = int64_t(take.frames) - skip;
  // The lead takes at most one record, so its silence is capped at kMaxSilentRegion frames.
  int32_t lead = p.leadSilence > 0 ? 1 : 0;
  *list = NewHandleClear(Size(kRegionSize) * (lead + 1));
  if (!*list) return MemError();
  if (lead) {
    uint8_t* silence = RegionRecord(*list, 0);
    InitTakeRegion(silence, take, 0);
    WriteU16BE(silence + kRegionFlagsAt, kRegionFlagSilent);
    InitRegionLength(silence, take.BytesPerFrame(), std::min(p.leadSilence, kMaxSilentRegion), false);
  }
  uint8_t* region = RegionRecord(*list, lead);
  // The file offset is the data offset plus the skipped frames' bytes. For example, data offset
  // 4096, skip 100 and 4 bytes per frame give 4496.
  InitTakeRegion(region, take, uint32_t(take.dataOffset + uint64_t(skip) * uint64_t(take.BytesPerFrame())));
  WriteU16BE(region + kRegionFlagsAt, kRegionFlagOwnsFile);
  InitRegionLength(region, take.BytesPerFrame(), frames, true);
  // The name is a length-prefixed string: a length byte capped at kRegionNameMax, then that many
  // characters from the file name.
  uint8_t nameLength = std::min<uint8_t>(file->name[0], kRegionNameMax);
  region[kRegionNameAt] = nameLength;
  std::memcpy(region + kRegionNameAt + 1, file->name + 1, nameLength);
  AliasHandle alias;
  // The alias waits in the file region until PasteRegions registers the file. On an alias error
  // the list is still returned and is freed by the caller.
  OSErr err = NewAliasMinimal(file, &alias);
  if (err == noErr) WriteU32BE(RegionRecord(*list, lead) + kRegionAliasAt, alias.id);
  return err;
}

// Silence of frames after the take's records, so that the take fills the span it replaces.
OSErr AppendTailSilence(Handle list, const TakeFormat& take, int64_t frames) {
  // A take that already reaches the span's end gets no tail, and it is not shortened.
  if (frames <= 0) return noErr;
  Size size = GetHandleSize(list);
  SetHandleSize(list, size + Size(kRegionSize));
  if (OSErr err = MemError(); err != noErr) return err;
  // The new record's index is the old size divided by the record size, so it lands just after the
  // take's records. Like the lead, it is capped at kMaxSilentRegion.
  uint8_t* silence = RegionRecord(list, int32_t(size / Size(kRegionSize)));
  std::memset(silence, 0, kRegionSize);
  InitTakeRegion(silence, take, 0);
  WriteU16BE(silence + kRegionFlagsAt, kRegionFlagSilent);
  InitRegionLength(silence, take.BytesPerFrame(), std::min(frames, kMaxSilentRegion), false);
  return noErr;
}

}  // namespace

OSErr MakeRegionFromTake(Handle trackAudio, const FSSpec* file, const TakePlacement& placement) {
  // A missing record, or one shorter than a track audio record, is refused with paramErr.
  if (!trackAudio || GetHandleSize(trackAudio) < kPluginRecordBytes) return paramErr;
  TakeFormat take;
  OSErr err = ReadTakeFormat(file, &take);
  if (err != noErr) return err;
  uint8_t* record = reinterpret_cast<uint8_t*>(HandleData(trackAudio));
  // The format is adopted before the comparison, so a track without audible audio always accepts
  // the take.
  if (!HasAudibleRegions(TrackAudioRegionList(trackAudio))) AdoptTakeFormat(record, take);
  if (!SameFormat(record, take)) return kTakeFormatDiffers;
  Handle list;
  err = BuildTakeList(file, take, placement, &list);
  if (err == noErr) {
    // The take replaces exactly its own frames, or in replace mode its span to the end tick:
    // the audio after it keeps its sample position.
    int64_t start = TickToSamplePosition(int32_t(placement.startTick), take.rate);
    // The placed span is the take list's full length from the start tick, counting the lead and
    // file frames.
    int64_t end = start + RegionListEnd(list);
    if (placement.replaceEndTick > placement.startTick) {
      int64_t spanEnd = TickToSamplePosition(int32_t(placement.replaceEndTick), take.rate);
      err = AppendTailSilence(list, take, spanEnd - end);
      end = start + RegionListEnd(list);
    }
    if (err == noErr) err = PlaceTakeRegionsAt(trackAudio, list, placement.startTick, start, end);
  }
  // The placed copies own the alias (registered and freed, or kept by a record left missing).
  if (list) DisposeHandle(list);
  return err;
}
