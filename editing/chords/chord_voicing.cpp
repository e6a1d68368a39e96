/*
 * Voices chords: BuildScaleRun lays out eight notes from a preset block, and BuildChordNotes caps
 * that list, may give its notes random octaves, voice-leads it against gPreviousChord, may drop
 * the root to the bass, folds it into a range and inserts each note. gPreviousChord is the state
 * shared between calls: VoiceLead rewrites it after each led chord, and BuildChordNotes seeds it
 * when no previous chord was recorded. Voice leading builds candidates from every octave of the
 * chord's pitch classes, then picks for each previous note the nearest candidate, with distance
 * lowered by an interval-class bonus.
 */
#include "editing/chords/chord_voicing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/random_numbers.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/scales/scale_walker.h"

uint16_t gChordVoicingMode = 2;
uint16_t gChordNoteCount = 4;
int8_t gPreviousChord[16] = {0};

namespace {

// Bonus subtracted from a candidate's distance by its interval above the first note; the unison
// and interval 7 get none, and interval 10 is favored most.
constexpr int8_t kIntervalWeights[12] = {0, 1, 3, 3, 3, 3, 3, 0, 3, 3, 4, 2};
// Eight entries so that RandomBelow(8) picks evenly; 0 and ±12 come up twice as often as ±24.
constexpr int32_t kRandomOffsets[8] = {-24, -12, -12, 0, 0, 12, 12, 24};
// The cost given to a side with no candidate left.
constexpr int32_t kNoCost = 128;
constexpr int32_t kMaxOffsetRetries = 32;
// The octave loop stops after the first base above 111; with b 0 the bases run 0, 12, …, 120, and
// notes above 127 are dropped.
constexpr int32_t kLastOctaveBase = 111;

bool Holds(const uint8_t* list, int32_t note) {
  for (int32_t i = 1; i <= list[0]; ++i)
    if (list[i] == note) return true;
  return false;
}

// Mode 3: every note a random octave away; equal notes drawn again, a bounded number of times.
void RandomizeOctaves(uint8_t* list) {
  for (int32_t i = 1; i <= list[0]; ++i) RandomizeNoteOffset(&list[i]);
  // Each pass redraws the earlier of any two equal notes; after 32 passes duplicates may remain.
  for (int32_t tries = 0; tries < kMaxOffsetRetries; ++tries) {
    bool again = false;
    for (int32_t i = 1; i <= list[0]; ++i)
      for (int32_t j = i + 1; j <= list[0]; ++j)
        if (list[i] == list[j]) RandomizeNoteOffset(&list[i]), again = true;
    if (!again) return;
  }
}

// Every note whose interval above b (mod 12) occurs in the list, octave by octave from b, as
// a counted list (at most 128 notes: each fits 0..127 once).
std::vector<uint8_t> Candidates(const uint8_t* list, int32_t b) {
  bool present[12] = {};
  // The +12 and second modulo keep intervals below b in 0..11. C, E, G with b 0 mark 0, 4 and 7,
  // giving 0, 4, 7, 12, 16, 19, … as candidates.
  for (int32_t i = 1; i <= list[0]; ++i) present[((list[i] - b) % 12 + 12) % 12] = true;
  present[0] = true;
  std::vector<uint8_t> out(1, 0);
  for (int32_t base = b;; base += 12) {
    for (int32_t k = 0; k < 12; ++k)
      if (present[k] && base + k <= 127) out.push_back(uint8_t(base + k));
    if (base > kLastOctaveBase) break;
  }
  out[0] = uint8_t(out.size() - 1);
  return out;
}

struct VoiceLeading {
  std::vector<uint8_t> candidates;  // counted: candidates[1..count]
  int8_t weights[12];
  int32_t first = 0;
  // Running sum of chosen minus target over matched voices; it settles ties in ChooseVoice.
  int32_t drift = 0;
};

int32_t Cost(const VoiceLeading& v, int32_t index, int32_t target) {
  int32_t c = v.candidates[size_t(index)];
  // The +144 keeps the index non-negative, since c - first is at least -127.
  return std::abs(c - target) - v.weights[(c - v.first + 144) % 12];
}

// Chooses the note for one voice near target and appends it to out; false when the
// candidates ran out on both sides. Candidates count from 1; the first is never taken from
// below (its cost counts as kNoCost).
bool ChooseVoice(VoiceLeading& v, int32_t target, bool matched, uint8_t* out) {
  int32_t count = v.candidates[0];
  int32_t upper = 0, lower = 0;
  // When nothing is above the target, the search starts at the top candidate, and the lower side
  // is already spent.
  if (!FindNoteSplit(v.candidates.data(), count, target, &upper, &lower)) upper = count, lower = 1;
  int32_t lastUpper = 0;
  for (;;) {
    if (lower <= 1 && upper > count) return false;
    int32_t costLower = lower <= 1 ? kNoCost : Cost(v, lower, target);
    int32_t costUpper = kNoCost;
    if (upper <= count) costUpper = Cost(v, upper, target), lastUpper = upper;
    // A tie is settled by drift: positive drift zeroes the upper cost so the upper candidate wins,
    // otherwise the lower one does (when both costs were already 0, the lower wins).
    if (costLower == costUpper) (v.drift > 0 ? costUpper : costLower) = 0;
    int32_t chosen;
    // The index steps outward after each take, so a note already chosen makes the next pass try
    // the next candidate on that side.
    if (costUpper < costLower) chosen = v.candidates[size_t(upper++)];
    else if (lower > 1) chosen = v.candidates[size_t(lower--)];
    else return false;
    if (Holds(out, chosen)) continue;
    out[++out[0]] = uint8_t(chosen);
    if (matched) {
      int32_t marked = v.candidates[size_t(lastUpper > 0 ? lastUpper : std::max(lower, 1))];
      // A weight of -2 adds 2 to the cost of that interval class for the voices that follow.
      v.weights[(marked - v.first + 144) % 12] = -2;
      v.drift += chosen - target;
    }
    return true;
  }
}

// Steps 3 to 5: the voices of list chosen near the previous chord's notes, into list.
void VoiceLead(uint8_t* list, int32_t* lowest) {
  int32_t m = list[0], p = std::min<int32_t>(gPreviousChord[0], 15);
  uint8_t notes[kMaxChordNotes + 1];
  std::memcpy(notes, list, sizeof notes);
  VoiceLeading v;
  std::memcpy(v.weights, kIntervalWeights, sizeof v.weights);
  v.first = notes[1];
  int32_t sum = 0;
  for (int32_t i = 1; i <= p; ++i) sum += uint8_t(gPreviousChord[i]);
  // VoiceLead runs only when gPreviousChord holds notes, so p is at least 1.
  int32_t average = sum / p;
  *lowest = notes[1];
  for (int32_t i = 2; i <= m - 1; ++i) *lowest = std::min<int32_t>(*lowest, notes[i]);
  v.candidates = Candidates(notes, *lowest % 12);
  list[0] = 0;
  // Voices 1..p aim at the previous notes from the last one stored back to the first; later voices
  // aim at their average. The 32-voice bound ends the loop when skips keep the list short.
  for (int32_t voice = 1; list[0] < m && voice <= kMaxChordNotes * 2; ++voice) {
    bool matched = voice <= p;
    int32_t target = matched ? uint8_t(gPreviousChord[p - voice + 1]) : average;
    // A zero previous note is skipped without choosing.
    if (target == 0) continue;
    if (!ChooseVoice(v, target, matched, list)) break;
  }
  gPreviousChord[0] = int8_t(std::min<int32_t>(list[0], 15));
  for (int32_t i = 1; i <= gPreviousChord[0]; ++i) gPreviousChord[i] = int8_t(list[i]);
}

// Mode 4: the note of the lowest's pitch class becomes the bass, at or below the others.
void PutRootInBass(uint8_t* list, int32_t n, int32_t lowest) {
  int32_t bass = -1, bottom = 1;
  for (int32_t i = 1; i <= n; ++i) {
    // Example: notes 64, 67, 72 with lowest 60 give bass 72 and bottom 64; 72 drops to 60 and then
    // stops.
    if (list[i] < list[bottom]) bottom = i;
    if (list[i] % 12 == lowest % 12 && (bass < 0 || list[i] < list[bass])) bass = i;
  }
  if (bass < 0) {
    // When no note has the root's pitch class, the first note becomes the lowest note itself.
    list[1] = uint8_t(lowest);
    bass = 1;
    for (int32_t i = 1; i <= n; ++i)
      if (list[i] < list[bottom]) bottom = i;
  }
  while (list[bass] > list[bottom] && list[bass] >= 12) list[bass] = uint8_t(list[bass] - 12);
}

}  // namespace

