// Strip silence: the quiet stretches of the selected audio tracks inside the time selection
// become silent regions. A stretch runs from the first zero crossing among quiet samples to the
// last zero crossing before the next loud sample and must be longer than gSilenceMinLength
// frames. No audio file is written; only the region lists change. Also the settings' number
// texts (decibels) and the threshold measured from a selection of noise.
#pragma once

#include <cstdint>
#include <vector>

#include "media/processing/process_frame.h"

extern float gSilenceThreshold;   // a sample is loud when abs(sample - offset) is above it
extern int32_t gSilenceMinLength; // frames
extern int32_t gSilenceBits;      // bits of the last measured track (decibels relative to 2^bits)

constexpr int32_t kUndoStripSilence = 46;

// "%f" of the value, cut to maxLength characters, as a length-prefixed string.
void FormatFloatPString(double value, uint8_t* out, int32_t maxLength);
// 20 log10(amplitude), "-oo" for 0 or less.
void FormatDecibelPString(double amplitude, uint8_t* out, int32_t maxLength);
// A decibel field's text: "o..." or "-o..." reads as 2.0 (minus infinity), else the number.
double ReadDecibelText(const char* text);
// 2.0 gives 0; otherwise 10^(dB / 20) held to -1..1.
double DecibelToAmplitude(double decibels);

// Strips one track (the current one); the scan's status.
OSErr StripSilenceTrack();
// The largest level of the selected tracks' selection becomes the threshold (gSilenceBits
// the last track's bits).
void MeasureSilenceThreshold();
// Audio menu: strip silence over the selected tracks, one undoable step.
void StripSilenceCommand();

// The scan's state (exposed for the tests of the stretch rules).
struct SilenceScan : ProcessOperation {
  int32_t stretchStart = -1;
  int32_t lastZeroCrossing = -1;
  Handle stretches;  // {start i64, end i64} records
  // Per frame of the block, the first channel's level (a zero crossing stored as -(level + 1)).
  std::vector<float> firstChannel;
};
void FindSilenceSample(ProcessOperation* op);
