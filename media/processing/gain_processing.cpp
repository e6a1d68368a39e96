/*
 * Gain change, normalise and fade over the time selection of each selected audio track. Each
 * command's edit calls ProcessTrackAudioInSelection with a preparation step that sets ctx->level
 * or the fade's length, and a per-channel callback that rewrites the samples. ScaleSamplesToLevel
 * maps ctx->level onto full scale, and FadeSamples applies curve factors worked out once per
 * block. Normalising each track first runs a read-only peak measure on it; normalising together
 * measures the peak of all tracks first, then scales every track by one ratio. The curve end gains
 * are cached in gCurveEnds, keyed by the curve and its two percents.
 */
#include "media/processing/gain_processing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/audio_track_commands.h"
#include "song/undo/undo_ring.h"

// Command settings: the fade edit reads the fade percents and curve, and the gain and normalise
// edits read the two percents.
float gFadeStartPercent = 100.0f;
float gFadeEndPercent = 0.0f;
uint32_t gFadeCurve = kCurveSquareLaw;
uint32_t gFadeKind = 1;
int32_t gGainPercent = 100;
int32_t gNormalizeTargetPercent = 100;

namespace {

// Valid only for operations created as GainOperation or FadeOperation.
GainOperation* Gain(ProcessOperation* op) { return static_cast<GainOperation*>(op); }

// A fade works a block at a time: the curve's factors of the block's frames, worked out with
// its first channel, then applied to each channel.
struct FadeOperation : GainOperation {
  std::vector<double> factors;
};

void SetFadeLength(ProcessOperation* op) {
  // The fade spans the whole selection, so curve time runs from 0 to 1 across it; there is one
  // factor slot per frame of a block, at least 1.
  Gain(op)->totalFrames = op->context->operationEnd - op->context->operationStart;
  static_cast<FadeOperation*>(op)->factors.assign(size_t(std::max<int64_t>(op->context->framesPerBlock, 1)), 0.0);
}

void FadeSamples(ProcessOperation* op, float* samples, int64_t count) {
  AudioProcessContext* ctx = op->context;
  double* factors = static_cast<FadeOperation*>(op)->factors.data();
  // Factors are worked out on channel 0 and reused for the block's other channels, so channel 0
  // must come first and count must not exceed the block size.
  if (ctx->currentChannel == 0)
    GainCurveFactors(ctx, Gain(op)->totalFrames, gFadeCurve, gFadeStartPercent, gFadeEndPercent, 0.0, count, factors);
  ApplyGainCurveFactors(ctx, gFadeCurve, factors, count, samples);
}

// The measuring run of an operation: its per-channel callback is the peak's for the run.
void RunPeakMeasure(ProcessOperation* op, ProcessCallback perBlock) {
  // The per-channel callback and readsOnly are swapped for the measure and restored afterwards, so
  // the operation's own callback runs in the writing pass; readsOnly 1 means no write.
  ProcessSamplesCallback saved = op->perChannel;
  uint8_t savedReadsOnly = op->readsOnly;
  op->perChannel = MeasurePeakSamples;
  op->readsOnly = 1;
  RunProcessBlocks(nullptr, perBlock, op, true);
  op->perChannel = saved;
  op->readsOnly = savedReadsOnly;
}

void PrepareNormalize(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  GainOperation* g = Gain(op);
  // Without a measure, the level is full scale and only the percent acts: 50 gives a level of
  // twice full scale, which halves the samples, and 200 doubles them with clamping.
  ctx->level = ctx->fullScale;
  if (g->measure) {
    int64_t frames = ctx->operationEnd - ctx->operationStart;
    CloseProcessProgress(ctx);
    // Progress is reopened at twice the frames, because both the measuring pass and the writing
    // pass advance it.
    OpenProcessProgress(ctx, kProgressNormalize, 2 * frames);
    // Cleared so that the measure seeds its peak from the first sample.
    op->firstSampleSeen = 0;
    RunPeakMeasure(op, AdvanceProcessProgress);
    if (ctx->status != noErr) return;
  }
  // A measured peak of 16384 with a target of 100 leaves a level of 16384, so the samples are
  // scaled by about 32767/16384.
  double level = double(ctx->level) * 100.0 / double(g->percent);
  // Integer audio already within 1 of full scale is refused with kNothingToChangeErr; float audio
  // always goes on.
  if (!ctx->isFloat && std::fabs(level - double(ctx->fullScale)) <= 1.0) {
    op->status = kNothingToChangeErr;
    return;
  }
  ctx->level = float(level);
}

// Normalising together: every track scaled by the one ratio.
void PrepareRatio(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  // A ratio of 0.5 (peak 0.5, target 100) puts the level at half full scale for integer audio,
  // which doubles every sample; float audio takes the ratio as the level.
  ctx->level = float(Gain(op)->ratio * (ctx->isFloat ? 1.0 : double(ctx->fullScale)));
}

int32_t FadeTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  AudioProcessContext ctx;
  FadeOperation op;
  op.context = &ctx;
  op.perChannel = FadeSamples;
  ProcessTrackAudioInSelection(SetFadeLength, nullptr, WriteProcessedBlock, nullptr, &op, true, kProgressFade);
  return KeepFirstStatus(arg, ctx.status);
}