int32_t NearestOctave(int32_t note, int32_t reference) {
  int32_t pc = ((note % 12) + 12) % 12;
  int32_t r = reference / 12 * 12 + pc;
  // Example: note 11 with reference 60 gives 71, which is 11 above, so 59 is returned.
  if (r - reference >= 6) r -= 12;
  else if (reference - r >= 6) r += 12;
  return r;
}

void FoldIntoRange(uint8_t* notes, int32_t count, int32_t low, int32_t high) {
  // count is also capped by the list's own count.
  for (int32_t i = 1; i <= count && i <= notes[0]; ++i) {
    int32_t n = notes[i];
    while (n > high && n - 12 >= 0) n -= 12;
    while (n < low && n + 12 <= std::min(high, 127)) n += 12;
    notes[i] = uint8_t(n);
  }
}

bool FindNoteSplit(const uint8_t* notes, int32_t count, int32_t note, int32_t* index, int32_t* below) {
  for (int32_t i = 1; i <= count; ++i) {
    if (notes[i] > note) {
      *index = i;
      *below = i - 1;
      return true;
    }
  }
  *index = count;
  *below = count - 1;
  return false;
}

void RandomizeNoteOffset(uint8_t* note) {
  *note = uint8_t(FoldIntoMidiRange(*note + kRandomOffsets[RandomBelow(8)]));
}

