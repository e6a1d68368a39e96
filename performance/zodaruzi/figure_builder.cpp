/*
 * Turns the selected notes into figures. CollectChords groups notes that start within a small
 * window into chords. PlayFigureChord lays a step pattern of step lengths, sounding lengths and
 * velocities over each chord's span, writing generated notes through the shared event template and
 * marking the chord notes for removal. BuildFigure clears the static state and draws the note
 * value, figure type and velocity table before collecting chords, so every chord reads the pattern
 * those draws set. Styles above 4 rebuild, shuffle or swap the step pattern per chord span, while
 * the pitch order is rebuilt only when the chord size changes.
 */
#include "performance/zodaruzi/figure_builder.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/modifier_keys.h"
#include "base/random_numbers.h"
#include "editing/event_cursor.h"
#include "editing/transforms/humanize.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/kit_groove.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"

namespace {

// Capacity of a step pattern: lengths, soundings, velocities and order entries each hold this
// many.
constexpr int32_t kSteps = 34;
// Most notes one chord holds; when the array fills, the chord is played at once.
constexpr int32_t kChordNotes = 18;
// Number of figure types drawn for each length spread (0..2); spread 0 allows only type 0.
constexpr int32_t kTypeBound[3] = {1, 6, 6};
// Velocity table lengths that FillStepVelocities may pick from.
constexpr int32_t kVelocityTableLengths[9] = {2, 3, 4, 4, 6, 8, 8, 12, 16};
// Per velocity spread (0..2), how far a voice's velocity may fall below and rise above the chord
// note's own; spread 0 copies it unchanged.
constexpr int32_t kBelow[3] = {0, 30, 40}, kAbove[3] = {0, 0, 20};
// Marks an order slot with no second or third voice; it lies above every voice index below
// kChordNotes.
constexpr uint8_t kNoVoice = 255;

// The step-weight table: row by the note-value index of L, column by the index of a length.
struct Weight {
  // column indexes gNoteValueTicks; weight is its share of the row's sum.
  int8_t column, weight;
};
// Example: row 0 sums to 70, so column 0 is drawn 50 times in 70 and columns 3 and 6 are each
// drawn 10 times in 70.
const std::vector<Weight> kWeights[16] = {
    {{0, 50}, {3, 10}, {6, 10}},
    {{1, 50}, {6, 20}, {9, 10}},
    {{2, 50}, {5, 20}, {8, 10}},
    {{0, 10}, {3, 50}, {6, 20}, {9, 10}},
    {{4, 50}, {6, 30}, {9, 5}},
    {{5, 50}, {8, 20}, {11, 10}},
    {{3, 10}, {6, 50}, {9, 30}, {12, 5}},
    {{7, 50}, {9, 10}, {12, 30}},
    {{5, 3}, {8, 50}, {11, 20}},
    {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 10}, {7, 1}, {9, 50}, {12, 25}},
    {{10, 50}, {12, 1}, {15, 12}},
    {{2, 1}, {3, 1}, {5, 2}, {6, 1}, {8, 3}, {11, 50}},
    {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 10}, {7, 1}, {9, 30}, {10, 1}, {12, 50}, {15, 2}},
    {{10, 10}, {13, 50}, {15, 1}},
    {{3, 1}, {5, 2}, {6, 1}, {8, 30}, {9, 1}, {11, 40}, {12, 4}, {14, 50}},
    {{0, 1}, {1, 1}, {3, 2}, {4, 1}, {6, 5}, {7, 1}, {9, 30}, {12, 32}, {15, 50}}};

// The pattern: everything of the working record from the step lengths through the step
// velocities, the part that is saved and swapped whole.
struct Pattern {
  // Ticks from one step's start to the next, cycled over lengthCount entries.
  int16_t stepLength[kSteps];
  // Sounding durations, cycled over stepCount entries independently of the lengths.
  uint16_t sounding[kSteps];
  int32_t stepCount, lengthCount, orderCount;
  // kind chooses how SetFigureDirection moves direction on each chord; direction 0 sorts pitches
  // high to low and 255 low to high; a nonzero tableLength makes velocity a table read at
  // tablePosition.
  uint8_t kind, direction, tableLength, tablePosition;
  // Added to every sounding table entry each time the table wraps, changing sign at ceiling and
  // floor.
  int8_t drift;
  uint8_t floor, ceiling;
  // second and third hold sorted-pitch indexes that sound with each order entry, or kNoVoice.
  uint8_t second[kSteps], third[kSteps], order[kSteps], velocity[kSteps];
};

// The run's whole state, one static instance cleared by BuildFigure; chord points at the events of
// the open chord and pitches holds their pitches in the same slots.
struct FigureState {
  uint8_t* chord[kChordNotes];
  // saved holds the first built pattern, which is swapped in and out with p on repeated spans.
  Pattern p, saved;
  uint8_t pitches[kChordNotes], sorted[kChordNotes];
  // previousSize is the size of the previous chord's figure; it is 0 until set and stays 0 for k 2
  // and 6.
  int32_t threshold, previousSize, patternCount;
  uint8_t octaveChance, patternInUse, lastPitch, previousRoot;
  // window is how far after chordStart a note may start and still join the chord; groupEnd caps
  // each chord's figure.
  int32_t chordStart, k, groupEnd, chordEnd, window;
  // stepCursor indexes sounding and lengthCursor indexes stepLength; they carry over between
  // chords unless a new pattern or PadOrCut resets them.
  int32_t stepCursor, lengthCursor, previousSpan, accumulatedSpan, density;
  int16_t count, voices;
  // result becomes 1 once any chord of two or more notes is figured.
  uint8_t result, option, bass, repeatChord;
  // ls and vs are the length and velocity spreads, each capped at 2.
  int32_t ls, vs, lengthPercent;
  // Set when appending a note fails; it stops all further collecting and playing.
  bool full;
};

int32_t Clamp127(int32_t v) { return std::clamp(v, 0, 127); }

void SaveFigurePattern(FigureState* s) { s->saved = s->p; }
void SwapFigurePattern(FigureState* s) { std::swap(s->p, s->saved); }

