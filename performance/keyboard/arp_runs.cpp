#include "performance/keyboard/arp_runs.h"

#include <cstring>

#include "performance/keyboard/arp_patterns.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "sequencer/clock/sequencer_clock.h"

namespace {

// The run of one step, the engine already held off.
void BuildRunHeld(uint8_t* slot, int32_t pattern, int32_t step) {
  int32_t index = ArpSlotIndex(slot);
  ArpStepRun* run = ArpStepRunAt(index, pattern, step);
  if (!run) return;
  const uint8_t* p = ArpPattern(slot, pattern);
  const uint8_t* s = ArpStep(const_cast<uint8_t*>(p), step);
  *run = ArpStepRun();
  int32_t up = s[kArpStepUpLength], down = s[kArpStepDownLength];
  if (up + down <= 1) return;
  uint8_t flags = s[kArpStepFlags];
  uint8_t scale[kArpScaleBytes];
  bool hasScale = ReadArpPatternScale(p, scale);
  ReadArpRunScale(p, s[kArpStepUpScale], flags & kArpRunUpChord, run->upScale);
  ReadArpRunScale(p, s[kArpStepDownScale], flags & kArpRunDownChord, run->downScale);
  BuildArpRunNotes(run, hasScale ? scale : nullptr, int8_t(s[kArpStepRunStart]), up, down, flags);
}

void SetPatternScaleHeld(uint8_t* slot, int32_t pattern) {
  uint8_t scale[kArpScaleBytes];
  bool has = ReadArpPatternScale(ArpPattern(slot, pattern), scale);
  SetArpPatternScale(ArpSlotIndex(slot), pattern, has ? scale : nullptr);
}

}  // namespace

uint32_t ArpPatternScalePreset(const uint8_t* pattern) {
  uint8_t byte = pattern[kArpScale];
  return byte > kArpNoScale ? uint32_t(byte - kArpNoScale) : 0;
}

void SetArpPatternScalePreset(uint8_t* pattern, uint32_t id) {
  pattern[kArpScale] = uint8_t(id == 0 || id > 255u - kArpNoScale ? kArpNoScale : id + kArpNoScale);
}

bool ReadArpPatternScale(const uint8_t* pattern, uint8_t* scale) {
  std::memset(scale, 0, kArpScaleBytes);
  uint32_t id = ArpPatternScalePreset(pattern);
  if (id == 0) return false;
  uint8_t block[kPresetBlockSize];
  ReadScalePresetBlock(&gScale, id, block);
  std::memcpy(scale, block, kArpScaleBytes);
  return true;
}

void ReadArpRunScale(const uint8_t* pattern, uint32_t id, bool chord, uint8_t* scale) {
  if (id == 0) {
    ReadArpPatternScale(pattern, scale);
    return;
  }
  uint8_t block[kPresetBlockSize];
  ReadScalePresetBlock(chord ? &gChordScale : &gScale, id, block);
  std::memcpy(scale, block, kArpScaleBytes);
}

void BuildStepRun(uint8_t* slot, int32_t pattern, int32_t step) {
  if (ArpSlotIndex(slot) < 0) return;
  HoldClock(true);
  SetPatternScaleHeld(slot, pattern);
  BuildRunHeld(slot, pattern, step);
  HoldClock(false);
}

void RebuildArpSlotRuns(uint8_t* slot) {
  if (ArpSlotIndex(slot) < 0) return;
  HoldClock(true);
  for (int32_t p = 0; p < kArpMaxPatterns; ++p) {
    SetPatternScaleHeld(slot, p);
    for (int32_t s = 0; s < kArpMaxSteps; ++s) BuildRunHeld(slot, p, s);
  }
  HoldClock(false);
}