// A ratio above zero selects scaling by one ratio; status keeps the first failure across tracks.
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
    op.perChannel = ScaleSamplesToLevel;
    ProcessTrackAudioInSelection(PrepareRatio, nullptr, WriteProcessedBlock, nullptr, &op, true,
                                 kProgressNormalize);
  } else {
    // The gain change passes measure false and gGainPercent; normalising each track passes measure
    // true and the target percent.
    NormalizeTrack(&op, run->measure, run->percent, run->kind);
  }
  return KeepFirstStatus(&run->status, ctx.status);
}

struct PeakRun {
  // The largest peak over the tracks, as a fraction of full scale.
  double peak = 0.0;
  bool withProgress = false;
};

int32_t MeasureSelectedTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  PeakRun* run = static_cast<PeakRun*>(arg);
  AudioProcessContext ctx;
  ProcessOperation op;
  op.context = &ctx;
  // Tracks where no sample was seen add nothing to the peak.
  if (MeasureSelectionPeak(&op, run->withProgress) == noErr && op.firstSampleSeen)
    run->peak = std::max(run->peak, double(ctx.level));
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
  // For example a peak of 0.4 with a target of 80 gives 0.5. A ratio of 1 or more, zero, or not a
  // number (the negated test catches it) ends the edit with no change and no error.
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
  // ~0u matches no curve, so the first call always works out the ends.
  uint32_t curve = ~0u;
  float start = 0.0f, end = 0.0f;
  double a = 0.0, b = 0.0;
};
CurveEnds gCurveEnds;

const CurveEnds& EndsOf(uint32_t curve, float startPercent, float endPercent) {
  CurveEnds& e = gCurveEnds;
  // The cache is reused only when the curve and both percents are exactly equal.
  if (e.curve == curve && e.start == startPercent && e.end == endPercent) return e;
  e.curve = curve, e.start = startPercent, e.end = endPercent;
  if (curve == kCurveSquareLaw) {
    // The square law stores square roots of the gains: a start of 25% stores 0.5, and squaring at
    // apply time gives 0.25 again.
    e.a = std::sqrt(double(startPercent) / 100.0), e.b = std::sqrt(double(endPercent) / 100.0);
  } else {
    // The logarithmic curve interpolates in expm1 space: log1p later undoes it to percent/141, and
    // the factor 1.41 turns that into percent/100, so 50% stays 0.5 at its end.
    e.a = std::expm1(double(startPercent) / 141.0), e.b = std::expm1(double(endPercent) / 141.0);
  }
  return e;
}

}  // namespace