// Sets step i's length and derives its sounding: with length spread 0 the full length, otherwise
// base (half the length scaled by lengthPercent) plus a draw below spread. Example: len 480,
// lengthPercent 50 and ls 1 give base 120 and spread 240, so 120 plus a draw below 240.
void SetFigureStep(FigureState* s, int32_t len, int32_t i) {
  if (i < 0 || i >= kSteps) return;
  s->p.stepLength[i] = int16_t(len);
  if (s->ls == 0) {
    s->p.sounding[i] = uint16_t(std::max(len, 1));
    return;
  }
  int32_t base = MulDivRound(len / 2, s->lengthPercent, 100);
  int32_t spread = s->ls == 1 ? len / 2 : 2 * len / 3;
  if (s->lengthPercent != 0 && int32_t(RandomBelow(uint32_t(s->lengthPercent))) > 75) s->p.sounding[i] = uint16_t(std::max(len, 1));
  else s->p.sounding[i] = uint16_t(std::max(int32_t(RandomBelow(uint32_t(std::max(spread, 0)))) + base, 1));
}

void SetStepSounding(FigureState* s, int32_t i, int32_t len) {
  if (i < 0 || i >= kSteps) return;
  // When step 0 is dotted for the meter, the odd steps are the short partners of the pairs, so
  // their sounding is cut to a third.
  if ((i & 1) && IsDottedForMeter(s->p.stepLength[0])) len /= 3;
  s->p.sounding[i] = uint16_t(std::clamp(len, 1, 65535));
}

void SetFigureStepCount(FigureState* s, int32_t n) {
  // Counts below 2 become 8. A dotted first step takes the first of 16, 8 or 4 that lies below the
  // count, else 2; for example 8 becomes 4 and 20 becomes 16.
  int32_t c = n < 2 ? 8 : n;
  if (IsDottedForMeter(s->p.stepLength[0])) {
    int32_t smaller = 2;
    for (int32_t x : {16, 8, 4})
      if (x < c) {
        smaller = x;
        break;
      }
    c = smaller;
  }
  s->p.stepCount = std::min(c, kSteps);
}

// Mode 0 sorts low to high, 1 high to low, 2 flips the current direction on each call and 3 draws
// one; other modes leave it as it is.
void SetFigureDirection(FigureState* s, int32_t mode) {
  switch (mode) {
    case 0: s->p.direction = 255; break;
    case 1: s->p.direction = 0; break;
    case 2: s->p.direction = s->p.direction ? 0 : 255; break;
    case 3: s->p.direction = RandomBelow(2) != 0 ? 0 : 255; break;
    default: break;
  }
}

void ShuffleFigureSteps(FigureState* s) {
  // One to four swaps among the first lengthCount steps, moving each step's length and sounding
  // together.
  int32_t times = int32_t(RandomBelow(4)) + 1;
  for (int32_t i = 0; i < times; ++i) {
    int32_t a = int32_t(RandomBelow(uint32_t(s->p.lengthCount)));
    int32_t b = int32_t(RandomBelow(uint32_t(s->p.lengthCount)));
    std::swap(s->p.stepLength[a], s->p.stepLength[b]);
    std::swap(s->p.sounding[a], s->p.sounding[b]);
  }
}

// Makes n random swaps; a swap that touches a pitch equal to keep is skipped, so the bass note
// stays where it is.
void ShuffleChordPitches(FigureState* s, int32_t n, int32_t keep) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t a = int32_t(RandomBelow(uint32_t(n)));
    int32_t b = int32_t(RandomBelow(uint32_t(n)));
    if (s->pitches[a] != keep && s->pitches[b] != keep) std::swap(s->pitches[a], s->pitches[b]);
  }
}

// Moves note's pitch class into reference's octave, then shifts it an octave when it lies six or
// more semitones away. Example: note 60 with reference 67 places 60, seven below, so the result is
// 72.
int32_t NearestOctaveNote(int32_t note, int32_t reference) {
  int32_t placed = (reference / 12) * 12 + note % 12;
  if (placed - reference >= 6) placed -= 12;
  else if (reference - placed >= 6) placed += 12;
  return placed;
}

// The template's duration cut at end, then appended; true when memory is low.
bool ClipTemplateAndAppend(int32_t end) {
  int32_t time = int32_t(SeqEventTime(gEventTemplate));
  // Notes that reach end are shortened, so no figure note sounds past the chord's end.
  if (time + GetNoteDuration(gEventTemplate) >= end) SetTemplateDuration(end - time);
  return AppendGeneratedNote();
}

// --- the step pattern of k > 4 --------------------------------------------------------------

// Sets the steps over span; the number set. *left is the span the steps left over when the
// build stopped early (otherwise the last step takes it, so that the steps add up to span).
int32_t BuildPatternSteps(FigureState* s, int32_t span, int32_t L, int32_t* left) {
  // The cursors restart, so the new pattern plays from its first step.
  s->stepCursor = s->lengthCursor = 0;
  // The weight row comes from L's note-value index, and W is that row's total weight.
  int32_t row = std::min(NearestNoteValueIndex(L), 15);
  int32_t W = 0;
  for (const Weight& w : kWeights[row]) W += w.weight;
  int32_t last = gSixteenthNoteTicks, pos = 0, i = 0;
  bool early = false;
  while (span > 0 && i < kSteps) {
    // off is the position within an eighth, which is half a quarter.
    int32_t off = pos % std::max(gTicksPerQuarter / 2, 1);
    // On a non-triplet L near the start of an eighth, five times in six the step is
    // sixteenth-based: exactly a sixteenth when one sixteenth in, which brings pos to the next
    // eighth, otherwise the last drawn length again.
    if (!IsTripletValue(L) && off <= gSixteenthNoteTicks && RandomBelow(6) != 0) {
      int32_t len = off == gSixteenthNoteTicks ? gSixteenthNoteTicks : last;
      SetFigureStep(s, len, i++);
      pos += len;
      span -= len;
    } else {
      // Otherwise a weighted column is drawn and repeated until at least a sixteenth is added.
      // Example: in row 0, r 55 passes the 50 of column 0 and stops at column 3.
      int32_t r = int32_t(RandomBelow(uint32_t(std::max(W, 1)))), sum = 0;
      for (const Weight& w : kWeights[row])
        if ((sum += w.weight) > r) {
          last = gNoteValueTicks[w.column];
          break;
        }
      int32_t added = 0;
      do {
        SetFigureStep(s, last, i++);
        span -= last;
        added += last;
      } while (added < gSixteenthNoteTicks && span > 0 && i < kSteps);
      pos += added;
    }
    // After five steps, one chance in ten ends the pattern early, leaving the rest of the span
    // unset.
    if (i > 4 && RandomBelow(10) == 0) {
      early = true;
      break;
    }
    if (i > 33) break;
  }
  ++s->patternCount;
  *left = early ? span : 0;
  // Otherwise the last step absorbs the remainder, which is negative after an overshoot. Span 500
  // with steps 120, 120, 120 and 240 ends at -100, so the last step becomes 140 and the steps sum
  // to 500.
  if (!early && i > 0) SetFigureStep(s, std::max(s->p.stepLength[i - 1] + span, 1), i - 1);
  return i;
}

