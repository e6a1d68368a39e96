// Edits of one arpeggiator pattern as the arpeggiator panel makes them, written straight into
// the slot image that the engine plays (sequencer/midi/arpeggiator/arp_slots.h gives the layout): clear,
// the note value, randomise, shuffle, fill, rotate, transpose, the patterns a slot keeps, and
// the tone texts of the grid. Main thread; each edit is a run of plain byte stores.
#pragma once

#include <cstdint>

#include "sequencer/midi/arpeggiator/arp_slots.h"

// Header and pattern bytes the panel keeps besides the engine's.
constexpr int32_t kArpPanelShownByte = 8;    // slot 0: the panel is shown (the switch)
constexpr int32_t kArpSlotMaskByte = 18;     // presets: the slots stored in the file
constexpr int32_t kArpRemoteDataBytes = 20;  // presets: u32 length of the remote data after the records
constexpr int32_t kArpOctaveByte = kArpSlotOptionByte;
constexpr int32_t kArpPopupChoice = 6;
constexpr int32_t kArpScale = 11;
constexpr int32_t kArpPatternName = 32;
constexpr int32_t kArpPatternNameBytes = 32;
constexpr int32_t kArpImportedMode = 26;  // the mode byte of an imported preset, as it came
constexpr int32_t kArpStepSpread = 22;    // i8: an imported step's spread per tone, in semitones
constexpr uint8_t kArpNoScale = 3;
constexpr uint8_t kArpChainLoop = 0x80;
constexpr uint8_t kArpFixedNotesFilled = 0x20;  // walk byte bit 5
constexpr int32_t kArpNoteValueItems = 13;
constexpr int32_t kArpDefaultNoteValue = 9;     // the eighth note
constexpr int32_t kArpStraightSwing = 50;

// The note-value codes (into gNoteValueTicks) of the note value pop-up's items 1..13.
extern const uint8_t kArpNoteValueCodes[kArpNoteValueItems];
// The item (0..12) of a code; -1 when the pop-up has none.
int32_t ArpNoteValueItem(int32_t code);

// Clears a pattern: no steps set, 16 eighth-note steps, straight, no chain, no scale, no
// name; a slot without a version becomes version 9 at the current resolution.
void ClearArpPattern(uint8_t* slot, int32_t pattern);
// The note value code and the step length it gives at the current resolution.
void SetArpNoteValue(uint8_t* pattern, int32_t code);
// Mode 6 on a pattern without fixed notes fills the first eight with a drum kit's notes.
void SetArpMode(uint8_t* pattern, int32_t mode);
// Command 14 randomises everything, 15 the velocity, length and tone rows, 18 those rows with
// almost all tones cleared.
void RandomizeArpPattern(uint8_t* pattern, int32_t command);
// Every step within the count swapped with one chosen at random below the count.
void ShuffleArpSteps(uint8_t* pattern);
// The steps repeated until all 32 are used; the count becomes 32.
void FillArpSteps(uint8_t* pattern);
// The last step (of the count) to the front for direction > 0, the first to the end for < 0.
void RotateArpSteps(uint8_t* pattern, int32_t direction);
// Every one of the 32 steps' intervals (and their runs' starts) moved by by.
void TransposeArpSteps(uint8_t* pattern, int32_t by);
// Patterns up to index exist (cleared from the count on); every pattern without steps is
// cleared.
void EnsureArpPatterns(uint8_t* slot, int32_t index);
// The first pattern of the loop that pattern belongs to (following the next-pattern links).
int32_t GetArpChainStart(uint8_t* slot, int32_t pattern);
// A step's tone text: empty for 0 and 5..15, the name of 1..4, the held notes of 16 + mask
// as "1+3"; with plus a "+" added when room is left. At most size - 1 characters.
void FormatArpTones(int32_t code, char* buffer, bool plus, int32_t size);
// The name of interval index (scale steps from the root) of a scale given by its step sizes
// in semitones (size of them; none: twelve steps of one): "%c%d", 'b' when the degree of its
// pitch class is a flattened one (the degree table gives it and the next pitch class the same
// degree), else a blank, then the degree 1..7 plus 7 an octave, 2 less below the root (an
// octave below is " -8"). At most bufferSize - 1 characters.
void FormatScaleDegree(int32_t index, char* buffer, int32_t bufferSize, const uint8_t* steps, int32_t size);
