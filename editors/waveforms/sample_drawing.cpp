/*
 * Draws a track's audio sample by sample at the closest zoom levels, and finds where one sample's
 * mark lands on screen. ReadFormat takes the sample class, width, channel count and frame stride
 * from the track record and its first region; both public functions stop when it fails.
 * DrawTrackSamples reads the visible frames in buffer-sized batches and hands each batch, channel
 * by channel, to DrawSampleLine or DrawSampleColumns. One ChannelPen per channel keeps the last
 * point, so a line carries on across batches.
 */
#include "editors/waveforms/sample_drawing.h"

#include <algorithm>
#include <vector>

#include "audio/streams/stream_media_hooks.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/waveforms/waveform_lanes.h"
#include "media/overview/region_frame_reads.h"
#include "media/overview/sample_decoding.h"
#include "media/track_audio/track_audio.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "toolkit/drawing/scratch_rect.h"
#include "song/model/audio_region.h"

namespace {

// Read buffer size; DrawTrackSamples divides it by the frame size to get the frames per read.
constexpr int32_t kSampleBufferBytes = 65536;
constexpr int16_t kSampleViewMargin = 15;

// Filled by ReadFormat; with no regions frameBytes stays 0 and ReadFormat reports failure.
struct SampleFormat {
  int16_t cls = 0;
  int32_t bytes = 2;
  // Bytes from one frame to the next, taken from the first region; may exceed channels * bytes.
  int32_t frameBytes = 0;
  int32_t channels = 1;
};

// The drawing state of one channel across the reads.
struct ChannelPen {
  WaveLane lane;
  // False until the first sample is drawn, so the first point is a dot and not a line from the
  // pen's last place.
  bool started = false;
  int16_t x = 0, y = 0;
};

// Integer samples are raised by half the full scale before scaling: for 16 bits full is 65536, so
// -32768 maps to the lane top and 0 to its middle.
int16_t SampleY(const SampleFormat& f, const WaveLane& lane, const uint8_t* p) {
  if (f.cls == kFormatClassFloat) return SampleFloatToY(lane, ReadF32BE(p));
  int64_t full = int64_t(1) << (f.bytes * 8);
  return SampleValueToY(lane, int64_t(DecodeIntSample(p, f.cls, f.bytes)) + full / 2, full);
}

// A 3-pixel cross centred on (x, y), with the pen left at the centre.
void MarkSample(int16_t x, int16_t y) {
  MoveTo(int16_t(x - 1), y);
  LineTo(int16_t(x + 1), y);
  MoveTo(x, int16_t(y - 1));
  LineTo(x, int16_t(y + 1));
  MoveTo(x, y);
}

// A line through the samples: 4 pixels each at level -1 (with a mark), 1 at level 0.
void DrawSampleLine(const SampleFormat& f, ChannelPen* pen, const uint8_t* frames, int32_t n, int64_t first,
                    int16_t level, int32_t channel) {
  int32_t step = level < 0 ? 4 : 1;
  for (int32_t i = 0; i < n; ++i) {
    // Batch-relative i plus first keeps x continuous: at level -1, left 10, first 256, i 3 gives
    // 10 + 259 * 4 = 1046.
    int16_t x = ClampToQDRange(int64_t(pen->lane.left) + (first + i) * step);
    int16_t y = SampleY(f, pen->lane, frames + int64_t(i) * f.frameBytes + channel * f.bytes);
    if (pen->started) {
      MoveTo(pen->x, pen->y);
      LineTo(x, y);
    } else {
      MoveTo(x, y);
      LineTo(x, y);
    }
    if (level < 0) MarkSample(x, y);
    pen->started = true;
    pen->x = x, pen->y = y;
  }
}

// One vertical line per column of 2^level samples (a read holds whole columns).
void DrawSampleColumns(const SampleFormat& f, const ChannelPen& pen, const uint8_t* frames, int32_t n, int64_t first,
                       int16_t level, int32_t channel) {
  // Samples per column, 8 at level 3; a full read of a multiple of 16 frames holds whole columns
  // at every level up to 4.
  int32_t per = 1 << level;
  for (int32_t i = 0; i < n; i += per) {
    int16_t lo = INT16_MAX, hi = INT16_MIN;
    for (int32_t k = i; k < std::min(n, i + per); ++k) {
      int16_t y = SampleY(f, pen.lane, frames + int64_t(k) * f.frameBytes + channel * f.bytes);
      lo = std::min(lo, y), hi = std::max(hi, y);
    }
    // At level 2, first 400 and i 8 give x = left + (408 >> 2) = left + 102.
    int16_t x = ClampToQDRange(pen.lane.left + ((first + i) >> level));
    MoveTo(x, lo);
    LineTo(x, hi);
  }
}

// bytes rounds bits up (24 gives 3, 12 gives 2). cls is set before any test, so the caller can
// read it after a failure. A missing region fails the stride test.
bool ReadFormat(Handle record, SampleFormat* f) {
  TrackAudioView v = ViewTrackAudio(record);
  f->cls = ClassifySampleFormat(v.Encoding(), v.BitsPerSample());
  f->bytes = (v.BitsPerSample() + 7) / 8;
  f->channels = std::max<int16_t>(v.Channels(), 1);
  Handle regions = v.Regions();
  if (CountAudioRegions(regions) > 0) f->frameBytes = RegionRecord(regions, 0)[kRegionBytesPerFrameAt];
  return f->cls != kFormatClassForeign && f->bytes > 0 && f->bytes <= 4 && f->frameBytes >= f->channels * f->bytes;
}

void DrawZeroLines(const std::vector<ChannelPen>& pens, int16_t right) {
  RGBForeColor(&kZeroLineColor);
  for (const ChannelPen& pen : pens) {
    int16_t y = SampleFloatToY(pen.lane, 0.0f);
    MoveTo(pen.lane.left, y);
    LineTo(right, y);
  }
}

}  // namespace

