/*
 * Edits one arpeggiator pattern in place inside a slot image. Step fields are big-endian 16-bit
 * values read and written by Field and SetField, and whole steps are moved with memcpy of
 * kArpStepBytes. RandomizeArpPattern draws in a fixed order: mode, scale and chance first, then
 * the transpose and velocity rows, then RandomizeLengths for the length row, then the tone row,
 * and finally RandomizeTiming for the bytes that cover the whole pattern. Shuffle, fill and rotate
 * work only within the clamped step count, while transpose touches all kArpMaxSteps.
 * ClearArpPattern sets up a slot's version and resolution on first use, and the two formatters
 * turn tone codes and scale indices into grid text.
 */
#include "performance/keyboard/arp_patterns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/random_numbers.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "platform/memory/byte_order.h"
#include "song/conductor/timebase.h"
#include "sequencer/midi/arpeggiator/arp_step_runs.h"

const uint8_t kArpNoteValueCodes[kArpNoteValueItems] = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 16, 17};

namespace {

constexpr uint8_t kDefaultFixedNotes[8] = {36, 38, 42, 44, 46, 51, 53, 41};
constexpr int32_t kCurrentVersion = 9;
constexpr int32_t kDefaultSteps = 16;
constexpr uint16_t kMajorScaleMask = 0xAB5;  // pitch classes 0, 2, 4, 5, 7, 9, 11
constexpr const char* kToneNames[4] = {"Chord", "Low Note", "High Note", "Random"};

// SetField keeps only the low 16 bits of value, so 40000 is stored and read back as -25536.
int16_t Field(const uint8_t* step, int32_t offset) { return int16_t(ReadU16BE(step + offset)); }
void SetField(uint8_t* step, int32_t offset, int32_t value) { WriteU16BE(step + offset, uint16_t(int16_t(value))); }

// Exchanges two whole steps through a temporary copy of kArpStepBytes.
void SwapSteps(uint8_t* pattern, int32_t a, int32_t b) {
  uint8_t kept[kArpStepBytes];
  std::memcpy(kept, ArpStep(pattern, a), kArpStepBytes);
  std::memcpy(ArpStep(pattern, a), ArpStep(pattern, b), kArpStepBytes);
  std::memcpy(ArpStep(pattern, b), kept, kArpStepBytes);
}

// The stored count byte is clamped to 0..kArpMaxSteps, so loops bounded by it never run past the
// step table.
int32_t StepCount(const uint8_t* pattern) { return std::clamp<int32_t>(pattern[kArpStepCount], 0, kArpMaxSteps); }

// Draws again until a value in -24..24 fits. Adding 24 keeps the modulus non-negative, so -1 is
// tested as pitch class 11 and -23 as class 1, which the mask rejects when onScale is set.
int32_t RandomInterval(bool onScale) {
  for (;;) {
    int32_t v = RhythmRandomInRange(-24, 24);
    if (!onScale || (kMajorScaleMask >> ((v + 24) % 12) & 1)) return v;
  }
}

// Draws 0..65535, and for command 18 zeroes the value 23 times in 24. A value above 16 is then
// redrawn in 0..16 seven times in 8, and 5..15 fall back to 0. Results are therefore 0, the names
// 1..4, 16, or a rare large value that reads as 16 plus a held-note mask; a redraw of 9, for
// example, returns 0.
int32_t RandomTone(int32_t command) {
  int32_t v = int32_t(RandomBelow(65536));
  if (command == 18 && RandomBelow(24) != 0) v = 0;
  if ((v < 0 || v > 16) && RandomBelow(8) != 0) v = int32_t(RandomBelow(17));
  return v >= 5 && v <= 15 ? 0 : v;
}

// The length row: rests fall on even and odd steps with two running chances.
void RandomizeLengths(uint8_t* pattern, int32_t chance) {
  // Each parity keeps its own chance. A rest on one parity halves the other parity's chance, and a
  // step that plays copies the other parity's chance into its own. With chance 50, a rest on step
  // 0 drops step 1's chance to 25; if step 1 then plays, its chance becomes 50 again.
  int32_t chances[2] = {chance, chance};
  for (int32_t s = 0; s < kArpMaxSteps; ++s) {
    int32_t p = s & 1;
    // About 64 steps in 100 get a length code 0..23 and the others 0; a rest chosen below replaces
    // either.
    int32_t value = RandomBelow(100) > 35 ? RhythmRandomInRange(0, 23) : 0;
    if (int32_t(RandomBelow(100)) < chances[p]) {
      value = kArpLengthRest;
      chances[1 - p] /= 2;
    } else {
      chances[p] = chances[1 - p];
    }
    SetField(ArpStep(pattern, s), kArpStepLengthCode, value);
  }
}

void RandomizeTiming(uint8_t* pattern) {
  // Swing is drawn from 30..70 around the straight 50. The gate offset -40..40 is stored as a
  // signed byte only in modes 0..3 and then one time in four; otherwise it is 0.
  pattern[kArpSwing] = uint8_t(RhythmRandomInRange(30, 70));
  pattern[kArpGate] = uint8_t(int8_t(pattern[kArpMode] <= 3 && RandomBelow(4) == 0 ? RhythmRandomInRange(-40, 40) : 0));
  pattern[kArpPopupChoice] = uint8_t(RandomBelow(3));
  // Two times in three the count is 16 or 8, otherwise 2..31. When the count is not divisible by
  // three, the drawn code is replaced by 9 or 12 two times in three.
  int32_t steps = RandomBelow(3) != 0 ? (RandomBelow(2) ? 16 : 8) : RhythmRandomInRange(2, 31);
  pattern[kArpStepCount] = uint8_t(steps);
  static constexpr uint8_t kCodes[8] = {6, 8, 9, 11, 12, 14, 15, 16};
  int32_t code = kCodes[RandomBelow(8)];
  if (steps % 3 != 0 && RandomBelow(3) != 0) code = RandomBelow(2) ? 9 : 12;
  SetArpNoteValue(pattern, code);
}

}  // namespace

