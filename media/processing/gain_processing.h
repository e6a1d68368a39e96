// Level changes of the selected audio tracks inside the time selection: a fade or gain ramp
// along a curve, a fixed gain change in percent, and normalising each track, or all of them
// together, to a percentage of full scale. Each command is one undoable step over the
// selected tracks, each track processed into a new file (process_frame.h).
#pragma once

#include <cstdint>

#include "media/processing/process_frame.h"

// Settings kept while the program runs.
extern float gFadeStartPercent;     // 0..500
extern float gFadeEndPercent;       // 0..500
extern uint32_t gFadeCurve;         // kCurveSquareLaw, kCurveLogarithmic, kCurveLinear
extern uint32_t gFadeKind;          // 0 fade in, 1 fade out, 2 custom
extern int32_t gGainPercent;        // 1..500
extern int32_t gNormalizeTargetPercent;  // 1..500

enum : uint32_t {
  kCurveSquareLaw = 0,
  kCurveLogarithmic = 1,
  kCurveLinear = 2,
  kCurvePower = 3,
};

// The operation of these commands.
struct GainOperation : ProcessOperation {
  int64_t totalFrames = 0;  // fade
  int32_t percent = 100;    // gain change and normalising
  bool measure = false;
  double ratio = 1.0;       // normalising together
};

// Undo kinds of the commands.
constexpr int32_t kUndoNormalize = 34;
constexpr int32_t kUndoGainChange = 36;
constexpr int32_t kUndoFade = 44;

// The gained sample at its place in the operation: t = (block start + frame in block -
// operation start) / total. Integer results are held to [-full scale, full scale - 1].
float GainCurveValue(const AudioProcessContext* ctx, int64_t total, float sample, uint32_t curve, float startPercent,
                     float endPercent, double exponent);

// The same curve over the first count frames of the current block: the factors of the frames
// (the same for every channel), then the gained samples, each the value GainCurveValue gives.
void GainCurveFactors(const AudioProcessContext* ctx, int64_t total, uint32_t curve, float startPercent,
                      float endPercent, double exponent, int64_t count, double* factors);
void ApplyGainCurveFactors(const AudioProcessContext* ctx, uint32_t curve, const double* factors, int64_t count,
                           float* samples);

// Per-channel callbacks shared with other operations: the peak (into ctx->level, the first
// sample's when op->firstSampleSeen is clear) and the samples scaled to ctx->level.
void MeasurePeakSamples(ProcessOperation* op, float* samples, int64_t count);
void ScaleSamplesToLevel(ProcessOperation* op, float* samples, int64_t count);

// The peak of the current track's selection as a fraction of full scale (float audio: the
// value itself), measured into op's context (the operation's first-sample byte is kept, so a
// caller measuring several tracks clears it once). withProgress advances the progress dialog.
OSErr MeasureSelectionPeak(ProcessOperation* op, bool withProgress);
// The loudest peak of the selected tracks, in percent of full scale.
double MeasureSelectedTracksPeakPercent(bool withProgress = false);

// One track: gain change (measure false) or normalising (measure true) to percent.
void NormalizeTrack(GainOperation* op, bool measure, int32_t percent, int16_t progressKind);

// The commands (the selected tracks, the time selection): each one undoable step, a failure
// shown through the error alert.
void RunGainChangeCommand();
void RunNormalizeCommand(bool together);
void RunFadeCommand();