namespace {

// The factor of the curve at t: the gain itself, except for the square law (the gain, applied
// twice) and the logarithmic curve (log1p of the gain, applied after 1.41).
double CurveFactor(uint32_t curve, double t, float startPercent, float endPercent, double exponent) {
  if (curve == kCurveSquareLaw || curve == kCurveLogarithmic) {
    const CurveEnds& e = EndsOf(curve, startPercent, endPercent);
    double g = e.a + (e.b - e.a) * t;
    return curve == kCurveSquareLaw ? g : std::log1p(g);
  }
  // Other curves interpolate the percent itself; the power curve raises the gain to the exponent.
  float percent = startPercent + (endPercent - startPercent) * float(t);
  double g = double(percent) / 100.0;
  if (curve == kCurvePower) return std::pow(g, exponent);
  return g;
}

// The limits of a gained sample, copied out of the context so that a loop over samples keeps
// them in registers.
struct GainLimits {
  double offset = 0.0, top = 0.0, bottom = 0.0;
  // Set for integer audio, whose results are clamped.
  bool held = false;
};

GainLimits LimitsOf(const AudioProcessContext* ctx) {
  GainLimits l;
  l.offset = double(ctx->sampleOffset);
  l.top = double(ctx->fullScale);
  l.bottom = -double(ctx->fullScale);
  l.held = !ctx->isFloat;
  return l;
}

template <uint32_t kCurve>
inline float ApplyCurveFactor(const GainLimits& l, float sample, double factor) {
  double s = double(sample) - l.offset;
  double r = kCurve == kCurveSquareLaw ? s * factor * factor : kCurve == kCurveLogarithmic ? s * 1.41 * factor : s * factor;
  if (l.held) {
    // Integer results are clamped to the range from -fullScale to fullScale - 1, with a result of
    // full scale or more giving fullScale - 1.
    r = r >= l.top ? l.top - 1.0 : r;
    r = r < l.bottom ? l.bottom : r;
  }
  return float(r + l.offset);
}

template <uint32_t kCurve>
void ApplyFactors(const GainLimits& limits, const double* factors, int64_t count, float* samples) {
  const GainLimits l = limits;
  for (int64_t f = 0; f < count; ++f) samples[f] = ApplyCurveFactor<kCurve>(l, samples[f], factors[f]);
}

float ApplyCurveFactor(const AudioProcessContext* ctx, uint32_t curve, float sample, double factor) {
  GainLimits l = LimitsOf(ctx);
  if (curve == kCurveSquareLaw) return ApplyCurveFactor<kCurveSquareLaw>(l, sample, factor);
  if (curve == kCurveLogarithmic) return ApplyCurveFactor<kCurveLogarithmic>(l, sample, factor);
  // Any curve other than the two special ones is a plain multiply, the power curve's exponent
  // already being in its factor.
  return ApplyCurveFactor<kCurveLinear>(l, sample, factor);
}

double CurveTime(const AudioProcessContext* ctx, int64_t total, int64_t frameInBlock) {
  // Frames from the operation's start over the total; 0 when the total is zero or less.
  return total > 0 ? double(ctx->blockStart + frameInBlock - ctx->operationStart) / double(total) : 0.0;
}

}  // namespace

float GainCurveValue(const AudioProcessContext* ctx, int64_t total, float sample, uint32_t curve, float startPercent,
                     float endPercent, double exponent) {
  double factor = CurveFactor(curve, CurveTime(ctx, total, ctx->frameInBlock), startPercent, endPercent, exponent);
  return ApplyCurveFactor(ctx, curve, sample, factor);
}

void GainCurveFactors(const AudioProcessContext* ctx, int64_t total, uint32_t curve, float startPercent,
                      float endPercent, double exponent, int64_t count, double* factors) {
  if (curve == kCurveSquareLaw || curve == kCurveLogarithmic) {
    const CurveEnds& e = EndsOf(curve, startPercent, endPercent);
    const double a = e.a, span = e.b - e.a, length = double(total);
    const int64_t first = ctx->blockStart - ctx->operationStart;
    // With a total of 1000, a block at 500 and a square law from 100 to 0 (a = 1, b = 0), the
    // block's first factor is 0.5, giving a gain of 0.25 after squaring.
    for (int64_t f = 0; f < count; ++f) factors[f] = a + span * (total > 0 ? double(first + f) / length : 0.0);
    if (curve == kCurveLogarithmic)
      for (int64_t f = 0; f < count; ++f) factors[f] = std::log1p(factors[f]);
    return;
  }
  for (int64_t f = 0; f < count; ++f)
    factors[f] = CurveFactor(curve, CurveTime(ctx, total, f), startPercent, endPercent, exponent);
}

void ApplyGainCurveFactors(const AudioProcessContext* ctx, uint32_t curve, const double* factors, int64_t count,
                           float* samples) {
  GainLimits l = LimitsOf(ctx);
  if (curve == kCurveSquareLaw) ApplyFactors<kCurveSquareLaw>(l, factors, count, samples);
  else if (curve == kCurveLogarithmic) ApplyFactors<kCurveLogarithmic>(l, factors, count, samples);
  else ApplyFactors<kCurveLinear>(l, factors, count, samples);
}

void MeasurePeakSamples(ProcessOperation* op, float* samples, int64_t count) {
  AudioProcessContext* ctx = op->context;
  if (count <= 0) return;
  const float offset = ctx->sampleOffset;
  // A run carries its peak over from earlier blocks once a sample has been seen; the first block
  // seeds it from its first sample's magnitude.
  float level = op->firstSampleSeen ? ctx->level : std::fabs(samples[0] - offset);
  op->firstSampleSeen = 1;
  ctx->level = level;
  if (level != level) return;  // a peak that is not a number stays
  // Eight running peaks (a sample that is not a number never raises one), then the largest.
  constexpr int kLanes = 8;
  float peaks[kLanes];
  for (float& p : peaks) p = level;
  int64_t f = 0;
  for (; f + kLanes <= count; f += kLanes)
    for (int k = 0; k < kLanes; ++k) peaks[k] = std::max(peaks[k], std::fabs(samples[f + k] - offset));
  // Frames left over after the last full set of eight go into the first lane.
  for (; f < count; ++f) peaks[0] = std::max(peaks[0], std::fabs(samples[f] - offset));
  for (float p : peaks) level = std::max(level, p);
  ctx->level = level;
}