// Linear search of the pop-up table; a code that is not in it, such as 1, returns -1.
int32_t ArpNoteValueItem(int32_t code) {
  for (int32_t i = 0; i < kArpNoteValueItems; ++i)
    if (kArpNoteValueCodes[i] == code) return i;
  return -1;
}

void SetArpNoteValue(uint8_t* pattern, int32_t code) {
  // Out-of-range codes are clamped, not rejected. The tick length is read at the current
  // resolution and clamped to 1..65535, so the 16-bit field never holds 0 and never wraps.
  code = std::clamp(code, 0, kNoteValueCount - 1);
  pattern[kArpNoteValue] = uint8_t(code);
  WriteU16BE(pattern + kArpStepLength, uint16_t(std::clamp(gNoteValueTicks[code], 1, 0xFFFF)));
}

void ClearArpPattern(uint8_t* slot, int32_t index) {
  // Version 0 marks a slot that was never set up. Only then are the version, the cleared mark and
  // the resolution written, so clearing a pattern in a slot already in use leaves its header
  // alone.
  if (ReadU16BE(slot + kArpVersion) == 0) {
    WriteU16BE(slot + kArpVersion, kCurrentVersion);
    slot[kArpClearedMark] = 1;
    WriteU32BE(slot + kArpResolution, uint32_t(gTicksPerQuarter));
  }
  uint8_t* pattern = ArpPattern(slot, index);
  // Zeroes all kArpMaxSteps steps of the pattern, not only the counted ones.
  std::memset(pattern + kArpPatternHeaderBytes, 0, kArpMaxSteps * kArpStepBytes);
  std::memset(pattern + kArpPatternName, 0, kArpPatternNameBytes);
  pattern[kArpScale] = kArpNoScale;
  pattern[kArpSwing] = kArpStraightSwing;
  pattern[kArpGate] = 0;
  pattern[kArpNextPattern] = 0;
  pattern[kArpPopupChoice] = 0;
  pattern[kArpMode] = 0;
  pattern[kArpStepCount] = kDefaultSteps;
  SetArpNoteValue(pattern, kArpDefaultNoteValue);
  pattern[kArpRangeMode] = 0;
  pattern[kArpVelocityMode] = 0;
  // Patterns after the first take pattern 0's latch bit, so the whole slot latches alike; their
  // other flag bits stay as they were.
  if (index > 0) pattern[kArpFlags] = uint8_t((pattern[kArpFlags] & ~kArpLatch) | (ArpPattern(slot, 0)[kArpFlags] & kArpLatch));
}

