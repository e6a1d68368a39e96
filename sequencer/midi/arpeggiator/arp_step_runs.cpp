/*
 * Keeps a run of notes for every step of every pattern of each arpeggiator slot, builds runs from
 * a step's scales and lengths, and hands the clock task one note per call. BuildArpRunNotes turns
 * the start index into semitones with ArpScaleIndexSemitones, then walks each part's scale with
 * ArpScaleNeighbour. TakeArpRunNote and RewindArpStepRuns share only each run's position byte,
 * read and written through relaxed atomic_ref. SetArpPatternScale stores a pattern's scale, as
 * places within the octave, in the slot's ArpState.
 */
#include "sequencer/midi/arpeggiator/arp_step_runs.h"

#include <algorithm>
#include <atomic>

namespace {

// One run per slot, pattern and step, zero-initialised as a static, so a run has no notes until
// built.
ArpStepRun gRuns[kArpSlotCount][kArpMaxPatterns][kArpMaxSteps];

// Rounds toward minus infinity for a positive b, so notes below the root land in the octave below:
// FloorDiv(-1, 7) is -1 and FloorDiv(-8, 7) is -2, where plain division gives 0 and -1.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The scale's step count, and its steps (twelve of one for a scale of none).
int32_t ScaleSteps(const uint8_t* scale, const uint8_t** steps) {
  static constexpr uint8_t kChromatic[kArpScaleBytes] = {12, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t count = scale ? scale[0] : 0;
  int32_t octave = 0;
  for (int32_t k = 0; k < count && k < kArpScaleBytes - 1; ++k) octave += scale[1 + k];
  // A count of 0, a count of 16 or more, or steps adding to no semitones would leave no octave to
  // divide by, so such scales fall back to the chromatic one.
  if (count <= 0 || count >= kArpScaleBytes || octave <= 0) scale = kChromatic, count = 12;
  *steps = scale + 1;
  return count;
}

int32_t OctaveOf(const uint8_t* steps, int32_t count) {
  int32_t octave = 0;
  for (int32_t k = 0; k < count; ++k) octave += steps[k];
  return octave;
}

}  // namespace

ArpStepRun* ArpStepRunAt(int32_t slot, int32_t pattern, int32_t step) {
  if (slot < 0 || slot >= kArpSlotCount || pattern < 0 || pattern >= kArpMaxPatterns || step < 0 || step >= kArpMaxSteps)
    return nullptr;
  return &gRuns[slot][pattern][step];
}

bool ArpStepHasRun(int32_t slot, int32_t pattern, int32_t step) {
  const ArpStepRun* run = ArpStepRunAt(slot, pattern, step);
  return run && run->count > 1;
}

void ClearArpStepRuns(int32_t slot) {
  if (slot < 0 || slot >= kArpSlotCount) return;
  for (auto& pattern : gRuns[slot])
    for (ArpStepRun& run : pattern) run = ArpStepRun();
}

void RewindArpStepRuns(int32_t slot) {
  if (slot < 0 || slot >= kArpSlotCount) return;
  for (auto& pattern : gRuns[slot])
    for (ArpStepRun& run : pattern) std::atomic_ref<uint8_t>(run.position).store(0, std::memory_order_relaxed);
}

bool TakeArpRunNote(int32_t slot, int32_t pattern, int32_t step, int32_t* semitones) {
  ArpStepRun* run = ArpStepRunAt(slot, pattern, step);
  if (!run || run->count <= 1) return false;
  std::atomic_ref<uint8_t> position(run->position);
  uint8_t at = position.load(std::memory_order_relaxed);
  // A position past the end, as after a rebuild to fewer notes, starts again at the first note.
  if (at >= run->count) at = 0;
  *semitones = run->notes[at];
  // With a count of 3 the positions go 0, 1, 2, 0.
  position.store(uint8_t((at + 1) % run->count), std::memory_order_relaxed);
  return true;
}

int32_t ArpScaleIndexSemitones(const uint8_t* scale, int32_t index) {
  const uint8_t* steps = nullptr;
  int32_t count = ScaleSteps(scale, &steps);
  // With steps 2,2,1,2,2,2,1 (count 7, octave 12), index 9 is 1 octave and 2 steps, 4 + 12 = 16;
  // index -1 is octave -1 and 6 steps, 11 - 12 = -1.
  int32_t octaves = FloorDiv(index, count), within = index - octaves * count, semitones = 0;
  for (int32_t k = 0; k < within; ++k) semitones += steps[k];
  return semitones + octaves * OctaveOf(steps, count);
}

int32_t ArpScaleNeighbour(const uint8_t* scale, int32_t note, int32_t direction) {
  const uint8_t* steps = nullptr;
  int32_t count = ScaleSteps(scale, &steps);
  int32_t octave = OctaveOf(steps, count);
  // The tones of the octave below the note's, its own and the next, from the root below it
  // (a scale has fewer than kArpScaleBytes steps).
  int32_t base = FloorDiv(note, octave) * octave;
  int32_t tones[3 * kArpScaleBytes], n = 0;
  for (int32_t o = -1; o <= 1; ++o) {
    int32_t t = base + o * octave;
    for (int32_t k = 0; k < count; ++k) {
      tones[n++] = t;
      t += steps[k];
    }
  }
  // In a major scale, note 5 goes up to 7 and down to 4; note 6, between tones, goes up to 7 and
  // down to 5.
  if (direction > 0) {
    for (int32_t k = 0; k < n; ++k)
      if (tones[k] > note) return tones[k];
    return note + octave;
  }
  for (int32_t k = n - 1; k >= 0; --k)
    if (tones[k] < note) return tones[k];
  return note - octave;
}

void BuildArpRunNotes(ArpStepRun* run, const uint8_t* patternScale, int32_t start, int32_t upLength,
                      int32_t downLength, uint8_t flags) {
  // At most 24 per part keeps the start plus 23 more, and 24 for the second part, within the 48
  // notes.
  upLength = std::clamp(upLength, 0, kArpMaxRunPart);
  downLength = std::clamp(downLength, 0, kArpMaxRunPart);
  run->position = 0;
  run->count = 0;
  // Position and count are reset first, so a step set to fewer than two notes loses any earlier
  // run.
  if (upLength + downLength <= 1) return;
  // The start counts in the pattern's scale, but the parts step in run->upScale and
  // run->downScale, which must be filled before the call.
  int32_t note = ArpScaleIndexSemitones(patternScale, start);
  int32_t n = 0;
  // Each note is clamped to -127..127 to fit the int8_t notes.
  auto add = [&](int32_t value) { run->notes[n++] = int8_t(std::clamp(value, -127, 127)); };
  add(note);
  for (int32_t k = 1; k < upLength; ++k) {
    // Up length 3 and down length 2 in a major scale from index 0, with only the second-down flag,
    // give 0, 2, 4, 2, 0, a count of 5.
    note = ArpScaleNeighbour(run->upScale, note, flags & kArpRunFirstDown ? -1 : 1);
    add(note);
  }
  for (int32_t k = 0; k < downLength && n < kArpMaxRunNotes; ++k) {
    note = ArpScaleNeighbour(run->downScale, note, flags & kArpRunSecondDown ? -1 : 1);
    add(note);
  }
  run->count = uint8_t(n);
}

void SetArpPatternScale(int32_t slot, int32_t pattern, const uint8_t* scale) {
  if (slot < 0 || slot >= kArpSlotCount || pattern < 0 || pattern >= kArpMaxPatterns) return;
  ArpState* st = &gArpStates[slot];
  int32_t size = 0;
  if (scale && scale[0] > 0 && scale[0] < kArpScaleBytes) {
    int32_t place = 0;
    for (int32_t k = 0; k < scale[0] && place < 12; ++k) {
      // Keeps only places above the last kept one, so a step of 0 adds no second tone; steps
      // 2,2,1,2,2,2,1 give 0,2,4,5,7,9,11, size 7, with place 12 ending the loop.
      if (k == 0 || place > st->patternScale[pattern][size - 1]) st->patternScale[pattern][size++] = uint8_t(place);
      place += scale[1 + k];
    }
  }
  st->patternScaleSize[pattern] = uint8_t(size);
}
