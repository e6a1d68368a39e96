#include "performance/keyboard/keyboard_keys.h"

namespace {

// Upper-zone boundaries of the semitones inside an octave; C starts at 0 for hit-testing.
constexpr int16_t kKeyUpperEdges[13] = {1, 9, 16, 21, 28, 37, 45, 52, 57, 64, 69, 76, 84};
// White keys 1..7 by semitone (0: a black key).
constexpr uint8_t kWhiteKeyIndex[12] = {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7};
// Semitones from one white key to the next (the major scale's steps).
constexpr uint8_t kWhiteKeySteps[7] = {2, 2, 1, 2, 2, 2, 1};

// By virtual key code: semitone + 1, 254 octave up, 255 octave down, 0 no role.
constexpr uint8_t kTypingKeyNotes[kTypingKeyCount] = {
      0,  14,  16,   0,  21,  19,  13,  15,  // key codes 0..7
     17,  18,   0,  20,   1,   3,   5,   6,  // key codes 8..15
     10,   8,   0,   2,   4,   0,   9,   7,  // key codes 16..23
      0,  14,  11,   0,   0,  16, 254,  15,  // key codes 24..31
     12, 255,  13,  17,   0,  26,  23,  30,  // key codes 32..39
      0,  28,   0,  25,  29,  22,  24,  27,  // key codes 40..47
};

}  // namespace

int32_t KeyboardNoteAtPoint(int32_t x, int32_t y, int32_t octave) {
  int32_t u = x % kKeyOctaveWidth;
  int32_t s = 0;
  if (y <= kKeyUpperBottom) {
    while (s < 11 && u >= kKeyUpperEdges[s + 1]) ++s;
  } else if (u > kWhiteKeyWidth) {
    for (int32_t n = (u - 1) / kWhiteKeyWidth, i = 0; i < n && i < 7; ++i) s += kWhiteKeySteps[i];
  }
  return (octave + x / kKeyOctaveWidth) * 12 + s;
}

Rect GetKeyUpperRect(int32_t k, int32_t s) {
  int32_t left = kKeyUpperEdges[s] + kKeyOctaveWidth * k, right = kKeyUpperEdges[s + 1] + kKeyOctaveWidth * k;
  if (s == 4) --right;
  return Rect{1, int16_t(left), int16_t(kKeyUpperBottom), int16_t(right)};
}

bool GetWhiteKeyLowerRect(int32_t k, int32_t s, Rect* r) {
  int32_t w = kWhiteKeyIndex[s];
  if (w == 0) return false;
  int32_t left = kWhiteKeyWidth * (w - 1) + kKeyOctaveWidth * k;
  *r = Rect{int16_t(kKeyUpperBottom), int16_t(left + 1), int16_t(kKeyAreaHeight), int16_t(left + kWhiteKeyWidth)};
  return true;
}

uint8_t TypingKeyRole(int32_t keyCode) {
  return keyCode >= 0 && keyCode < kTypingKeyCount ? kTypingKeyNotes[keyCode] : 0;
}