// On the first pattern only, silences about (100 - density)% of the i steps, giving each rest up
// to 100 random tries to find a sounding step. Example: 10 steps at density 70 ask for 3 rests.
void SetRests(FigureState* s, int32_t i, bool first, int32_t spanLeft) {
  int32_t r = MulDivRound(i, 100 - s->density, 100);
  if (first && r > 0)
    for (int32_t k = 0; k < r; ++k)
      for (int32_t guard = 0; guard < 100; ++guard) {
        int32_t x = int32_t(RandomBelow(uint32_t(i)));
        if (s->p.velocity[x]) {
          s->p.velocity[x] = 0;
          break;
        }
      }
  if (i > 1) {
    // Half the time the velocity table spans exactly the pattern's steps.
    if (RandomBelow(2) != 0) s->p.tableLength = uint8_t(i);
    int32_t lastLen = s->p.stepLength[i - 1] + spanLeft;
    // A last step that is shorter, with the left-over span, than half the step before it is
    // silenced.
    if (lastLen < s->p.stepLength[i - 2] / 2 && s->p.velocity[i - 1]) s->p.velocity[i - 1] = 0;
  }
  // When every step was asked to rest, step 0 sounds again at 64.
  if (r == i) s->p.velocity[0] = 64;
  s->p.stepCount = i;
  if (s->ls != 0) {
    int32_t x = int32_t(RandomBelow(uint32_t(i)));
    // With a length spread, one random step sounds its full length.
    s->p.sounding[x] = uint16_t(std::max<int32_t>(s->p.stepLength[x], 1));
  }
  s->p.lengthCount = i;
}

// Decides for a chord span whether the k > 4 pattern is rebuilt, reused, shuffled or swapped with
// the saved one. It returns 1 only when a new build would not fit one L, which tells
// PlayFigureChord to fit the chord as for k <= 4.
int32_t BuildStepPattern(FigureState* s, int32_t span, int32_t L) {
  s->accumulatedSpan += span;
  bool first = s->previousSpan == 0, same = span == s->previousSpan, longSpan = false;
  // Once a whole note of spans has accumulated, a coin decides whether this span counts as long,
  // which opens the swap and rebuild paths.
  if (s->accumulatedSpan >= gWholeNoteTicks) longSpan = RandomBelow(2) != 0;
  int32_t i = 0, left = 0;
  // k 9 builds only on the first chord: one to four runs (two runs, two times in three), each a
  // note value repeated, with the next value redrawn up to twice to differ.
  if (s->k == 9) {
    if (!first) return 0;
    int32_t runs = int32_t(RandomBelow(4)) + 1;
    uint32_t mask = RhythmSettings().NoteValueMask();
    int32_t x = RandomNoteValueForTempo(mask);
    s->previousSpan = span;
    if (RandomBelow(3) != 0) runs = 2;
    for (int32_t run = 0; run < runs && i < kSteps; ++run) {
      // The run length is 0 to 3 times 2, or times 3 for a triplet value, and at least 1.
      int32_t r = int32_t(RandomBelow(4)) * (IsTripletValue(x) ? 3 : 2);
      r = std::max(r, 1);
      for (int32_t k = 0; k < r && i < kSteps; ++k) SetFigureStep(s, x, i++);
      int32_t next = RandomNoteValueForTempo(mask);
      for (int32_t again = 0; again < 2 && next == x; ++again) next = RandomNoteValueForTempo(mask);
      x = next;
    }
  } else {
    // An unchanged span without the option flag or a long span mostly keeps the pattern;
    // lengthCount 0 makes LayChord's length cursor wrap to step 0 after each step.
    if (same && !s->option && !longSpan) {
      if (s->ls <= 1 || (s->ls == 2 && RandomBelow(2) == 0)) {
        s->p.lengthCount = 0;
        return 0;
      }
    }
    s->previousSpan = span;
    s->accumulatedSpan = 0;
    bool build;
    if (same) {
      // Once patternInUse is set, every later equal span swaps again, so the saved and current
      // patterns alternate.
      if (s->patternInUse || (longSpan && s->patternCount > 1 && RandomBelow(2) != 0)) {
        s->patternInUse = 1;
        SwapFigurePattern(s);
        return 0;
      }
      if (RandomBelow(3) == 0) {
        ShuffleFigureSteps(s);
        return 0;
      }
      build = true;
    } else if (first) {
      build = true;
    } else if (RandomBelow(10) == 0) {
      build = true;
    } else {
      if (RandomBelow(3) == 0) ShuffleFigureSteps(s);
      return 0;
    }
    if (build) {
      // A span shorter than one L cannot hold a built step.
      if (span < L) return 1;
      i = BuildPatternSteps(s, span, L, &left);
    }
  }
  SetRests(s, i, first, left);
  return 0;
}

// --- one chord ------------------------------------------------------------------------------