// Reads the single frame at position and maps it as level -1 drawing does. Any failure returns
// false and leaves mark and value untouched.
bool GetSampleMark(Handle record, const Rect& r, int64_t position, int32_t channel, Point* mark, double* value) {
  SampleFormat f;
  if (position < 0 || !ReadFormat(record, &f) || channel < 0 || channel >= f.channels) return false;
  std::vector<uint8_t> frame(size_t(f.frameBytes));
  int32_t got = 0;
  Handle regions = ViewTrackAudio(record).Regions();
  if (ReadOverviewListFrames(regions, position, 1, f.frameBytes, frame.data(), &got) != noErr || got != 1) return false;
  const uint8_t* p = frame.data() + channel * f.bytes;
  WaveLane lane = ChannelLane(r, channel, f.channels);
  // r.left 20, origin 1000, position 1005 gives h = 20 + 5 * 4 = 40.
  mark->h = ClampToQDRange(int64_t(r.left) + (position - int64_t(gTimelineLeftSample)) * 4);
  mark->v = SampleY(f, lane, p);
  *value = f.cls == kFormatClassFloat ? double(ReadF32BE(p)) : double(DecodeIntSample(p, f.cls, f.bytes));
  return true;
}

OSErr DrawTrackSamples(Handle record, int16_t level, const RGBColor& colour) {
  SampleFormat f;
  if (!ReadFormat(record, &f)) {
    // Only the foreign class marks the record unshowable; other format failures draw nothing and
    // still return 0.
    if (f.cls == kFormatClassForeign) ViewTrackAudio(record).SetOverviewState(kOverviewUnshowable);
    return noErr;
  }
  level = std::clamp<int16_t>(level, -1, 4);
  Rect r = gScratchRect;
  int32_t width = std::max(GetMainWindowRight() - r.left - kSampleViewMargin, 0);
  // Frames to fill the width: at level -1 a width of 400 needs 101 (4 pixels each, plus one to
  // reach the edge); at level 3 it needs 3200.
  int64_t visible = level < 0 ? width / 4 + 1 : int64_t(width) << level;
  std::vector<ChannelPen> pens(size_t(f.channels));
  for (int32_t c = 0; c < f.channels; ++c) pens[size_t(c)].lane = ChannelLane(r, c, f.channels);
  DrawZeroLines(pens, int16_t(r.left + width));
  RGBForeColor(&colour);
  std::vector<uint8_t> buffer(kSampleBufferBytes);
  // Rounded down to a multiple of 16 for whole columns, at least 1: 8-byte frames give 8192.
  int32_t perRead = std::max((kSampleBufferBytes / f.frameBytes) & ~15, 1);
  Handle regions = ViewTrackAudio(record).Regions();
  // done is also each batch's first sample index, which DrawSample* use for x.
  for (int64_t done = 0; done < visible;) {
    int32_t got = 0;
    int32_t want = int32_t(std::min<int64_t>(perRead, visible - done));
    OSErr err = ReadOverviewListFrames(regions, int64_t(gTimelineLeftSample) + done, want, f.frameBytes, buffer.data(), &got);
    if (err != noErr) return err;
    for (int32_t c = 0; c < f.channels; ++c) {
      if (level <= 0) DrawSampleLine(f, &pens[size_t(c)], buffer.data(), got, done, level, c);
      else DrawSampleColumns(f, pens[size_t(c)], buffer.data(), got, done, level, c);
    }
    // A short read means the audio ended; done is not advanced, so stopping avoids reading the
    // same place again.
    if (got < want) break;
    done += got;
  }
  return noErr;
}
