#include "media/processing/resample.h"

#include <algorithm>
#include <cmath>

#include "platform/files/forks.h"

namespace {

ResampleOperation* Resample(ProcessOperation* op) { return static_cast<ResampleOperation*>(op); }

// Output frames a source of frames frames gives: the whole quotient (a quotient within a
// millionth of a frame of a whole number counts as that number).
int64_t ResampledLength(int64_t frames, double ratio) {
  double q = double(frames) / ratio;
  double near = std::round(q);
  return int64_t(std::fabs(q - near) < 1e-6 ? near : std::floor(q));
}

// The output block holds every frame one input block can give, and one more of each phase.
void PrepareResample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ResampleOperation* r = Resample(op);
  r->sourceEnd = ctx->operationEnd;
  if (r->ratio < 1.0) ctx->operationEnd = ctx->operationStart + ResampledLength(ctx->operationEnd - ctx->operationStart, r->ratio);
  int64_t frames = int64_t(std::ceil(double(ctx->framesPerBlock) / r->ratio)) + 2;
  r->output.assign(size_t(frames * std::max<int16_t>(ctx->bytesPerFrame, 1)), 0);
  r->phase[0] = r->phase[1] = 0.0;
  r->written = 0;
  for (int32_t c = 0; c < 2; ++c) ctx->previousSample[c] = 0.0f, ctx->outputIndex[c] = 0;
}

void ResampleSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ResampleOperation* r = Resample(op);
  int32_t c = ctx->currentChannel;
  int64_t f = ctx->frameInBlock;
  if (ctx->blockStart + f >= r->sourceEnd) return;  // past the source: nothing to interpolate
  float s = ctx->currentSample, p = ctx->previousSample[c];
  int64_t capacity = int64_t(r->output.size()) / std::max<int16_t>(ctx->bytesPerFrame, 1);
  double x = double(f) - r->phase[c];
  while (x >= 0.0) {
    if (x <= 1.0 && ctx->outputIndex[c] < capacity) {
      StoreBlockSample(ctx, r->output.data(), ctx->blockClass, int16_t(ctx->channelCount), int16_t(c),
                       ctx->outputIndex[c], float(s + (p - s) * x));
      ++ctx->outputIndex[c];
    }
    r->phase[c] += r->ratio;
    x = double(f) - r->phase[c];
  }
  ctx->previousSample[c] = s;
}

OSErr AppendOutput(AudioProcessContext* ctx, const uint8_t* bytes, int64_t frames) {
  if (frames <= 0) return noErr;
  return FSWriteFork(ctx->fork, fsFromLEOF, 0, ByteCount(frames * ctx->bytesPerFrame), bytes, nullptr);
}

void WriteResampledBlock(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ResampleOperation* r = Resample(op);
  if (ctx->status == noErr) {
    int64_t frames = std::min<int64_t>(ctx->outputIndex[0], ctx->operationEnd - ctx->operationStart - r->written);
    OSErr err = AppendOutput(ctx, r->output.data(), frames);
    if (err == noErr) r->written += std::max<int64_t>(frames, 0);
    if (err == noErr) err = AdvanceProgressBy(ctx, ctx->framesInBlock);
    ctx->status = err;
  }
  for (int32_t c = 0; c < 2; ++c) {
    r->phase[c] -= double(ctx->framesInBlock);
    ctx->outputIndex[c] = 0;
  }
}

// A slower result fills the range grown to its length (its last frame, past the source's
// end, is silence); a faster one replaces the selection as it is, shortening it, unless the
// caller keeps the selection's length: silence then follows it, and the audio behind the
// range stays where it was.
void FillResampledRange(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ResampleOperation* r = Resample(op);
  if (!r->fillsRange && r->ratio >= 1.0) return;
  int64_t missing = ctx->operationEnd - ctx->operationStart - r->written;
  int64_t capacity = int64_t(r->output.size()) / std::max<int16_t>(ctx->bytesPerFrame, 1);
  for (int32_t c = 0; c < ctx->channelCount; ++c)
    for (int64_t i = 0; i < std::min(missing, capacity); ++i)
      StoreBlockSample(ctx, r->output.data(), ctx->blockClass, int16_t(ctx->channelCount), int16_t(c), i, ctx->sampleOffset);
  while (missing > 0 && ctx->status == noErr) {
    int64_t n = std::min(missing, capacity);
    ctx->status = AppendOutput(ctx, r->output.data(), n);
    missing -= n;
    r->written += n;
  }
}

}  // namespace

void ResampleSelection(ResampleOperation* op, double ratio) {
  AudioProcessContext* ctx = op->context;
  if (!(ratio > 0.0) || !std::isfinite(ratio)) {
    ctx->status = paramErr;
    return;
  }
  op->ratio = ratio;
  ProcessTrackAudioInSelection(PrepareResample, ResampleSample, WriteResampledBlock, FillResampledRange, op, false,
                               kProgressResample);
  op->output.clear();
  op->output.shrink_to_fit();
}

OSErr ResampleCurrentTrackSelection(double ratio, bool fillsRange) {
  AudioProcessContext ctx;
  ResampleOperation op;
  op.context = &ctx;
  op.fillsRange = fillsRange;
  ResampleSelection(&op, ratio);
  return ctx.status;
}