void PadOrCut(FigureState* s) {
  // Keeps the figure at the previous chord's size so that the kept pitch order still fits. A
  // smaller chord is padded with random notes of its own, moved an octave down (octaveChance up to
  // 10) or up; a larger one is cut. It skips when the sizes match, when the previous size is 0, or
  // when octaveChance is 0 and no pattern is swapped in.
  int32_t c = s->count;
  if (c == s->previousSize || (s->octaveChance == 0 && !s->patternInUse) || s->previousSize == 0) return;
  if (c < s->previousSize) {
    for (int32_t i = c; i < s->previousSize && i < kChordNotes; ++i) {
      int32_t j = int32_t(RandomBelow(uint32_t(c)));
      s->chord[i] = s->chord[j];
      s->pitches[i] = uint8_t(Clamp127(s->pitches[j] + (s->octaveChance <= 10 ? -12 : 12)));
      if (s->p.tableLength == 0) s->p.velocity[i] = s->p.velocity[j];
    }
  }
  s->count = int16_t(std::min(s->previousSize, kChordNotes));
  // The sounding cursor rejoins the length cursor.
  s->stepCursor = s->lengthCursor;
}

// Orders the count pitches by repeatedly taking the highest remaining one (direction 0) or the
// lowest (255). Each taken slot is overwritten with the direction value, which later passes skip.
void SortPitches(FigureState* s) {
  uint8_t work[kChordNotes];
  std::memcpy(work, s->pitches, sizeof work);
  for (int32_t n = 0; n < s->count; ++n) {
    int32_t best = -1;
    for (int32_t i = 0; i < s->count; ++i) {
      if (work[i] == s->p.direction) continue;
      if (best < 0 || (s->p.direction == 0 ? work[i] >= work[best] : work[i] <= work[best])) best = i;
    }
    if (best < 0) best = 0;
    s->sorted[n] = work[best];
    work[best] = s->p.direction;
  }
}

// Rebuilt only when the chord size changes, so chords of one size reuse the order. It starts with
// every voice once, then adds random voices that differ from the entry before: c - 2 draws for k
// <= 4, while for k > 4 an appended draw does not use up a round, so the order grows to the
// pattern's lengthCount.
void BuildOrder(FigureState* s) {
  int32_t c = s->count;
  if (c == s->previousSize) return;
  int32_t n = 0;
  for (int32_t i = 0; i < c && n < kSteps; ++i) {
    s->p.order[n] = uint8_t(i);
    s->p.second[n] = s->p.third[n] = kNoVoice;
    ++n;
  }
  for (int32_t r = 0; r <= c - 3; ++r) {
    int32_t x = int32_t(RandomBelow(uint32_t(c)));
    if (n > 0 && x == s->p.order[n - 1]) continue;
    if (n >= kSteps) break;
    if (s->k > 4 && n >= s->p.lengthCount) break;
    s->p.order[n] = uint8_t(x);
    s->p.second[n] = s->p.third[n] = kNoVoice;
    ++n;
    if (s->k > 4) --r;  // a round that appends does not count
    if (r < -kSteps) break;
  }
  s->p.orderCount = std::max(n, 1);
  // Style 0 plays the order as built.
  if (s->k <= 0) return;
  int32_t option8 = RhythmSettings().Option8();
  for (int32_t i = 0; i < s->p.orderCount; ++i) {
    if (s->k != 8) {
      int32_t a = int32_t(RandomBelow(uint32_t(s->p.orderCount))), b = int32_t(RandomBelow(uint32_t(s->p.orderCount)));
      // With a bass root, a swap that touches slot 0 is skipped so the root stays first; k 8 keeps
      // the order unswapped.
      if (!s->bass || (a != 0 && b != 0)) std::swap(s->p.order[a], s->p.order[b]);
    }
    // With more than one voice, each slot gets a second voice Option8 percent of the time, and
    // also a third from another slot when three voices are allowed.
    if (s->voices > 1 && int32_t(RandomBelow(100)) < option8) {
      int32_t x = int32_t(RandomBelow(uint32_t(s->p.orderCount)));
      s->p.second[i] = s->p.order[x];
      int32_t y = int32_t(RandomBelow(uint32_t(s->p.orderCount)));
      if (y != x && s->voices > 2) s->p.third[i] = s->p.order[y];
    }
  }
}

// Rotates the sorted pitches so that the note of keep's pitch class leads: the lowest such note
// when rising, the highest when falling. It is then placed near the previous root while the
// direction holds, or near the last pitch played otherwise. The function returns at once when that
// note is already first or absent, since both give position 0.
void PlaceBassRoot(FigureState* s, int32_t keep, bool directionKept) {
  int32_t c = s->count;
  int32_t idx = s->p.direction == 255 ? LowestOfPitchClass(s->sorted, keep % 12, c) : HighestOfPitchClass(s->sorted, keep % 12, c);
  if (idx == 0) return;
  std::rotate(s->sorted, s->sorted + idx, s->sorted + c);
  int32_t ref = directionKept ? s->previousRoot : s->lastPitch;
  if (ref != 0) s->sorted[0] = uint8_t(Clamp127(NearestOctaveNote(s->sorted[0], ref)));
  s->previousRoot = s->sorted[0];
  int32_t w = s->sorted[0];
  int32_t lo = RhythmSettings().Choice37(), hi = RhythmSettings().Choice38();
  bool firstHandled = true;
  // The notes rotated to the end are moved near the root, stepped by octaves (at most 10 times) to
  // keep the order's direction, and folded into the Choice37..Choice38 range when that range spans
  // more than an octave.
  for (int32_t i = std::max(c - idx, 0); i < c; ++i) {
    int32_t x = NearestOctaveNote(s->sorted[i], w);
    if (!firstHandled) {
      int32_t prev = s->sorted[i - 1];
      for (int32_t g = 0; g < 10 && (s->p.direction == 255 ? x <= prev : x >= prev); ++g) x += s->p.direction == 255 ? 12 : -12;
    }
    firstHandled = false;
    if (hi > lo + 12)
      for (int32_t g = 0; g < 10 && (x < lo || x > hi); ++g) x += x > hi ? -12 : 12;
    s->sorted[i] = uint8_t(Clamp127(x));
  }
}

