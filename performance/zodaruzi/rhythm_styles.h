// The pattern engine's styles that rework the notes already in the time selection: repeating
// (splitting) notes, thinning, clearing beats and shifting, strumming chords and rolls. Each
// answers whether it changed anything (a style that changes nothing failed and the engine
// draws another).
#pragma once

#include <cstdint>

// The smallest length the styles work with (sixteenth / 8, at least 1).
int32_t RhythmQuantum();
// The grid length the styles read (the editors' snap grid, at least 1).
int32_t RhythmGridLength();
// The window within which notes start together as a chord (h - h / 16, h = sixteenth / 2).
int32_t RhythmChordWindow();

// a, b: 0 halves each note, 1 splits it two thirds to one third, a length of 2 or more
// repeats it every a, b, a ... ticks. Its draws leave the generator's seed as it was.
bool RepeatNotes(int32_t a, int32_t b, int32_t unused);
// k: 0 thins the notes, 1 clears notes near drawn positions of the bar, 2 shifts some.
bool RearrangeNotes(int32_t k);
// Spreads the starts of the chords of the selection over spread ticks; withChance asks
// PassesVariationChance for each chord.
bool StrumChords(int32_t mode, int32_t spread, bool withChance);
// Turns every group of notes that start together into a roll.
bool BuildRolls();
