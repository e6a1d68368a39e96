#include "media/processing/gain_processing.h"

#include <algorithm>
#include <cmath>

#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "media/processing/audio_track_commands.h"
#include "song/undo/undo_ring.h"

float gFadeStartPercent = 100.0f;
float gFadeEndPercent = 0.0f;
uint32_t gFadeCurve = kCurveSquareLaw;
uint32_t gFadeKind = 1;
int32_t gGainPercent = 100;
int32_t gNormalizeTargetPercent = 100;

namespace {

GainOperation* Gain(ProcessOperation* op) { return static_cast<GainOperation*>(op); }

void SetFadeLength(ProcessOperation* op) {
  Gain(op)->totalFrames = op->context->operationEnd - op->context->operationStart;
}

void FadeSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ctx->currentSample =
      GainCurveValue(ctx, Gain(op)->totalFrames, ctx->currentSample, gFadeCurve, gFadeStartPercent, gFadeEndPercent, 0.0);
}

void PrepareNormalize(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  GainOperation* g = Gain(op);
  ctx->level = ctx->fullScale;
  if (g->measure) {
    int64_t frames = ctx->operationEnd - ctx->operationStart;
    CloseProcessProgress(ctx);
    OpenProcessProgress(ctx, kProgressNormalize, 2 * frames);
    op->firstSampleSeen = 0;
    RunProcessBlocks(MeasurePeakSample, AdvanceProcessProgress, op, true);
    if (ctx->status != noErr) return;
  }
  double level = double(ctx->level) * 100.0 / double(g->percent);
  if (!ctx->isFloat && std::fabs(level - double(ctx->fullScale)) <= 1.0) {
    op->status = kNothingToChangeErr;
    return;
  }
  ctx->level = float(level);
}

// Normalising together: every track scaled by the one ratio.
void PrepareRatio(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ctx->level = float(Gain(op)->ratio * (ctx->isFloat ? 1.0 : double(ctx->fullScale)));
}

int32_t FadeTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  AudioProcessContext ctx;
  GainOperation op;
  op.context = &ctx;
  ProcessTrackAudioInSelection(SetFadeLength, FadeSample, WriteProcessedBlock, nullptr, &op, true, kProgressFade);
  return KeepFirstStatus(arg, ctx.status);
}

struct NormalizeRun {
  OSErr status = noErr;
  bool measure = false;
  int32_t percent = 100;
  int16_t kind = kProgressNormalize;
  double ratio = 0.0;  // normalising together
};

int32_t NormalizeSelectedTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  NormalizeRun* run = static_cast<NormalizeRun*>(arg);
  AudioProcessContext ctx;
  GainOperation op;
  op.context = &ctx;
  if (run->ratio > 0.0) {
    op.ratio = run->ratio;
    ProcessTrackAudioInSelection(PrepareRatio, ScaleSampleToLevel, WriteProcessedBlock, nullptr, &op, true,
                                 kProgressNormalize);
  } else {
    NormalizeTrack(&op, run->measure, run->percent, run->kind);
  }
  return KeepFirstStatus(&run->status, ctx.status);
}

int32_t MeasureSelectedTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  AudioProcessContext ctx;
  ProcessOperation op;
  op.context = &ctx;
  if (MeasureSelectionPeak(&op, false) == noErr && op.firstSampleSeen)
    *static_cast<double*>(arg) = std::max(*static_cast<double*>(arg), double(ctx.level));
  return 0;
}

int32_t GainEdit(void*) {
  SetCurrentUndoKind(kUndoGainChange);
  NormalizeRun run;
  run.percent = gGainPercent;
  run.kind = kProgressGainChange;
  ReportError(ForEachSelectedAudioTrack(NormalizeSelectedTrack, &run, &run.status));
  return 0;
}

int32_t NormalizeEachEdit(void*) {
  SetCurrentUndoKind(kUndoNormalize);
  NormalizeRun run;
  run.measure = true;
  run.percent = gNormalizeTargetPercent;
  ReportError(ForEachSelectedAudioTrack(NormalizeSelectedTrack, &run, &run.status));
  return 0;
}

int32_t NormalizeTogetherEdit(void*) {
  SetCurrentUndoKind(kUndoNormalize);
  double peak = MeasureSelectedTracksPeakPercent() / 100.0;
  NormalizeRun run;
  run.ratio = peak * 100.0 / double(gNormalizeTargetPercent);
  if (!(run.ratio > 0.0) || run.ratio >= 1.0) return 0;  // already at or above the target
  ReportError(ForEachSelectedAudioTrack(NormalizeSelectedTrack, &run, &run.status));
  return 0;
}

int32_t FadeEdit(void*) {
  SetCurrentUndoKind(kUndoFade);
  OSErr status = noErr;
  ReportError(ForEachSelectedAudioTrack(FadeTrack, &status, &status));
  return 0;
}

}  // namespace