// With a table, reads the next table entry; each wrap moves every sounding entry by drift and
// reverses drift when an entry passes ceiling or reaches floor. Without a table, each chord voice
// has its own entry, indexed by j; with a spread active it is jittered by RandomSigned(12) and
// written back, so values wander from chord to chord. A 0 is a rest.
int32_t NextVelocity(FigureState* s, int32_t* j, int32_t below) {
  int32_t x;
  if (s->p.tableLength) {
    x = s->p.velocity[s->p.tablePosition];
    if (++s->p.tablePosition >= s->p.tableLength) {
      s->p.tablePosition = 0;
      if (s->p.drift != 0) {
        int8_t drift = s->p.drift;
        for (int32_t i = 0; i < s->p.tableLength; ++i) {
          if (!s->p.velocity[i]) continue;
          int32_t v = s->p.velocity[i] + drift;
          if (v > s->p.ceiling) {
            v = std::min(v, 127);
            s->p.drift = int8_t(-drift);
          } else if (v <= s->p.floor) {
            v = std::max(v, 2);
            s->p.drift = int8_t(-drift);
          }
          s->p.velocity[i] = uint8_t(Clamp127(v));
        }
      }
    }
  } else {
    x = s->p.velocity[*j % std::max<int32_t>(s->count, 1)];
    if (x != 0 && below != 0) {
      x = std::clamp(std::max(x + RandomSigned(12), 2), 0, 127);
      s->p.velocity[*j % std::max<int32_t>(s->count, 1)] = uint8_t(x);
    }
  }
  *j = (*j + 1) % std::max<int32_t>(s->count, 1);
  return x;
}

// Writes the second voice, sorted pitch index v, an octave away when it is the main voice's
// pitch; the pitch written, or -1 when the buffer is full.
int32_t WriteSecondVoice(FigureState* s, int32_t end, int32_t v, int32_t main) {
  int32_t pitch = s->sorted[v];
  // A second voice on the main pitch would double it, so it moves an octave either way, folded
  // into MIDI range.
  if (pitch == s->sorted[main]) pitch = FoldNoteToMidiRange(pitch + (RandomBelow(2) != 0 ? 12 : -12));
  gEventTemplate[kEventData1] = uint8_t(pitch);
  return ClipTemplateAndAppend(end) ? -1 : pitch;
}

// Lays the step pattern over the chord from its start up to end, with the sounding lengths of
// working (the fitted copy: the pattern's own lengths stay for the chords that follow).
void LayChord(FigureState* s, int32_t end, int32_t below, const uint16_t* working) {
  // The first chord note is the template for every figure note; each step overwrites time,
  // duration, velocity and pitch.
  LoadTemplateFromEvent(s->chord[0]);
  gEventTemplate[kEventFlags] &= uint8_t(~kRemovalFlag);  // the chord note goes; its figure stays
  SetTemplateTime(s->chordStart);
  int32_t j = 0, orderPos = 0;
  int32_t guard = 0;
  // Steps run until the template time reaches end. Soundings cycle over stepCount and lengths over
  // lengthCount separately, so with 3 soundings and 2 lengths the pairing repeats every 6 steps.
  while (int32_t(SeqEventTime(gEventTemplate)) < end && guard++ < 100000) {
    SetTemplateDuration(working[s->stepCursor]);
    s->stepCursor = (s->stepCursor + 1) % std::max(s->p.stepCount, 1);
    int32_t x = NextVelocity(s, &j, below);
    if (x != 0) SetTemplateVelocity(x);
    int32_t o = s->p.order[orderPos];
    if (x != 0) {
      int32_t second = -1;
      // The second and third voices are written at the same time, before the main note; the third
      // is skipped when it would repeat the main or second pitch.
      if (s->p.second[orderPos] != kNoVoice && (second = WriteSecondVoice(s, end, s->p.second[orderPos], o)) < 0)
        return void(s->full = true);
      uint8_t third = s->p.third[orderPos];
      if (third != kNoVoice && s->sorted[third] != s->sorted[o] && s->sorted[third] != second) {
        gEventTemplate[kEventData1] = s->sorted[third];
        if (ClipTemplateAndAppend(end)) return void(s->full = true);
      }
    }
    orderPos = (orderPos + 1) % std::max(s->p.orderCount, 1);
    s->lastPitch = s->sorted[o];
    gEventTemplate[kEventData1] = s->sorted[o];
    // A zero velocity is a rest: the order and time still advance, but no note is written.
    if (x != 0 && ClipTemplateAndAppend(end)) return void(s->full = true);
    int32_t step = std::max<int32_t>(s->p.stepLength[s->lengthCursor], 1);
    s->lengthCursor = (s->lengthCursor + 1) % std::max(s->p.lengthCount, 1);
    SetTemplateTime(int32_t(SeqEventTime(gEventTemplate)) + step);
  }
}

// Keeps the chord notes that still sound past end plus the window, compacted to the front so they
// join the next chord, and returns how many there are.
int32_t Carry(FigureState* s, int32_t c, int32_t end) {
  int32_t n = 0;
  for (int32_t i = 0; i < c && n < kChordNotes; ++i) {
    uint8_t* e = s->chord[i];
    if (int32_t(SeqEventTime(e) + GetNoteDuration(e)) > end + s->window) {
      s->chord[n] = e;
      s->pitches[n] = s->pitches[i];
      ++n;
    }
  }
  s->count = int16_t(n);
  return n;
}