namespace {

// The loop of integer audio with a level, kept free of branches so that it runs wide; the
// values of ScaledToLevel.
void ScaleIntegerSamples(const AudioProcessContext* ctx, float* samples, int64_t count) {
  // Samples are scaled by top/level, a half added away from zero, and clamped to the range from
  // -fullScale to fullScale - 1.
  const double top = double(ctx->fullScale) - 1.0, bottom = -double(ctx->fullScale);
  const double level = double(ctx->level), offset = double(ctx->sampleOffset);
  for (int64_t f = 0; f < count; ++f) {
    double s = double(samples[f]) - offset;
    double v = s * top / level + (s >= 0.0 ? 0.5 : -0.5);
    v = v < bottom ? bottom : v;
    v = v > top ? top : v;
    samples[f] = float(v + offset);
  }
}

float ScaledToLevel(const AudioProcessContext* ctx, float sample) {
  // Float audio is scaled without rounding or clamping; a level of zero leaves the sample
  // unchanged apart from the offset round trip.
  double f = ctx->isFloat ? double(ctx->fullScale) : double(ctx->fullScale) - 1.0;
  double s = double(sample) - double(ctx->sampleOffset);
  double v = ctx->level != 0.0f ? s * f / double(ctx->level) : s;
  if (!ctx->isFloat) {
    v += s >= 0.0 ? 0.5 : -0.5;
    v = std::clamp(v, -double(ctx->fullScale), f);
  }
  return float(v + double(ctx->sampleOffset));
}

}  // namespace

void ScaleSamplesToLevel(ProcessOperation* op, float* samples, int64_t count) {
  const AudioProcessContext* ctx = op->context;
  // Integer audio with a non-zero level takes the wide loop, and everything else goes sample by
  // sample.
  if (!ctx->isFloat && ctx->level != 0.0f) return ScaleIntegerSamples(ctx, samples, count);
  for (int64_t f = 0; f < count; ++f) samples[f] = ScaledToLevel(ctx, samples[f]);
}

OSErr MeasureSelectionPeak(ProcessOperation* op, bool withProgress) {
  AudioProcessContext* ctx = op->context;
  OSErr err = InitProcessContextForSelection(ctx, true, true, 0);
  if (err != noErr) return err;
  if (withProgress) OpenProcessProgress(ctx, kProgressNormalize, ctx->operationEnd - ctx->operationStart);
  RunPeakMeasure(op, withProgress ? AdvanceProcessProgress : nullptr);
  if (withProgress) CloseProcessProgress(ctx);
  // For integer audio the peak becomes a fraction of full scale; a float peak is kept as measured.
  if (!ctx->isFloat) ctx->level /= ctx->fullScale;
  NormalizeCurrentRegionList();
  return ctx->status;
}

double MeasureSelectedTracksPeakPercent(bool withProgress) {
  PeakRun run;
  run.withProgress = withProgress;
  ForEachSelectedAudioTrack(MeasureSelectedTrack, &run, nullptr);
  // The largest peak of the selected tracks as a percent of full scale; 0 when no track
  // contributed.
  return run.peak * 100.0;
}

void NormalizeTrack(GainOperation* op, bool measure, int32_t percent, int16_t progressKind) {
  GainOperation* g = op;
  g->measure = measure;
  // The percent is kept at 1 or more, because PrepareNormalize divides by it.
  g->percent = std::max(percent, 1);
  op->perChannel = ScaleSamplesToLevel;
  ProcessTrackAudioInSelection(PrepareNormalize, nullptr, WriteProcessedBlock, nullptr, op, true,
                               progressKind);
}

void RunGainChangeCommand() { RunAudioTrackCommand(GainEdit); }
// together picks the single-ratio edit over normalising each track on its own.
void RunNormalizeCommand(bool together) { RunAudioTrackCommand(together ? NormalizeTogetherEdit : NormalizeEachEdit); }
void RunFadeCommand() { RunAudioTrackCommand(FadeEdit); }