void SetArpMode(uint8_t* pattern, int32_t mode) {
  // The clamped mode is stored, but the fixed-note test uses the mode as requested. The defaults
  // go in only when all twelve fixed key bytes are zero, so notes already set are never
  // overwritten, and only the first eight of the twelve are filled.
  pattern[kArpMode] = uint8_t(std::clamp(mode, 0, 6));
  if (mode != kArpFixedKeyMode) return;
  bool any = false;
  for (int32_t i = 0; i < 12; ++i) any |= pattern[kArpFixedKeys + i] != 0;
  if (any) return;
  std::memcpy(pattern + kArpFixedKeys, kDefaultFixedNotes, sizeof kDefaultFixedNotes);
  pattern[kArpWalkByte] |= kArpFixedNotesFilled;
}

void RandomizeArpPattern(uint8_t* pattern, int32_t command) {
  // Gives chance 0, 25 or 50, with 0 twice as likely because draws 0 and 3 both give it.
  int32_t draw = int32_t(RandomBelow(4));
  int32_t chance = 25 * (draw == 3 ? 0 : draw);
  // Mode 6 is drawn again until another comes up, so randomising never picks it.
  int32_t mode = RhythmRandomInRange(0, 6);
  while (mode == 6) mode = RhythmRandomInRange(0, 6);
  // The scale draw is made for every command, but only command 14 stores it with the mode. Other
  // commands read the flag already in the pattern.
  bool onScale = RandomBelow(2) != 0;
  if (command == 14) {
    pattern[kArpMode] = uint8_t(mode);
    pattern[kArpFlags] = uint8_t(onScale ? pattern[kArpFlags] | kArpScaleTable : pattern[kArpFlags] & ~kArpScaleTable);
  }
  onScale = pattern[kArpFlags] & kArpScaleTable;
  for (int32_t s = 0; s < kArpMaxSteps; ++s) {
    uint8_t* step = ArpStep(pattern, s);
    // Each row draws on its own: about 64 steps in 100 get a value and the others 0. The transpose
    // draw is also made for commands other than 14, and then discarded.
    bool set = RandomBelow(100) > 35;
    if (command == 14) SetField(step, kArpStepTranspose, set ? RandomInterval(onScale) : 0);
    set = RandomBelow(100) > 35;
    SetField(step, kArpStepVelocity, set ? RhythmRandomInRange(1, 127) : 0);
  }
  // Lengths and tones cover all kArpMaxSteps, including the steps beyond the count.
  RandomizeLengths(pattern, chance);
  for (int32_t s = 0; s < kArpMaxSteps; ++s)
    SetField(ArpStep(pattern, s), kArpStepChoice, RandomBelow(100) > 35 ? RandomTone(command) : 0);
  // Only command 14 changes swing, gate, pop-up choice, step count and note value.
  if (command == 14) RandomizeTiming(pattern);
}

void ShuffleArpSteps(uint8_t* pattern) {
  int32_t n = StepCount(pattern);
  // Each counted step is swapped with any counted step, itself included.
  for (int32_t s = 0; s < n; ++s) SwapSteps(pattern, s, int32_t(RandomBelow(uint32_t(n))));
}

void FillArpSteps(uint8_t* pattern) {
  int32_t n = StepCount(pattern);
  if (n == 0) return;
  // Steps from n on copy step s % n, which is always one of the originals. With n = 3, steps 3, 4
  // and 5 copy steps 0, 1 and 2, and step 31 copies step 1. The n == 0 return above keeps the
  // modulus off zero.
  for (int32_t s = n; s < kArpMaxSteps; ++s) std::memcpy(ArpStep(pattern, s), ArpStep(pattern, s % n), kArpStepBytes);
  pattern[kArpStepCount] = kArpMaxSteps;
}

void RotateArpSteps(uint8_t* pattern, int32_t direction) {
  int32_t n = StepCount(pattern);
  if (!pattern || n < 2 || direction == 0) return;
  // With n = 4 and steps a b c d, a positive direction bubbles d forward to give d a b c, and a
  // negative one gives b c d a. Only the sign of direction matters.
  if (direction > 0)
    for (int32_t s = n - 1; s > 0; --s) SwapSteps(pattern, s, s - 1);
  else
    for (int32_t s = 0; s < n - 1; ++s) SwapSteps(pattern, s, s + 1);
}

void TransposeArpSteps(uint8_t* pattern, int32_t by) {
  for (int32_t s = 0; s < kArpMaxSteps; ++s) {
    uint8_t* step = ArpStep(pattern, s);
    // The interval wraps at 16 bits, while the run start is a signed byte clamped to -127..127.
    SetField(step, kArpStepTranspose, Field(step, kArpStepTranspose) + by);
    step[kArpStepRunStart] = uint8_t(int8_t(std::clamp(int8_t(step[kArpStepRunStart]) + by, -127, 127)));
  }
}

