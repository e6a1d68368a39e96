#include "media/import/track_audio_format.h"

#include <algorithm>

#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "media/import/media_attach.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"

namespace {

bool IsUsableFormat(const TrackAudioFormat& f) {
  return f.rate >= kTrackAudioLowestRate && f.rate <= kTrackAudioHighestRate && f.bits >= kTrackAudioFewestBits &&
         f.bits <= kTrackAudioMostBits && f.channels >= 1 && f.channels <= kTrackAudioMostChannels;
}

// A region filled again from the record: its frames are its bytes over the new frame size.
void RefillRegion(const uint8_t* record, uint8_t* region, const TrackAudioFormat& f) {
  uint32_t frameBytes = uint32_t((f.bits + 7) / 8) * uint32_t(f.channels);
  uint64_t frames = ReadU32BE(region + kRegionByteLengthAt) / std::max<uint32_t>(frameBytes, 1);
  InitAudioRegion(record, region, frames, ReadU16BE(region + kRegionFileIndexAt), RegionFlags(region));
}

}  // namespace

TrackAudioFormat GetTrackAudioFormat(Handle record) {
  TrackAudioView v = ViewTrackAudio(record);
  TrackAudioFormat f;
  if (!v) return f;
  f.rate = v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate;
  f.bits = v.BitsPerSample() > 0 ? v.BitsPerSample() : 16;
  f.channels = std::max<int16_t>(v.Channels(), 1);
  return f;
}

OSErr ApplyTrackAudioFormat(Handle record, const TrackAudioFormat& format) {
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || !IsUsableFormat(format)) return paramErr;
  // The engine keeps away from the regions while they are rewritten and, when the track plays,
  // takes the new format as the bracket closes.
  OpenCurrentAudioEdit();
  v.SetSampleRate(format.rate);
  v.SetBitsPerSample(format.bits);
  v.SetChannels(format.channels);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(record));
  WriteU32BE(bytes + kTrackAudioFixedRateAt, RateToFixed(format.rate));
  Handle list = v.Regions();
  for (int32_t i = 0, n = list ? CountAudioRegions(list) : 0; i < n; ++i) {
    uint8_t* region = RegionRecord(list, i);
    if (IsSilentRegion(region)) {  // no bytes to count: its length stays
      WriteF32BE(region + kRegionRateAt, format.rate);
      region[kRegionSampleSizeAt] = uint8_t(format.bits);
      continue;
    }
    RefillRegion(bytes, region, format);
  }
  CloseCurrentAudioEdit();
  return noErr;
}
