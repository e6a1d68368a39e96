/*
 * Finds quiet stretches in the selection and turns them into silent regions. A processing pass
 * feeds each sample to FindSilenceSample. That function pairs the two channels of a frame and
 * hands one level per frame to ScanSilenceFrame, which records each stretch running from a zero
 * crossing to the last crossing before loud audio. After the pass each recorded stretch is split
 * out of the region list and silenced. Decibel text conversion and threshold measurement live here
 * too.
 */
#include "media/processing/strip_silence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/engine/region_lookup.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "base/error_report.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/audio_track_commands.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/events/time_selection.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/undo/undo_ring.h"

float gSilenceThreshold = 0.0f;
// A stretch must be longer than this many frames to be recorded.
int32_t gSilenceMinLength = 6144;
int32_t gSilenceBits = 16;

namespace {

// Two big-endian 64-bit positions per record: start, then end.
constexpr int16_t kStretchBytes = 16;

SilenceScan* Scan(ProcessOperation* op) { return static_cast<SilenceScan*>(op); }

OSErr AppendStretch(Handle stretches, int64_t start, int64_t end) {
  Size at = GetHandleSize(stretches);
  // The handle grows by one record; MemError reports a resize that failed.
  SetHandleSize(stretches, at + kStretchBytes);
  if (OSErr err = MemError()) return err;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(stretches)) + at;
  WriteU64BE(p, uint64_t(start));
  WriteU64BE(p + 8, uint64_t(end));
  return noErr;
}

// Every region from the stretch's start to its end becomes silent (its bytes no longer count).
void SilenceStretch(Handle list, int64_t start, int64_t end) {
  int64_t a = 0, b = 0;
  // Starting from the region at start, each region is flagged silent and its byte length set to 0,
  // until one ends at or after end or the list runs out.
  int32_t index = FindRegionAtPosition(start, &a, &b, list);
  int32_t count = CountAudioRegions(list);
  while (index >= 0 && index < count) {
    uint8_t* region = RegionRecord(list, index);
    WriteU16BE(region + kRegionFlagsAt, uint16_t(RegionFlags(region) | kRegionFlagSilent));
    WriteU32BE(region + kRegionByteLengthAt, 0);
    // b is the end of the region just silenced; e.g. with end 9000, a region ending at 9000 stops
    // the loop.
    if (b >= end || ++index >= count) break;
    a = b;
    b = a + RegionLength(RegionRecord(list, index));
  }
}

void RaiseSilenceThreshold(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  // The threshold only rises: it ends as the largest offset-removed magnitude over all measured
  // tracks.
  gSilenceThreshold = std::max(gSilenceThreshold, std::fabs(ctx->currentSample - ctx->sampleOffset));
}

int32_t MeasureTrackThreshold(void*) {
  if (!IsCurrentTrackAudioReady()) return 0;
  AudioProcessContext ctx;
  ProcessOperation op;
  op.context = &ctx;
  if (InitProcessContextForSelection(&ctx, true, true, 0) == noErr) {
    // The last measured track's bits are what remain in gSilenceBits.
    gSilenceBits = ctx.bitsPerSample;
    RunProcessBlocks(RaiseSilenceThreshold, nullptr, &op, true);
  }
  // Opening the context can split the list at the selection's edges, so the list is normalized
  // whether or not the context opened.
  NormalizeCurrentRegionList();
  return 0;
}

int32_t StripSelectedTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  return KeepFirstStatus(arg, StripSilenceTrack());
}

int32_t StripEdit(void*) {
  SetCurrentUndoKind(kUndoStripSilence);
  OSErr status = noErr;
  ReportError(ForEachSelectedAudioTrack(StripSelectedTrack, &status, &status));
  return 0;
}

}  // namespace

void FormatFloatPString(double value, uint8_t* out, int32_t maxLength) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%f", value);
  // The count is held to 0..min(maxLength, 255), so longer text is cut; e.g. 3.5 prints as
  // 3.500000 (8 characters), and maxLength 5 keeps 3.500.
  n = std::clamp(n, 0, std::min<int>(maxLength, 255));
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, size_t(n));
}

void FormatDecibelPString(double amplitude, uint8_t* out, int32_t maxLength) {
  if (amplitude <= 0.0) {
    // The minus-infinity text is also cut to maxLength.
    int32_t n = std::min(maxLength, 3);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, "-oo", size_t(n));
    return;
  }
  FormatFloatPString(20.0 * std::log10(amplitude), out, maxLength);
}

double ReadDecibelText(const char* text) {
  while (*text == ' ') ++text;
  // Text starting with o or -o gives the marker 2.0, which DecibelToAmplitude maps to 0.
  if (text[0] == 'o' || (text[0] == '-' && text[1] == 'o')) return 2.0;
  return std::strtod(text, nullptr);
}

double DecibelToAmplitude(double decibels) {
  if (decibels == 2.0) return 0.0;
  // E.g. -6 dB gives about 0.501; results above 1 are held to 1.
  return std::clamp(std::pow(10.0, decibels / 20.0), -1.0, 1.0);
}

