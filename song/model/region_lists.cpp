/*
 * Reads a track audio record's sample rate and region list, and turns the total length of the
 * regions into a song tick. Every reader first checks that the record handle exists and is at
 * least kPluginRecordBytes long. A null or short record reads as having no rate and no regions.
 * GetRegionListEnd combines the rate and the frame count through the song's tick and
 * sample-position conversions.
 */
#include "song/model/region_lists.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/plugin_records.h"
#include "song/model/audio_region.h"

namespace {

constexpr int32_t kRecordFixedRateAt = 82;  // the rate as 16.16, what older documents kept

const uint8_t* RecordBytes(Handle record) {
  if (!record || GetHandleSize(record) < kPluginRecordBytes) return nullptr;
  return reinterpret_cast<const uint8_t*>(HandleData(record));
}

Handle RecordRegions(Handle record) {
  const uint8_t* p = RecordBytes(record);
  return p ? Handle(ReadU32BE(p + kPluginRecordRegions)) : Handle();
}

// The frames of every record of the list, held at the open end.
int64_t ListFrames(Handle regions) {
  int64_t frames = 0;
  for (int32_t i = 0, n = CountAudioRegions(regions); i < n; ++i)
    frames = std::min(kOpenRegionEnd - 1, frames + RegionLength(RegionRecord(regions, i)));
  return frames;
}

}  // namespace

float GetRegionListRate(Handle record) {
  const uint8_t* p = RecordBytes(record);
  if (!p) return 0.0f;
  float rate = ReadF32BE(p + kPluginRecordRate);
  // A zero, negative or NaN float rate falls back to the 16.16 field. For example, a stored
  // 2890137600 gives 44100.0.
  if (rate > 0) return rate;
  uint32_t fixed = ReadU32BE(p + kRecordFixedRateAt);
  return fixed ? float(fixed / 65536.0) : 0.0f;
}

int64_t GetRegionListFrames(Handle record) { return ListFrames(RecordRegions(record)); }

bool RegionListHasRegions(Handle record) { return CountAudioRegions(RecordRegions(record)) > 0; }

uint32_t GetRegionListEnd(Handle record) {
  Handle regions = RecordRegions(record);
  float rate = GetRegionListRate(record);
  int64_t frames = ListFrames(regions);
  // Written as !(rate > 0) so that a NaN rate is rejected as well.
  if (frames <= 0 || !(rate > 0)) return 0;
  // The first tick whose position lies at or after the end of the audio.
  int64_t tick = std::min<int64_t>(SamplePositionToTick(frames, rate), INT32_MAX);
  while (tick < INT32_MAX && TickToSamplePosition(int32_t(tick), rate) < frames) ++tick;
  while (tick > 1 && TickToSamplePosition(int32_t(tick - 1), rate) >= frames) --tick;
  // The estimate is raised until its sample position reaches the frames, then lowered while the
  // tick before it also reaches them. Rounding in either conversion therefore cannot leave the
  // result one tick off. The downward step never goes below 1.
  return uint32_t(tick);
}
