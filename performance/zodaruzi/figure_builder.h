// The figure builder of the pattern engine's styles 0..2: the chords of the time selection
// become arpeggio, bass and guitar figures: a step pattern of lengths and velocities laid over
// each chord's span in a pitch order that later chords of the same size keep.
#pragma once

#include <cstdint>

// k: 0 (style 0), 1..4 (style 1), 5..9 (style 2, built step patterns). True when a chord of two
// or more notes was played.
bool BuildFigure(int32_t k);

// The note-value tests of the figures.
bool IsDottedValue(int32_t len);
bool IsTripletValue(int32_t len);
bool IsDottedForMeter(int32_t len);
// The position among the first n pitches of the lowest (highest) pitch of class pc, the
// first of equals; 0 when none. The bass figure puts its root first with them.
int32_t LowestOfPitchClass(const uint8_t* sorted, int32_t pc, int32_t n);
int32_t HighestOfPitchClass(const uint8_t* sorted, int32_t pc, int32_t n);
