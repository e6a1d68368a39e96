// Naming a set of notes as a chord: the chord table built from the chord presets (one entry
// per item of the chord record's menu: its pitch-class mask, its steps and its name, sorted
// triads with a major third first), and the search that finds an entry for a mask, also
// among inversions and incomplete chords. The arpeggiator's window names the held notes with
// it. Main thread: a rebuild makes the new table before it replaces the old one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

struct ChordEntry {
  uint16_t mask = 1;        // bit p: pitch class p above the root is a tone
  uint8_t steps[16] = {};   // stepCount and the 15 steps of the preset block
  Str31 name = {0};         // the preset's name, at most 15 characters
};

extern std::vector<ChordEntry> gChordTable;

// Bit 0, then the running sum of the counted steps (count byte first) modulo 12; 1 for none.
uint16_t PitchClassMask(const uint8_t* intervals);
// The 12-bit mask one semitone down: m >> 1, with bit 11 set when bit 0 was.
uint16_t RotatePitchMask(uint16_t m);
// One entry per chord menu item, sorted; -50 when an item's preset is missing (the old table
// stays), the memory error when the table cannot be made.
OSErr BuildChordTable();
// Names the chord of the counted intervals above root: 1 when one was found, and in mode 0
// the root's letters and the entry's name in text, in any other mode the root's note number
// in text[0]. text is emptied first.
int32_t NameChord(int32_t root, const uint8_t* intervals, StringPtr text, int32_t mode);
// The name of the chord of the notes marked (non-zero) in held[0..127], kept in a static
// text that changes only when the name does; empty for no name, one note's letters for one.
ConstStringPtr NameHeldChord(const uint8_t* held);