int32_t PlayFigureChord(FigureState* s, int32_t L, int32_t second) {
  int32_t vs = s->vs;
  int32_t below = kBelow[vs], above = kAbove[vs];
  // At velocity spread 1, two times in three the range shrinks to 1 below and 0 above.
  if (vs == 1 && RandomBelow(3) != 0) below = 1;
  int32_t c = s->count;
  // A lone note is not figured; with end 0 it carries into the next chord unless it ends within
  // the window.
  if (c <= 1) return Carry(s, c, 0);
  // When bass is on, keep is the chord's lowest pitch.
  int32_t keep = s->bass ? *std::min_element(s->pitches, s->pitches + c) : 0;
  int32_t end = std::min(s->chordEnd, s->groupEnd);
  uint16_t working[kSteps];
  bool asK0 = s->k <= 4;
  if (s->k > 4) {
    if (BuildStepPattern(s, end - s->chordStart, L) == 1) {
      asK0 = true;
    } else {
      std::memcpy(working, s->p.sounding, sizeof working);
      // With fewer step lengths than notes, the pitches are shuffled, keeping the bass note in
      // place.
      if (s->p.lengthCount < c) ShuffleChordPitches(s, c, keep);
    }
  }
  if (asK0) {
    std::memcpy(working, s->p.sounding, sizeof working);
    for (;;) {
      // d is one L, or c times L for a repeated style-0 chord. While d overruns end, chords of
      // four or more notes are shuffled and halved, and smaller ones halve L and every sounding.
      // Example: L 480, three notes and a span of 300 give L 240, which fits.
      int32_t d = (s->k == 0 && s->repeatChord) ? c * L : L;
      if (s->chordStart + d <= end) break;
      if (c >= 4) {
        ShuffleChordPitches(s, c, keep);
        c /= 2;
      } else {
        L /= 2;
        for (int32_t i = 0; i < s->p.stepCount; ++i) working[i] = uint16_t(std::max(working[i] / 2, 1));
        // When L is halved to 0, the chord is given up and its notes are carried.
        if (L == 0) return Carry(s, s->count, end);
      }
    }
    // The fitted L becomes step 0, with L / 3 at step 1.
    s->p.stepLength[0] = int16_t(L);
    s->p.stepLength[1] = int16_t(L / 3);
  }
  s->result = 1;
  // With second set, every chord starts the velocity table from its first entry.
  if (second) s->p.tablePosition = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    uint8_t* e = s->chord[i];
    // The chord notes are flagged for removal, so the figure replaces them.
    e[kEventFlags] |= kRemovalFlag;
    // Without a table, each sounding voice takes a velocity drawn around the note's own, within
    // below and above; at spread 0 it takes the note's own.
    if (s->p.tableLength == 0 && s->p.velocity[i] != 0)
      s->p.velocity[i] = below ? uint8_t(RhythmRandomInRange(std::max(e[kEventData2] - below, 0), std::min(e[kEventData2] + above, 127)))
                               : e[kEventData2];
  }
  int32_t all = s->count;
  // count becomes the fitted size, while all keeps the chord's full size for Carry.
  s->count = int16_t(c);
  PadOrCut(s);
  uint8_t previousDirection = s->p.direction;
  SetFigureDirection(s, s->p.kind);
  SortPitches(s);
  BuildOrder(s);
  // k 2 and 6 never record a size, so each chord gets a fresh order and no padding.
  if (s->k != 2 && s->k != 6) s->previousSize = s->count;
  // While only one pattern has been built, it is saved for later swaps.
  if (s->patternCount == 1) SaveFigurePattern(s);
  if (s->bass) PlaceBassRoot(s, keep, previousDirection == s->p.direction);
  LayChord(s, end, below, working);
  // Past the group end, the chord continues as plain notes with the original pitches and
  // velocities.
  if (!s->full && s->chordEnd > s->groupEnd) {
    SetTemplateTime(s->groupEnd);
    SetTemplateDuration(s->chordEnd - s->groupEnd);
    for (int32_t i = 0; i < std::min<int32_t>(s->count, kChordNotes); ++i) {
      gEventTemplate[kEventData1] = s->pitches[i];
      gEventTemplate[kEventData2] = s->chord[i][kEventData2];
      s->lastPitch = s->pitches[i];
      if (AppendGeneratedNote()) break;
    }
  }
  return Carry(s, all, end);
}

// Fills the step velocities around the note-entry velocity, 30 per spread step either way. For k
// <= 4, one time in six or at spread 0 every step is set to 64 and no table is set. Otherwise the
// table length comes from kVelocityTableLengths or from a draw of at least 2, and k > 4 fills all
// kSteps entries.
void FillStepVelocities(FigureState* s, int32_t second) {
  int32_t vs = s->vs, v = gNoteEntryVelocity;
  if (s->k <= 4) {
    int32_t r = int32_t(RandomBelow(6));
    if (r == 0 || vs == 0) {
      std::fill(s->p.velocity, s->p.velocity + kSteps, uint8_t(64));
      return;
    }
  }
  bool fill = RandomBelow(2) != 0;
  int32_t m = kSteps, n = 0;
  if (second == 0) {
    int32_t c = int32_t(RandomBelow(5));
    if (c == 0) m = 16, n = kVelocityTableLengths[RandomBelow(9)];
    else if (c == 1) n = kVelocityTableLengths[RandomBelow(9)];
    else if (c <= 3) m = 13;
  }
  if (n == 0) n = int32_t(RandomBelow(uint32_t(m - 2))) + 2;
  s->p.tableLength = uint8_t(n);
  int32_t N = s->k > 4 ? kSteps : n;
  if (fill) FillVelocityWalk(s->p.velocity, N, std::max(v - 30 * vs, 1), std::min(v + 30 * vs, 127));
  bool any = false;
  for (int32_t i = 0; i < N; ++i) {
    // For k <= 4, a step rests when a draw below 100 is at least density.
    if (s->k <= 4 && s->density <= int32_t(RandomBelow(100))) {
      s->p.velocity[i] = 0;
      continue;
    }
    if (!fill) s->p.velocity[i] = uint8_t(Clamp127(std::max(v + RandomSigned(30 * vs), 2)));
    any = any || s->p.velocity[i] != 0;
  }
  // Step 0 sounds when every step came out silent.
  if (!any || N <= 0) s->p.velocity[0] = uint8_t(Clamp127(std::max(v + RandomSigned(30 * vs), 2)));
  // Short tables with a spread get drift bounds: floor below the quietest step, ceiling above the
  // loudest, and a drift of up to vs times (127 - (hi - lo)) / 6. For example, lo 60 and hi 80
  // allow 17 per spread step.
  if (N <= 7 && vs != 0) {
    int32_t lo = 127, hi = 1;
    for (int32_t i = 0; i < N; ++i)
      if (s->p.velocity[i]) lo = std::min<int32_t>(lo, s->p.velocity[i]), hi = std::max<int32_t>(hi, s->p.velocity[i]);
    s->p.floor = uint8_t(Clamp127(lo - int32_t(RandomBelow(uint32_t(lo))) + 1));
    s->p.ceiling = uint8_t(Clamp127(hi + int32_t(RandomBelow(uint32_t(127 - hi)))));
    s->p.drift = int8_t(RandomSigned(vs * ((127 - (hi - lo)) / 6)));
  }
}