void BuildScaleRun(const uint8_t* block, uint8_t* notes, int32_t start) {
  std::memcpy(gChordScale.block, block, kPresetBlockSize);
  // The block is copied into the shared chord scale; a block that cannot be walked becomes
  // chromatic.
  if (!IsWalkablePresetBlock(gChordScale.block)) SetChromaticBlock(gChordScale.block);
  const uint8_t* b = gChordScale.block;
  int32_t count = PresetStepCount(b), above = 0;
  notes[0] = kChordRunLength;
  for (int32_t i = 0; i < kChordRunLength; ++i) {
    int32_t note = start + above + (PresetOctaveUp(b, above % 12) ? 12 : 0);
    notes[i + 1] = uint8_t(std::clamp(note, 0, 127));
    // Steps cycle through the preset's step count, so eight notes can span more than one pass
    // through the preset.
    above += PresetStep(b, i % count);
  }
}

int32_t GetVoicingStyle() {
  if (gChordNoteCount == 4) return PresetStepCount(gChordScale.block);
  // Counts 1–3 are kept as they are and 5 or more give one less, so 6 plays 5 notes.
  return gChordNoteCount < 4 ? gChordNoteCount : gChordNoteCount - 1;
}

int32_t BuildChordNotes(uint32_t time, uint8_t* notes, bool send, int32_t length, int32_t low, int32_t high) {
  int32_t n = GetVoicingStyle();
  if (n < 1 || notes[0] == 0) return 0;
  // Read before voicing, because VoiceLead rewrites gPreviousChord.
  bool hadChord = gPreviousChord[0] > 0;
  uint8_t list[kMaxChordNotes + 1] = {0};
  std::memcpy(list, notes, size_t(std::min<int32_t>(notes[0], kMaxChordNotes)) + 1);
  list[0] = uint8_t(std::min<int32_t>(list[0], kMaxChordNotes));
  if (gChordVoicingMode == 3) RandomizeOctaves(list);
  int32_t lowest = list[1];
  for (int32_t i = 2; i < list[0]; ++i) lowest = std::min<int32_t>(lowest, list[i]);
  bool leads = gChordVoicingMode >= 2 && gChordVoicingMode <= 4;
  if (leads && hadChord) {
    // The caller's buffer receives the capped, possibly randomized notes before leading changes
    // the list.
    std::memcpy(notes, list, size_t(list[0]) + 1);
    VoiceLead(list, &lowest);
  }
  n = std::min<int32_t>(n, list[0]);
  if (gChordVoicingMode == 4) PutRootInBass(list, n, lowest);
  if (low < high) FoldIntoRange(list, n, low, high);
  int32_t result = 0;
  for (int32_t i = 1; i <= n; ++i) result = InsertNoteAtTime(int32_t(time), list[i], gNoteEntryVelocity, send, length);
  if (!hadChord) {
    gPreviousChord[0] = int8_t(n);
    // The first chord seeds the memory, zero-padding unused slots so that later reads see no stale
    // notes.
    for (int32_t i = 1; i <= 15; ++i) gPreviousChord[i] = int8_t(i <= list[0] ? list[i] : 0);
  }
  return result;
}
