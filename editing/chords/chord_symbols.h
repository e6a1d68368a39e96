// Chord symbols: a root letter with an optional accidental, a chord-type text and an optional
// bass note after a slash ("C", "F#m7", "Bbmaj7/D"), read into a chord code and kept in the
// song as chord markers.
//
// Chord code (u16): the high byte the root as a key code (SpellPitchClass of the root with
// the minor flag cleared: circle-of-fifths place, 0x40 spelled with flats), bit 15 also set
// while the scale preset is 2 (minor keys); the low byte the chord type, the id of the 'CHRD'
// preset named by the type text (1 without a type text; the low bit set when the text names
// no preset). Bass (u32): 0 none, else 0x80000000 | the bass's pitch class.
//
// A chord marker is a MarkerRecord (song/conductor/markers.h) whose name is the symbol, whose
// value is the chord code and whose length is the chord's span in ticks.
//
// The chord types are the chord presets of the preferences file (performance/scales). Main
// thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint16_t kChordTypeNone = 1;
constexpr uint16_t kChordMinorPresetBit = 0x8000;
constexpr uint32_t kChordBassFlag = 0x80000000u;
constexpr int32_t kChordSymbolMax = 120;

// The length a new chord symbol takes, in ticks; ApplyChordSymbols remembers the last span.
extern uint16_t gDefaultChordLength;

// The 'CHRD' preset id of the preferences file (opened when it is not), detached (the caller
// disposes it); null when the file cannot be opened or has none.
Handle LoadChordResource(int16_t id);
// The id of the 'CHRD' preset named name (the preferences file current meanwhile), or -1.
int32_t FindChordTypeNamed(ConstStr255Param name);
// 1 when the symbol is no chord (nothing or only the root is valid), 0 for a chord.
int32_t ParseChordSymbol(ConstStr255Param symbol, uint32_t* bass, uint16_t* code);
// The type text of a chord type (the chord menu's item of that id) into text; empty for type
// 1 and for a type no item has.
void GetChordTypeText(uint16_t type, StringPtr text);
// The key code of a chord root: pitch's major spelling, the minor flag and typed accidentals
// left aside (and kept as they were).
uint8_t SpellChordRoot(int32_t pitch);
// The name of the tonic of keyCode (its bit 7 ignored) into name (at most 31 characters);
// returns its pitch class. The conductor key is put back.
int32_t RootNameFromKeyCode(uint8_t keyCode, StringPtr name);
// The index of the first marker whose span (tick .. tick + length - 1) holds tick; -1.
int32_t FindChordMarkerAt(uint32_t tick);
// Stores a chord marker at tick: the chord marker already at that tick is rewritten, else a
// new kind-1 marker is added.
OSErr StoreChordMarkerAt(ConstStr255Param symbol, uint32_t tick, uint16_t code, uint16_t length);
