// Step runs and pattern scales: what the arpeggiator plays for a step whose interval walks a
// run, and the scale a pattern's intervals count in.
//
// A step run is a list of notes, in semitones from the key the step plays: its start, then the
// notes of its first part, each one step of the first part's scale on from the one before (up,
// or down with the first-part flag), then those of its second part the same way in the second
// part's scale. Each time the step sends notes it plays the run's next note in place of its
// interval, and the run starts again after its last note. The runs of a slot live here, beside
// the slot image (whose step bytes 10..15 hold their settings and are what they are built
// from), so that a saved image holds no link to them.
//
// A scale is given as a preset block's first 16 bytes: the step count (1..15) and the steps in
// semitones (performance/scales/scale_walker.h); a count of 0 is the chromatic scale.
//
// The runs and scales are written on the main thread with the clock held (HoldClock) and read
// by the clock task.
#pragma once

#include <cstdint>

#include "sequencer/midi/arpeggiator/arp_slots.h"

constexpr int32_t kArpScaleBytes = 16;
constexpr int32_t kArpMaxRunPart = 24;                       // notes of one part
constexpr int32_t kArpMaxRunNotes = 2 * kArpMaxRunPart;

// Step bytes of a run's settings.
constexpr int32_t kArpStepUpScale = 10;     // u8 scale of the first part (0: the pattern's)
constexpr int32_t kArpStepDownScale = 11;   // u8 scale of the second part
constexpr int32_t kArpStepUpLength = 12;    // u8 notes of the first part, its start included
constexpr int32_t kArpStepDownLength = 13;  // u8 notes of the second part
constexpr int32_t kArpStepRunStart = 14;    // i8 the start, in the pattern's scale steps
constexpr uint8_t kArpRunFirstDown = 0x01;   // step flags: the first part goes down
constexpr uint8_t kArpRunSecondDown = 0x02;  // the second part goes down
constexpr uint8_t kArpRunUpChord = 0x10;     // the first part's scale is a chord preset
constexpr uint8_t kArpRunDownChord = 0x20;   // the second part's
// Slot byte 33, bit 0: runs start again with each new chord.
constexpr uint8_t kArpRunsRestartWithChord = 0x01;

struct ArpStepRun {
  uint8_t count = 0;     // notes; 0 or 1: the step has no run
  uint8_t position = 0;  // the note the step plays next
  uint8_t upScale[kArpScaleBytes] = {};
  uint8_t downScale[kArpScaleBytes] = {};
  int8_t notes[kArpMaxRunNotes] = {};
};

// The run of a step (null for an index out of range).
ArpStepRun* ArpStepRunAt(int32_t slot, int32_t pattern, int32_t step);
bool ArpStepHasRun(int32_t slot, int32_t pattern, int32_t step);
// Every run of a slot dropped.
void ClearArpStepRuns(int32_t slot);
// Every run of a slot back to its first note.
void RewindArpStepRuns(int32_t slot);
// Clock task: the note the step's run plays now (semitones from the played key), the run moved
// on; false when the step has no run.
bool TakeArpRunNote(int32_t slot, int32_t pattern, int32_t step, int32_t* semitones);

// The semitones of a scale's index steps from its root (negative below it); chromatic for a
// scale of no steps.
int32_t ArpScaleIndexSemitones(const uint8_t* scale, int32_t index);
// note (semitones from the root) moved one step of the scale up (direction > 0) or down: to the
// next tone of the scale above or below it, a note between two tones going to the nearer one
// in that direction.
int32_t ArpScaleNeighbour(const uint8_t* scale, int32_t note, int32_t direction);
// Fills run from a step's settings: the start in the pattern's scale, the two parts in their
// scales. A run of fewer than two notes is none.
void BuildArpRunNotes(ArpStepRun* run, const uint8_t* patternScale, int32_t start, int32_t upLength,
                      int32_t downLength, uint8_t flags);

// The scale a pattern's intervals count in (null or a count of 0: none, the intervals are
// semitones or the slot's other scales); its tones as intervals above the key's tonic.
void SetArpPatternScale(int32_t slot, int32_t pattern, const uint8_t* scale);
