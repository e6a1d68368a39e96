// The drum-kit builders' notes and helpers: the kit's instruments looked up by name in the
// current track's drum map, the notes marked in the session's note set and given map rows,
// rolls of decaying repeats, and the small selection helpers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory/mac_types.h"

constexpr int32_t kMaxKitEntries = 3;
constexpr int32_t kMaxKitCandidates = 16;

// One instrument's entries: count 0 when the map offers nothing (the entries keep the defaults).
struct KitInstrument {
  uint8_t entries[kMaxKitEntries] = {};
  int32_t count = 0;
};

// The notes the kit's instruments took so far (every instrument but the snare passes them over).
struct KitTaken {
  uint8_t notes[16] = {};
  int32_t n = 0;
  bool Has(uint8_t note) const;
  void Add(const uint8_t* entries, int32_t count);
};

// The lookup of one instrument (its names, up to two qualifiers, its defaults and the number
// of entries), with its draws: the matching notes of the track's rows in row order, else the
// defaults that match a name and then notes 1..127; notes the other instruments took (skip)
// are passed over.
void FindKitNotes(const uint8_t* defaults, int32_t entries, const char* name1, const char* name2,
                  const char* qualifier1, const char* qualifier2, const KitTaken* skip, KitInstrument* out);
// The note's drum name by the current track's map, upper-cased; "" without a name.
std::string GetDrumNameOfNote(uint8_t note);

// Every note below 128 marked in the note set and given a map row.
void MarkKitNotes(const uint8_t* notes, int32_t n);
// The template written when its note is 1..127 (signed byte above 0): note-set bit and append.
// True when memory is low.
bool AppendKitNote();
// A roll of n repeats after a hit at start over span: velocities halving or by two thirds.
// False when the buffer filled.
bool WriteDecayingRepeats(int32_t span, int32_t start, int32_t n);
// lo, hi scaled by p percent, a draw between them.
int32_t RandomPercentOfRange(int32_t lo, int32_t hi, int32_t p);
// Whole bars of the conductor state's length in the selection.
int32_t BarsInSelection();
// The row's note (rows count from 1) with mode bit 2: -1 when its per-note flag has bit 8, else
// 0; otherwise 1 when it lies in the drum view's selected range, which keeps notes as the
// selection and its hilite do (the note range short of all of it).
int32_t IsKitSlotChosen(const uint8_t* map, int32_t row, uint8_t mode, const uint8_t* flags);
