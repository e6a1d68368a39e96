// The drum sets: the standard drum names ('DRUM' 128, a count and the names), their weights
// ('DWGT' 128, u16 by name number) and the sets ('DSET', the preferences file's; the program
// ships its own as 'DSEt' and copies them in at start-up). A set is the custom name count, four
// zero bytes, the name number of each note 0..127 (0 none, 1..127 a standard name, 128 + k
// custom name k), then the custom names (eight zero bytes and a length-prefixed name each,
// padded to an even length).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr ResType kDrumSetResType = FourCC("DSET");
constexpr Size kDrumSetHeaderBytes = 134;
// A custom name's entry: this many zero bytes, then the length-prefixed name.
constexpr Size kCustomDrumNameLead = 8;
constexpr int32_t kDrumSetNameNumbers = 6;
constexpr uint8_t kFirstCustomDrumName = 128;

// Once at start-up, with the preferences resource file current (nothing when it is not open):
// when it holds no 'DSET', every shipped set is copied into it under its id and name;
// otherwise, when it lacks the marker of the current shipped sets, its set 132 is replaced by
// the shipped one and the marker written. A file without a device-set table ('DIDS' 128)
// gets the shipped one.
void MergeDrumSetResources();
// The number of drum sets of the current resource file.
int16_t CountDrumSets();
// The number of the standard name equal to name in 'DRUM' 128 (names), or -1.
int16_t FindStandardDrumName(Handle names, ConstStr255Param name);
// Appends name as a custom name to a set (countOffset 0) or a drum map (countOffset 46):
// eight zero bytes and the name at the end, the block padded to an even size, the count at
// countOffset raised. Answers the name number (128 + the old count), or 0 when 128 custom
// names exist, the block is too short or memory runs out (reported; nothing changed).
uint8_t AddCustomDrumName(Handle block, ConstStr255Param name, int32_t countOffset);
// Custom name k taken out of a set: the notes that had it have no name, those of later custom
// names keep theirs (their numbers move down by one). False when the set has no name k.
bool RemoveCustomDrumName(Handle set, uint8_t k);

// Standard name n of 'DRUM' 128 (which the caller passes, or null) into out; false (out empty)
// when there is no such name.
bool GetStandardDrumName(Handle names, uint8_t n, Str255 out);
// Custom name k of the names that start at list and end at end; false when there is no k-th.
bool NthCustomDrumName(const uint8_t* list, const uint8_t* end, uint8_t k, Str255 out);
// A note's drum name by a drum map (its name numbers and custom names): the standard or custom
// name; a number past the standard list that is below 128 gives standard name 0. False (out
// empty) when the note has no name number, the custom name is missing or there are no names:
// the caller shows the note's name.
bool GetDrumMapNoteName(Handle map, Handle names, uint8_t note, Str255 out);
