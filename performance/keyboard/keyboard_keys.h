// The on-screen keyboard's keys: where each note lies in the key area (one octave 84 units
// wide, seven white keys of 12; rows 1..37 the upper zone of black and white keys, 37..59 the
// lower zone of white keys only) and which typing key plays which note.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

constexpr int32_t kKeyOctaveWidth = 84;
constexpr int32_t kKeyAreaHeight = 59;
constexpr int32_t kKeyUpperBottom = 37;
constexpr int32_t kWhiteKeyWidth = 12;
constexpr int32_t kTypingKeyCount = 48;
constexpr uint8_t kTypingOctaveUp = 254;
constexpr uint8_t kTypingOctaveDown = 255;

// The note under (x, y) of the key area (its top-left is 0, 0) with octave as its leftmost C
// (octave x 12); it may lie outside 0..127.
int32_t KeyboardNoteAtPoint(int32_t x, int32_t y, int32_t octave);
// The upper-zone rectangle of semitone s (0 = C) in the k-th shown octave.
Rect GetKeyUpperRect(int32_t k, int32_t s);
// The lower-zone rectangle of a white key; false for a black one.
bool GetWhiteKeyLowerRect(int32_t k, int32_t s, Rect* r);
// The role of a typing key by its virtual key code: semitone + 1 above the octave's C,
// kTypingOctaveUp or kTypingOctaveDown, 0 for none (every code from 48 on).
uint8_t TypingKeyRole(int32_t keyCode);