void EnsureArpPatterns(uint8_t* slot, int32_t index) {
  index = std::clamp(index, 0, kArpMaxPatterns - 1);
  int32_t count = int32_t(std::min<uint32_t>(ReadU32BE(slot + kArpPatternCount), kArpMaxPatterns));
  // Patterns from the old count through index are cleared, and the count grows to index + 1. A
  // count already past index is left as it is.
  if (index >= count) {
    for (int32_t p = count; p <= index; ++p) ClearArpPattern(slot, p);
    WriteU32BE(slot + kArpPatternCount, uint32_t(index + 1));
  }
  // Afterwards, any pattern whose step count is 0 is cleared, which gives it 16 steps again.
  for (int32_t p = 0; p < ArpPatternCount(slot); ++p)
    if (ArpPattern(slot, p)[kArpStepCount] == 0) ClearArpPattern(slot, p);
}

int32_t GetArpChainStart(uint8_t* slot, int32_t pattern) {
  // Walk back: the pattern whose chain reaches this one first, bounded by the eight patterns.
  int32_t count = ArpPatternCount(slot);
  // Links are 1-based with 0 for none, so next 3 leads to pattern 2, and a link past the count
  // ends that walk. Each walk is capped at kArpMaxPatterns hops, so a loop that never reaches
  // pattern cannot spin forever. For example, if pattern 0 links to 2 and pattern 1 links to 1,
  // asking for 1 returns 0. Because a start reaches itself, the answer for a pattern below the
  // count is never above it.
  for (int32_t start = 0; start < count; ++start) {
    int32_t p = start;
    for (int32_t n = 0; n < kArpMaxPatterns; ++n) {
      if (p == pattern) return start;
      int32_t next = ArpPattern(slot, p)[kArpNextPattern];
      if (next == 0 || next - 1 >= count) break;
      p = next - 1;
    }
  }
  // Reached only for a pattern at or past the count.
  return pattern;
}

void FormatArpTones(int32_t code, char* buffer, bool plus, int32_t size) {
  if (size <= 0) return;
  std::string text;
  // Names are cut to size - 1 characters, or to 2 when size is below 6.
  if (code >= 1 && code <= 4) {
    text = kToneNames[code - 1];
    size_t room = size_t(size < 6 ? 2 : size - 1);
    if (text.size() > room) text.resize(room);
  } else if (code > 16) {
    for (int32_t k = 0; k < 16; ++k) {
      if (!((code - 16) >> k & 1)) continue;
      if (!text.empty()) text += '+';
      text += std::to_string(k + 1);
    }
  }
  // The plus is added before the final cut, so a buffer with no room left loses it. The copy
  // includes the terminator, so buffer must hold size bytes.
  if (plus) text += '+';
  if (int32_t(text.size()) > size - 1) text.resize(size_t(size - 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void FormatScaleDegree(int32_t index, char* buffer, int32_t bufferSize, const uint8_t* steps, int32_t size) {
  // The degree of each pitch class above the root; equal neighbours mark the lower one flat.
  static constexpr int32_t kDegrees[12] = {1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
  static constexpr uint8_t kChromatic[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  if (bufferSize <= 0) return;
  if (!steps || size <= 0) steps = kChromatic, size = 12;
  // Division rounds toward minus infinity here: with size 12, index -1 gives octave -1 and within
  // 11, not octave 0 and within -1.
  int32_t octave = index >= 0 ? index / size : -((-index + size - 1) / size);
  int32_t within = index - octave * size, semitones = 0;
  // The first within step sizes add up to the semitones above the root. Wide steps can pass 12,
  // and the excess carries into the octave below.
  for (int32_t k = 0; k < within; ++k) semitones += steps[k];
  int32_t pitchClass = semitones % 12;
  octave += semitones / 12;
  // Pitch class 11 is never marked flat because no class follows it. With the chromatic scale,
  // index 14 gives pitch class 2, degree 2 plus 7, so " 9". Index -1 gives class 11 and 7 - 7 - 2,
  // so " -2".
  bool flat = pitchClass < 11 && kDegrees[pitchClass] == kDegrees[pitchClass + 1];
  int32_t number = kDegrees[pitchClass] + 7 * octave - (index < 0 ? 2 : 0);
  std::snprintf(buffer, size_t(bufferSize), "%c%d", flat ? 'b' : ' ', number);
}