// Sets the sounding lengths for the figure type, while the step lengths stay at L. S is the scaled
// half of L plus 2, so L 480 at lengthPercent 50 gives 122. Type 0 keeps the single step unless a
// length spread is on, in which case 15 draws in 16 switch to type 5 (the default case).
void SetFigureType(FigureState* s, int32_t L, int32_t t) {
  int32_t H = L / 2, S = MulDivRound(H, s->lengthPercent, 100) + 2, ls = s->ls;
  if (t == 0) {
    if (ls == 0 || RandomBelow(16) == 1) return;
    t = 5;
  }
  switch (t) {
    case 1: {
      // Type 1: 1 to 8 steps (a count of 1 becomes 8), each a draw below bound plus S, cut to L
      // nine times in ten.
      int32_t bound = ls == 2 ? L + H : L - 4;
      SetFigureStepCount(s, int32_t(RandomBelow(8)) + 1);
      for (int32_t i = 0; i < s->p.stepCount; ++i) {
        int32_t x = int32_t(RandomBelow(uint32_t(std::max(bound, 0)))) + S;
        if (x > L && RandomBelow(10) != 0) x = L;
        SetStepSounding(s, i, x);
      }
      break;
    }
    case 2: {
      // Type 2: the first step sounds L and the rest share one shorter length; the count is 1 to
      // 8, or 4, 8 or 16.
      int32_t n = RandomBelow(2) != 0 ? int32_t(RandomBelow(8)) + 1 : 2 << (RandomBelow(3) + 1);
      SetFigureStepCount(s, n);
      s->p.sounding[0] = uint16_t(std::max(L, 1));
      int32_t x = int32_t(RandomBelow(uint32_t(ls == 2 ? H + L : H))) + S;
      for (int32_t i = 1; i < s->p.stepCount; ++i) SetStepSounding(s, i, x);
      break;
    }
    case 3: {
      (void)RandomBelow(2);  // drawn; the count does not depend on it
      // Type 3: as many steps as L fits in a quarter, up to 8 (fewer than two become 8), sharing
      // one length, with one random step sounding L.
      SetFigureStepCount(s, std::min(gTicksPerQuarter / std::max(L, 1), 8));
      int32_t x = int32_t(RandomBelow(uint32_t(2 * L / 3))) + S;
      for (int32_t i = 0; i < s->p.stepCount; ++i) SetStepSounding(s, i, x);
      SetStepSounding(s, int32_t(RandomBelow(uint32_t(s->p.stepCount))), L);
      break;
    }
    case 4: {
      int32_t e = L / 8;
      // Type 4: one step per L in two quarters, up to 8; the first sounds nearly L and the rest
      // are drawn upward from about e + S.
      SetFigureStepCount(s, std::min(2 * gTicksPerQuarter / std::max(L, 1), 8));
      s->p.sounding[0] = uint16_t(std::max(int32_t(RandomBelow(uint32_t(e))) + L - e, 1));
      for (int32_t i = 1; i < s->p.stepCount; ++i) SetStepSounding(s, i, int32_t(RandomBelow(uint32_t(std::max(L - e, 0)))) + e + S - 2);
      break;
    }
    default: {
      // Default: 4 or 8 steps, or a whole note divided by L when 2 is drawn. As e grows by L / 8
      // each step, the soundings spread further below L; one time in six, e starts larger and
      // shrinks instead. Example: L 480 gives 360 plus a draw below 120, then 300 plus a draw
      // below 180.
      int32_t e = L / 4, g = L / 8;
      int32_t n = 2 << RandomBelow(3);
      if (n == 2) n = gWholeNoteTicks / std::max(L, 1);
      if (RandomBelow(6) == 0) {
        e += g * n;
        g = -g;
      }
      SetFigureStepCount(s, n);
      for (int32_t i = 0; i < s->p.stepCount; ++i) {
        SetStepSounding(s, i, int32_t(RandomBelow(uint32_t(std::max(e, 0)))) + L - e);
        e += g;
      }
      break;
    }
  }
}

// Walks the selected notes in order, grouping those that start within window of the chord's start.
// A later note closes the chord at its start time, plays it and is examined again as the next
// chord's opener. Notes no longer than threshold are skipped only once the chord has new notes, so
// a note that opens a chord is taken whatever its length.
void CollectChords(FigureState* s, int32_t L, int32_t second) {
  int32_t carried = 0;
  for (uint8_t* e : SelectedNotes()) {
    if (s->full) break;
    for (int32_t again = 0; again < 2; ++again) {
      int32_t t = int32_t(SeqEventTime(e));
      if (s->count <= carried) {
        if (s->count == 0 || s->count == carried) {
          s->chordStart = s->chordEnd = t;
          // groupEnd is gRhythmGroupEnd clamped to the int32 range.
          s->groupEnd = int32_t(std::min<uint32_t>(gRhythmGroupEnd, 0x7FFFFFFF));
        }
      } else if (GetNoteDuration(e) <= s->threshold) {
        break;
      } else if (t > s->chordStart + s->window) {
        s->chordEnd = t;
        carried = PlayFigureChord(s, L, second);
        continue;  // the same event is examined again
      }
      s->chord[s->count] = e;
      s->pitches[s->count] = e[kEventData1];
      s->chordEnd = std::max<int32_t>(s->chordEnd, t + GetNoteDuration(e));
      // A full chord array is played at once.
      if (++s->count >= kChordNotes) carried = PlayFigureChord(s, L, second);
      break;
    }
  }
  if (!s->full) PlayFigureChord(s, L, second);  // the last chord (its draws come even when none is open)
}

