// A pattern's own scale and its steps' runs, built from the slot image for the engine
// (sequencer/midi/arpeggiator/arp_step_runs.h): the pattern's scale byte (+11) names a scale preset, a
// step's bytes 10..15 its run. Whatever edits those bytes, or moves steps, builds again.
//
// Main thread; the presets are read first and the engine is held off (HoldClock) only while
// the runs and scales are copied in.
#pragma once

#include <cstdint>

#include "sequencer/midi/arpeggiator/arp_step_runs.h"

// The scale preset of a pattern's scale byte: 3 is none (0), a preset id n is stored as n + 3.
uint32_t ArpPatternScalePreset(const uint8_t* pattern);
void SetArpPatternScalePreset(uint8_t* pattern, uint32_t id);
// The 16 bytes of the pattern's scale; false (and the chromatic scale) when it has none.
bool ReadArpPatternScale(const uint8_t* pattern, uint8_t* scale);
// The 16 bytes of a run part's scale: 0 the pattern's, else a scale preset, or a chord preset
// with chord set.
void ReadArpRunScale(const uint8_t* pattern, uint32_t id, bool chord, uint8_t* scale);
// The step's run made again from its settings (its start, lengths, flags and scales), and the
// pattern's scale handed to the engine.
void BuildStepRun(uint8_t* slot, int32_t pattern, int32_t step);
// Every pattern's scale and every step's run of the slot made again.
void RebuildArpSlotRuns(uint8_t* slot);
