/*
 * Builds the engine's per-pattern scales and per-step runs from an arpeggiator slot image. MakeRun
 * and MakePatternScale read the step and pattern bytes and the scale presets into local values
 * first. BuildStepRun and RebuildArpSlotRuns then hold the clock only while those values are
 * copied into the engine's storage, which is found through the slot's index. A pattern's scale
 * byte holds a preset id offset by kArpNoScale, and any byte at or below that offset means the
 * pattern has no scale.
 */
#include "performance/keyboard/arp_runs.h"

#include <cstring>
#include <vector>

#include "performance/keyboard/arp_patterns.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "sequencer/clock/sequencer_clock.h"

namespace {

// A step's run made from its settings (the scale presets read here, before the engine is held).
ArpStepRun MakeRun(uint8_t* slot, int32_t pattern, int32_t step) {
  ArpStepRun run;
  const uint8_t* p = ArpPattern(slot, pattern);
  const uint8_t* s = ArpStep(const_cast<uint8_t*>(p), step);
  int32_t up = s[kArpStepUpLength], down = s[kArpStepDownLength];
  // A step whose up and down lengths add up to 1 or less gets a default-constructed run, and no
  // scale preset is read for it.
  if (up + down <= 1) return run;
  uint8_t flags = s[kArpStepFlags];
  uint8_t scale[kArpScaleBytes];
  bool hasScale = ReadArpPatternScale(p, scale);
  ReadArpRunScale(p, s[kArpStepUpScale], flags & kArpRunUpChord, run.upScale);
  ReadArpRunScale(p, s[kArpStepDownScale], flags & kArpRunDownChord, run.downScale);
  // The run-start byte is signed, so a stored 0xFE starts the run two degrees below.
  BuildArpRunNotes(&run, hasScale ? scale : nullptr, int8_t(s[kArpStepRunStart]), up, down, flags);
  return run;
}

// A pattern's scale as the engine takes it (count 0: none).
struct PatternScale {
  bool has = false;
  uint8_t bytes[kArpScaleBytes] = {};
};
PatternScale MakePatternScale(uint8_t* slot, int32_t pattern) {
  PatternScale scale;
  scale.has = ReadArpPatternScale(ArpPattern(slot, pattern), scale.bytes);
  return scale;
}

}  // namespace

uint32_t ArpPatternScalePreset(const uint8_t* pattern) {
  uint8_t byte = pattern[kArpScale];
  // Example: a byte of kArpNoScale + 5 gives preset 5, while any byte at or below kArpNoScale
  // gives 0 (none).
  return byte > kArpNoScale ? uint32_t(byte - kArpNoScale) : 0;
}

void SetArpPatternScalePreset(uint8_t* pattern, uint32_t id) {
  // An id that would not fit in the byte once offset (above 255 - kArpNoScale) is stored as none
  // rather than wrapping around.
  pattern[kArpScale] = uint8_t(id == 0 || id > 255u - kArpNoScale ? kArpNoScale : id + kArpNoScale);
}

bool ReadArpPatternScale(const uint8_t* pattern, uint8_t* scale) {
  // The buffer is cleared first so it is defined even on the false return.
  std::memset(scale, 0, kArpScaleBytes);
  uint32_t id = ArpPatternScalePreset(pattern);
  if (id == 0) return false;
  uint8_t block[kPresetBlockSize];
  ReadScalePresetBlock(&gScale, id, block);
  // Only the first kArpScaleBytes of the preset block are the scale.
  std::memcpy(scale, block, kArpScaleBytes);
  return true;
}

void ReadArpRunScale(const uint8_t* pattern, uint32_t id, bool chord, uint8_t* scale) {
  // Id 0 means the run part follows the pattern's own scale, which is cleared when the pattern has
  // none.
  if (id == 0) {
    ReadArpPatternScale(pattern, scale);
    return;
  }
  uint8_t block[kPresetBlockSize];
  ReadScalePresetBlock(chord ? &gChordScale : &gScale, id, block);
  std::memcpy(scale, block, kArpScaleBytes);
}

void BuildStepRun(uint8_t* slot, int32_t pattern, int32_t step) {
  int32_t index = ArpSlotIndex(slot);
  ArpStepRun* target = ArpStepRunAt(index, pattern, step);
  // When the engine has no storage for this slot, pattern and step, nothing is built or held.
  if (!target) return;
  const PatternScale scale = MakePatternScale(slot, pattern);
  const ArpStepRun run = MakeRun(slot, pattern, step);
  // The clock is held only around the two writes, so the engine does not run while the scale and
  // run are replaced.
  HoldClock(true);
  SetArpPatternScale(index, pattern, scale.has ? scale.bytes : nullptr);
  *target = run;
  HoldClock(false);
}

void RebuildArpSlotRuns(uint8_t* slot) {
  int32_t index = ArpSlotIndex(slot);
  // A slot the engine does not know has nothing to rebuild.
  if (index < 0) return;
  // Every pattern and step up to the maxima is built before the hold, so the hold covers only the
  // copying.
  std::vector<PatternScale> scales(kArpMaxPatterns);
  std::vector<ArpStepRun> runs(size_t(kArpMaxPatterns) * kArpMaxSteps);
  for (int32_t p = 0; p < kArpMaxPatterns; ++p) {
    scales[size_t(p)] = MakePatternScale(slot, p);
    for (int32_t s = 0; s < kArpMaxSteps; ++s) runs[size_t(p * kArpMaxSteps + s)] = MakeRun(slot, p, s);
  }
  HoldClock(true);
  for (int32_t p = 0; p < kArpMaxPatterns; ++p) {
    SetArpPatternScale(index, p, scales[size_t(p)].has ? scales[size_t(p)].bytes : nullptr);
    for (int32_t s = 0; s < kArpMaxSteps; ++s) *ArpStepRunAt(index, p, s) = runs[size_t(p * kArpMaxSteps + s)];
  }
  HoldClock(false);
}