namespace {

// One frame of the scan: loud when any channel is, a zero crossing when any channel is zero or
// changed its sign.
void ScanSilenceFrame(SilenceScan* scan, AudioProcessContext* ctx, int32_t position, float level, bool crossed) {
  // A crossing moves the last-crossing marker to this frame before the loudness test.
  if (crossed) scan->lastZeroCrossing = position;
  if (level > gSilenceThreshold) {
    // A loud frame closes an open stretch at the last crossing; e.g. start 1000 and last crossing
    // 8000 give 7000 frames, above the default 6144, so the stretch is recorded.
    if (scan->stretchStart >= 0 && scan->lastZeroCrossing - scan->stretchStart > gSilenceMinLength)
      ctx->status = AppendStretch(scan->stretches, scan->stretchStart, scan->lastZeroCrossing);
    // Both markers reset after a loud frame, so a new stretch needs a new crossing.
    scan->stretchStart = -1;
    scan->lastZeroCrossing = -1;
  } else if (scan->stretchStart < 0) {
    // A quiet frame with no stretch open starts one at the last crossing; that is -1 when no
    // crossing has come since loud audio, so nothing opens until one does.
    scan->stretchStart = scan->lastZeroCrossing;
  }
}

}  // namespace

void FindSilenceSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  SilenceScan* scan = Scan(op);
  if (ctx->status != noErr) return;
  // The channel is held to 0..1, the range of previousSample used here.
  int32_t c = std::clamp(ctx->currentChannel, 0, 1);
  float v = ctx->currentSample - ctx->sampleOffset;
  // A crossing is a zero sample, or a sign change from this channel's previous sample.
  bool crossed = v == 0.0f || (v < 0.0f) != (ctx->previousSample[c] < 0.0f);
  ctx->previousSample[c] = v;
  // The channels of a block come one after another: the first channel's samples wait for the
  // second's, so that a frame is quiet only when both channels are.
  int64_t f = ctx->frameInBlock;
  if (ctx->channelCount > 1 && c == 0) {
    // E.g. channel 0 at level 0.2 with a crossing stores -1.2; the code below reads the level back
    // as 1.2 - 1.
    if (f >= 0 && f < int64_t(scan->firstChannel.size())) scan->firstChannel[size_t(f)] = crossed ? -std::fabs(v) - 1.0f : std::fabs(v);
    return;
  }
  float level = std::fabs(v);
  if (ctx->channelCount > 1 && f >= 0 && f < int64_t(scan->firstChannel.size())) {
    float first = scan->firstChannel[size_t(f)];
    crossed = crossed || first < 0.0f;
    // The frame's level is the larger of the two channels' levels.
    level = std::max(level, first < 0.0f ? -first - 1.0f : first);
  }
  // The position is on the track (block start plus frame), narrowed to 32 bits.
  ScanSilenceFrame(scan, ctx, int32_t(ctx->blockStart + f), level, crossed);
}

OSErr StripSilenceTrack() {
  AudioProcessContext ctx;
  SilenceScan scan;
  scan.context = &ctx;
  if (OSErr err = InitProcessContextForSelection(&ctx, true, true, 0)) return err;
  scan.stretches = NewHandleClear(0);
  if (!scan.stretches) {  // the track is left alone: the split at the selection's edges goes
    NormalizeCurrentRegionList();
    return noErr;
  }
  // The scan acts as if a crossing lay at the selection's start, so quiet audio at the very start
  // opens a stretch there.
  scan.lastZeroCrossing = int32_t(ctx.operationStart);
  // One entry per frame of a block, with at least one.
  scan.firstChannel.assign(size_t(std::max<int64_t>(ctx.framesPerBlock, 1)), 0.0f);
  OpenProcessProgress(&ctx, kProgressStripSilence, ctx.operationEnd - ctx.operationStart);
  RunProcessBlocks(FindSilenceSample, AdvanceProgressUnlessFailed, &scan, false);
  // A stretch still open runs to the selection's end.
  if (ctx.status == noErr) {
    // Only when a channel's last sample was negative does the crossing move to operationEnd;
    // otherwise an open stretch ends at the last crossing seen.
    bool crossed = ctx.previousSample[0] < 0.0f || (ctx.channelCount > 1 && ctx.previousSample[1] < 0.0f);
    ScanSilenceFrame(&scan, &ctx, int32_t(ctx.operationEnd), gSilenceThreshold + 1.0f, crossed);
  }
  if (ctx.status == noErr) {
    int32_t n = int32_t(GetHandleSize(scan.stretches) / kStretchBytes);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(scan.stretches)) + i * kStretchBytes;
      int64_t start = int64_t(ReadU64BE(p)), end = int64_t(ReadU64BE(p + 8));
      // Each stretch is split out first, so that only its frames are silenced; a failed split ends
      // the loop.
      if (SplitRegionAt(ctx.regionList, start, end) != noErr) break;
      SilenceStretch(ctx.regionList, start, end);
    }
  }
  // The list is normalized, the selection redrawn and the song marked modified whether or not the
  // scan succeeded.
  NormalizeCurrentRegionList();
  RefreshRegionOverview(gTimeSelection.start.tick, gTimeSelection.end.tick);
  SetSongModified();
  DisposeHandle(scan.stretches);
  CloseProcessProgress(&ctx);
  return ctx.status;
}

void MeasureSilenceThreshold() {
  // Reset first, so the result is the maximum over just the selected tracks.
  gSilenceThreshold = 0.0f;
  ForEachSelectedAudioTrack(MeasureTrackThreshold, nullptr, nullptr);
}

void StripSilenceCommand() { RunAudioTrackCommand(StripEdit); }
