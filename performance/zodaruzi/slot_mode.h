// The slot mode of the Vezaze Zodaruzi window (check box 38): while it is on, every slot
// change and every octave transposition is logged with its place; switching it off renders
// the log into the track as one take, which then stands as the explored track's notes until
// kept or discarded. With the song stopped each logged slot's pattern over the time selection
// follows the one before; while the song plays (section mode: the transport runs, from Play
// to Stop) each change is logged at the song position and in the cycle's pass it came in, so
// that the take follows the switches as they were heard, pass after pass.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// One logged change (16 bytes, big-endian): slot code (0..7, 8 the source, -1 a stop), place
// (the time-selection start; the song position in section mode), pass, semitones.
constexpr int32_t kSlotLogRecordSize = 16;

extern uint8_t gRhythmSlotMode;
extern Handle gRhythmSlotLog;
extern Handle gRhythmSlotTake;

// True while the transport plays (Play to Stop) or the program plays sections.
bool IsRhythmSectionMode();
// A slot list of the session: none for a negative slot, fallback above 7.
Handle GetSlotList(Handle fallback, int32_t slot);
// Appends a record while the mode is on (slot -1 logs 8, a slot above 7 logs -1); a record
// that cannot be stored is left out.
void LogRhythmSlotChange(int32_t slot, int32_t value);
int32_t CountSlotLogRecords();
// Moves the notes of the selection in the eight slot lists by semitones (folded into 0..127).
void TransposeSlotLists(int32_t semitones);
// Switching the mode on starts the take (a copy of the source) and the log; switching it off
// renders them into the track.
void ToggleRhythmSlotMode(bool on);
void RenderRhythmSlotLog();