// The figures' closing touch: the durations humanized over a sixteenth / 4, the duration
// range 4 percent for this call only; kind and range stay as the run's other styles see them.
void HumaniseFigureDurations() {
  gSelectionTransform.kind = kHumanizeDurations;
  gSelectionTransform.range = uint8_t(std::clamp(gSixteenthNoteTicks / 4, 0, 255));
  uint8_t kept = gSelectionTransform.durationPercent;
  gSelectionTransform.durationPercent = 4;
  TransformSelectedEvents();
  gSelectionTransform.durationPercent = kept;
}

}  // namespace

namespace {

// The position of the lowest (highest) pitch of class pc among the first n, the first of
// equals; 0 when none.
int32_t PositionOfPitchClass(const uint8_t* sorted, int32_t pc, int32_t n, bool highest) {
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (sorted[i] % 12 != pc) continue;
    if (found < 0 || (highest ? sorted[i] > sorted[found] : sorted[i] < sorted[found])) found = i;
  }
  return std::max(found, 0);
}

}  // namespace

int32_t LowestOfPitchClass(const uint8_t* sorted, int32_t pc, int32_t n) { return PositionOfPitchClass(sorted, pc, n, false); }
int32_t HighestOfPitchClass(const uint8_t* sorted, int32_t pc, int32_t n) { return PositionOfPitchClass(sorted, pc, n, true); }

bool IsDottedValue(int32_t len) {
  for (int32_t i : {1, 4, 7, 10, 13, 16})
    if (len == gNoteValueTicks[i]) return true;
  return false;
}

bool IsTripletValue(int32_t len) {
  for (int32_t i : {2, 5, 8, 11, 14})
    if (len == gNoteValueTicks[i]) return true;
  return false;
}

// In meters whose beats per bar is a multiple of 3, dotted values count as plain.
bool IsDottedForMeter(int32_t len) {
  if (gConductorState.beatsPerBar % 3 == 0) return false;
  return IsDottedValue(len);
}

// Draws kind and the second flag first, then sets the spreads and voices. When the note buffer
// opens, it sets up the pattern and collects chords; the generated notes are merged into the track
// in either case.
bool BuildFigure(int32_t k) {
  bool opt = IsOptionModifierDown();
  int32_t kind = int32_t(RandomBelow(4));
  int32_t second = int32_t(RandomBelow(2));
  static FigureState state;
  FigureState* s = &state;
  std::memset(s, 0, sizeof *s);
  RhythmSettingsView settings = RhythmSettings();
  // The spreads are capped at 2 because they index kBelow, kAbove and kTypeBound.
  s->ls = std::min<int32_t>(settings.LengthSpread(), 2);
  s->vs = std::min<int32_t>(settings.VelocitySpread(), 2);
  s->lengthPercent = settings.LengthPercent();
  s->voices = 1;
  // A bass part gets a bass root unless a draw below b is 0; for k > 0, b is 6 and kinds 2 and 3
  // become 0 and 1. Other parts with k > 0 get 2 or 3 voices.
  if (IsBassPart()) {
    int32_t b = 8;
    if (k > 0) {
      b = 6;
      if (kind > 1) kind &= 1;
    }
    s->bass = RandomBelow(uint32_t(b)) != 0;
  } else if (k > 0) {
    s->voices = int16_t(RandomBelow(2) + 2);
  }
  // Reads the conductor state just inside the selection, whose beatsPerBar IsDottedForMeter uses.
  GetConductorStateAt(int32_t(RhythmSelectionStart()) + 1);
  // BeginGeneratedNotes returns true on allocation failure, which skips the build.
  if (!BeginGeneratedNotes()) {
    s->p.kind = uint8_t(kind);
    // Kind 2 starts in a random direction and then flips on each chord.
    SetFigureDirection(s, kind == 2 ? 3 : kind);
    s->repeatChord = RandomBelow(6) == 0;
    s->threshold = gSixteenthNoteTicks / 2;
    // Example: a sixteenth of 120 ticks gives a threshold of 60 and a window of 57.
    s->window = s->threshold - s->threshold / 16;
    s->k = k;
    s->octaveChance = uint8_t(RandomBelow(20));
    int32_t L = RandomNoteValueForTempo(settings.NoteValueMask());
    s->density = RhythmRandomInRange(settings.DensityMin(), settings.DensityMax());
    s->p.stepLength[0] = int16_t(L);
    s->p.lengthCount = 1;
    // A dotted L is paired with a step of L / 3, so the pattern has two lengths.
    if (IsDottedForMeter(L)) {
      s->p.lengthCount = 2;
      s->p.stepLength[1] = int16_t(L / 3);
    }
    s->p.stepCount = s->p.lengthCount;
    SetStepSounding(s, 0, s->p.stepLength[0]);
    SetStepSounding(s, 1, s->p.stepLength[1]);
    int32_t t = 0;
    // Length spread 2 never keeps type 0, and a bass part redraws types 2 and 3 once.
    for (int32_t guard = 0; guard < 1000; ++guard) {
      t = int32_t(RandomBelow(uint32_t(kTypeBound[s->ls])));
      if (IsBassPart() && (t == 2 || t == 3)) t = int32_t(RandomBelow(uint32_t(kTypeBound[s->ls])));
      if (!(t == 0 && s->ls == 2)) break;
    }
    // The type is recorded in the lane result as (t + 1) << 2 and cleared again when nothing
    // plays.
    MarkCurrentLaneResult(uint8_t((t + 1) << 2));
    SetFigureType(s, L, t);
    FillStepVelocities(s, second);
    // With the option modifier down, one time in four, equal spans go on to build instead of
    // keeping the pattern.
    if (opt) s->option = RandomBelow(4) == 0;
    CollectChords(s, L, second);
    CollectSelectedNotes();
  }
  // A failed merge aborts the rhythm session.
  if (MergeGeneratedNotes() != noErr) gRhythmSession.abort = 1;
  if (s->result) {
    // At lengthPercent 100, half of the played figures get their durations humanized.
    if (s->lengthPercent == 100 && RandomBelow(2) != 0) HumaniseFigureDurations();
  } else {
    ClearCurrentLaneResult(kLaneFigureTypeMask);
  }
  SortRhythmTrack();
  return s->result != 0;
}