namespace {

// The gains at the two ends of a square-law or logarithmic curve, kept from the last sample
// asked for: they stay the same through a run, and working them out is most of a sample's cost.
struct CurveEnds {
  uint32_t curve = ~0u;
  float start = 0.0f, end = 0.0f;
  double a = 0.0, b = 0.0;
};
CurveEnds gCurveEnds;

const CurveEnds& EndsOf(uint32_t curve, float startPercent, float endPercent) {
  CurveEnds& e = gCurveEnds;
  if (e.curve == curve && e.start == startPercent && e.end == endPercent) return e;
  e.curve = curve, e.start = startPercent, e.end = endPercent;
  if (curve == kCurveSquareLaw) {
    e.a = std::sqrt(double(startPercent) / 100.0), e.b = std::sqrt(double(endPercent) / 100.0);
  } else {
    e.a = std::expm1(double(startPercent) / 141.0), e.b = std::expm1(double(endPercent) / 141.0);
  }
  return e;
}

}  // namespace

float GainCurveValue(const AudioProcessContext* ctx, int64_t total, float sample, uint32_t curve, float startPercent,
                     float endPercent, double exponent) {
  double t = total > 0 ? double(ctx->blockStart + ctx->frameInBlock - ctx->operationStart) / double(total) : 0.0;
  double s = double(sample) - double(ctx->sampleOffset);
  double r = 0.0;
  if (curve == kCurveSquareLaw) {
    const CurveEnds& e = EndsOf(curve, startPercent, endPercent);
    double g = e.a + (e.b - e.a) * t;
    r = s * g * g;
  } else if (curve == kCurveLogarithmic) {
    const CurveEnds& e = EndsOf(curve, startPercent, endPercent);
    double g = e.a + (e.b - e.a) * t;
    r = s * 1.41 * std::log1p(g);
  } else {
    float percent = startPercent + (endPercent - startPercent) * float(t);
    double g = double(percent) / 100.0;
    if (curve == kCurvePower) r = s * std::pow(g, exponent);
    else if (curve == kCurveInversePower) r = s * (1.0 - std::pow(1.0 - g, exponent));
    else r = s * g;
  }
  if (!ctx->isFloat) {
    if (r >= double(ctx->fullScale)) r = double(ctx->fullScale) - 1.0;
    if (r < -double(ctx->fullScale)) r = -double(ctx->fullScale);
  }
  return float(r + double(ctx->sampleOffset));
}

void MeasurePeakSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  float v = std::fabs(ctx->currentSample - ctx->sampleOffset);
  if (!op->firstSampleSeen) {
    ctx->level = v;
    op->firstSampleSeen = 1;
  } else if (v > ctx->level) {
    ctx->level = v;
  }
}

void ScaleSampleToLevel(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  double f = ctx->isFloat ? double(ctx->fullScale) : double(ctx->fullScale) - 1.0;
  double s = double(ctx->currentSample) - double(ctx->sampleOffset);
  double v = ctx->level != 0.0f ? s * f / double(ctx->level) : s;
  if (!ctx->isFloat) {
    v += s >= 0.0 ? 0.5 : -0.5;
    v = std::clamp(v, -double(ctx->fullScale), f);
  }
  ctx->currentSample = float(v + double(ctx->sampleOffset));
}

OSErr MeasureSelectionPeak(ProcessOperation* op, bool withProgress) {
  AudioProcessContext* ctx = op->context;
  OSErr err = InitProcessContextForSelection(ctx, true, true, 0);
  if (err != noErr) return err;
  if (withProgress) OpenProcessProgress(ctx, kProgressNormalize, ctx->operationEnd - ctx->operationStart);
  RunProcessBlocks(MeasurePeakSample, withProgress ? AdvanceProcessProgress : nullptr, op, true);
  if (withProgress) CloseProcessProgress(ctx);
  if (!ctx->isFloat) ctx->level /= ctx->fullScale;
  NormalizeCurrentTrackRegions();
  return ctx->status;
}

double MeasureSelectedTracksPeakPercent() {
  double peak = 0.0;
  ForEachSelectedAudioTrack(MeasureSelectedTrack, &peak, nullptr);
  return peak * 100.0;
}

void NormalizeTrack(GainOperation* op, bool measure, int32_t percent, int16_t progressKind) {
  GainOperation* g = op;
  g->measure = measure;
  g->percent = std::max(percent, 1);
  ProcessTrackAudioInSelection(PrepareNormalize, ScaleSampleToLevel, WriteProcessedBlock, nullptr, op, true,
                               progressKind);
}

void RunGainChangeCommand() { RunAudioTrackCommand(GainEdit); }
void RunNormalizeCommand(bool together) { RunAudioTrackCommand(together ? NormalizeTogetherEdit : NormalizeEachEdit); }
void RunFadeCommand() { RunAudioTrackCommand(FadeEdit); }
