// The pattern engine's random draws over the drawing layer's generator (Random through
// RandomBelow and RandomSigned): ranges, note values and the variation chance. Every draw of
// the engine goes through these or the two base ones, in the order the builders state, so
// that a stored seed replays a run.
#pragma once

#include <cstdint>

// lo + RandomBelow ((hi - lo + 1) & 0xFFFF).
int32_t RhythmRandomInRange(int32_t lo, int32_t hi);
// A length of the note-value table: entry 0 for mask 0; otherwise indexes drawn with
// RhythmRandomInRange (lo, hi) until bit (index & 31) of mask is set (lo..hi must hold one).
int32_t RandomNoteValue(int32_t lo, int32_t hi, uint32_t mask);
// RandomNoteValue (0, 17, mask), the mask first narrowed by the tempo in whole beats per
// minute when RandomBelow (2) is not 0 (a mask narrowed to nothing is kept whole).
int32_t RandomNoteValueForTempo(uint32_t mask);
// The narrowing alone: above 150 bits 0..13, 110..150 all but the three longest, below 110
// all but the seven longest.
uint32_t NarrowNoteValueMask(uint32_t mask, int32_t beatsPerMinute);
// RandomBelow (100) <= the chance for the settings' number of variations.
bool PassesVariationChance();
// The chance table by number of variations (0 for more than 11).
int32_t VariationChance(int32_t variations);
// The index of the note-value table entry nearest len (the first of equals).
int32_t NearestNoteValueIndex(int32_t len);
