/*
 * Builds 128-entry note maps from scale arithmetic and reverses time ranges of the current track.
 * DegreePitches turns a scale's steps into semitone offsets. LocateNoteInScaleSteps and
 * ScaleStepsNote convert in opposite directions between a note and a (degree index, offset) pair,
 * and the map builders move notes through that pair before folding the result with
 * FoldNoteToMidiRange. gInversionChoice and gTransposeChoices hold dialog choices between uses.
 */
#include "editing/transforms/note_maps.h"

#include <algorithm>
#include <cstdlib>

#include "editing/event_cursor.h"
#include "platform/memory/memory.h"
#include "song/events/event_filter_slots.h"
#include "song/events/event_seek.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"

uint8_t gInversionChoice = kInversionInvert;
TransposeChoices gTransposeChoices;

namespace {

struct ScalePreset {
  const char* name;
  int32_t count;
  // Slots past count are zero-filled by the aggregate initialisation.
  uint8_t steps[kMaxScaleSteps];
};

const ScalePreset kScalePresets[] = {
    {"Chromatic", 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"Natural Minor", 7, {2, 1, 2, 2, 1, 2, 2}},
    {"Major", 7, {2, 2, 1, 2, 2, 2, 1}},
    {"Harmonic Minor", 7, {2, 1, 2, 2, 1, 3, 1}},
    {"Melodic Minor", 7, {2, 1, 2, 2, 2, 2, 1}},
    {"Dorian", 7, {2, 1, 2, 2, 2, 1, 2}},
    {"Phrygian", 7, {1, 2, 2, 2, 1, 2, 2}},
    {"Lydian", 7, {2, 2, 2, 1, 2, 2, 1}},
    {"Mixolydian", 7, {2, 2, 1, 2, 2, 1, 2}},
    {"Major Pentatonic", 5, {2, 2, 3, 2, 3}},
    {"Minor Pentatonic", 5, {3, 2, 2, 3, 2}},
    {"Blues", 6, {3, 2, 1, 1, 3, 2}},
    {"Whole Tone", 6, {2, 2, 2, 2, 2, 2}},
};
constexpr int32_t kPresetCount = int32_t(sizeof(kScalePresets) / sizeof(kScalePresets[0]));

// Rounds toward negative infinity for positive b: FloorDiv(-1, 12) is -1 and FloorDiv(-13, 12) is
// -2, where plain division would give 0 and -1.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The semitones of each degree above the key.
void DegreePitches(const ScaleSteps& scale, int32_t* pitches) {
  // Degree 0 is the key itself; the major steps give 0, 2, 4, 5, 7, 9, 11.
  pitches[0] = 0;
  for (int32_t i = 1; i < scale.count; ++i) pitches[i] = pitches[i - 1] + scale.steps[i - 1];
}

// Keeps count within 1..12 so loops over the pitch arrays stay in bounds; a count of 0 acts as 1.
int32_t ValidCount(const ScaleSteps& scale) { return std::clamp(scale.count, 1, kMaxScaleSteps); }

// The note of the scale keyed at base nearest to note (the lower one on a tie).
int32_t NearestScaleNote(const ScaleSteps& scale, int32_t base, int32_t note) {
  int32_t pitches[kMaxScaleSteps];
  DegreePitches(scale, pitches);
  int32_t best = note, bestDistance = 1 << 30;
  // Searching the note's own octave and the octaves on either side always covers the nearest
  // degree.
  for (int32_t octave = FloorDiv(note - base, 12) - 1; octave <= FloorDiv(note - base, 12) + 1; ++octave) {
    for (int32_t d = 0; d < ValidCount(scale); ++d) {
      int32_t candidate = base + 12 * octave + pitches[d];
      int32_t distance = std::abs(candidate - note);
      // In C major, note 6 is 1 away from both 5 and 7; 5 is found first and 7 does not replace
      // it, so the lower note wins.
      if (distance < bestDistance || (distance == bestDistance && candidate < best)) {
        best = candidate;
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace

int32_t CountScalePresets() { return kPresetCount; }

const char* GetScalePresetName(int32_t preset) {
  // Presets are numbered from 1, and any number out of range gives an empty name.
  return preset >= 1 && preset <= kPresetCount ? kScalePresets[preset - 1].name : "";
}

ScaleSteps LoadScaleSteps(int32_t preset, int32_t key) {
  const ScalePreset& p = kScalePresets[preset >= 1 && preset <= kPresetCount ? preset - 1 : 0];
  ScaleSteps scale;
  scale.count = p.count;
  std::copy(p.steps, p.steps + kMaxScaleSteps, scale.steps);
  // Any integer becomes a pitch class 0..11; -1 becomes 11.
  scale.key = ((key % 12) + 12) % 12;
  return scale;
}

void LocateNoteInScaleSteps(const ScaleSteps& scale, int32_t note, int32_t* index, int32_t* offset) {
  int32_t pitches[kMaxScaleSteps];
  DegreePitches(scale, pitches);
  int32_t count = ValidCount(scale);
  int32_t relative = note - scale.key;
  int32_t octave = FloorDiv(relative, 12);
  int32_t within = relative - 12 * octave;
  // In D major (key 2), note 60 has relative 58, octave 4 and within 10, so the loop stops at
  // degree 5 (pitch 9), giving index 33 and offset 1.
  int32_t degree = 0;
  while (degree + 1 < count && pitches[degree + 1] <= within) ++degree;
  *index = octave * count + degree;
  *offset = within - pitches[degree];
}

int32_t ScaleStepsNote(const ScaleSteps& scale, int32_t index, int32_t offset) {
  int32_t pitches[kMaxScaleSteps];
  DegreePitches(scale, pitches);
  int32_t count = ValidCount(scale);
  // Floor division lets negative indexes work: in C major, index -1 is octave -1 and degree 6,
  // which is note -1.
  int32_t octave = FloorDiv(index, count);
  return scale.key + 12 * octave + pitches[index - octave * count] + offset;
}

int32_t SnapNoteToScale(const ScaleSteps& scale, int32_t note) {
  int32_t index = 0, offset = 0;
  LocateNoteInScaleSteps(scale, note, &index, &offset);
  // A note on the scale is returned unchanged.
  if (offset == 0) return note;
  const int32_t above = ScaleStepsNote(scale, index + 1, 0);
  // offset is the distance down to the degree below; a tie keeps the lower note because of the
  // strict comparison, so in C major note 6 gives 5.
  return above - note < offset ? above : note - offset;
}

int32_t TransposeInScale(const ScaleSteps& scale, int32_t note, int32_t steps, bool snap) {
  // After snapping, the offset found below is 0.
  if (snap) note = SnapNoteToScale(scale, note);
  int32_t index = 0, offset = 0;
  LocateNoteInScaleSteps(scale, note, &index, &offset);
  return FoldNoteToMidiRange(ScaleStepsNote(scale, index + steps, offset));
}

void BuildScaleToScaleMap(uint8_t* map, const ScaleSteps& from, const ScaleSteps& to) {
  std::fill(map, map + kNoteMapSize, uint8_t(0xFF));
  // Starting an octave below the keys covers the lowest notes.
  int32_t source = from.key - 12, target = to.key - 12;
  // The keys as the nearer pair: 8 or more semitones apart, the higher one goes an octave down
  // (moving the lower one would only put them further apart).
  if (std::abs(source - target) >= 8) (source > target ? source : target) -= 12;
  int32_t fromPitches[kMaxScaleSteps], toPitches[kMaxScaleSteps];
  DegreePitches(from, fromPitches);
  DegreePitches(to, toPitches);
  // Equal degree counts map each degree onto the same degree; otherwise each note is shifted by
  // the key distance and then pulled to the nearest note of the target scale.
  bool sameCount = ValidCount(from) == ValidCount(to);
  for (int32_t octave = 0;; ++octave) {
    int32_t base = source + 12 * octave;
    if (base > 127) break;
    for (int32_t d = 0; d < ValidCount(from); ++d) {
      int32_t note = base + fromPitches[d];
      if (note > 127) break;
      // The first octave starts below 0, and its negative notes are skipped.
      if (note < 0) continue;
      int32_t mapped = sameCount ? target + 12 * octave + toPitches[d]
                                 : NearestScaleNote(to, target, note + (target - source));
      map[note] = uint8_t(FoldNoteToMidiRange(mapped));
    }
  }
  // Notes off the source scale take the mapping of the note below, and gaps at note 0 become 0.
  // With keys 0 and 9, for example, target drops to -15, so the keys sit 3 semitones apart.
  for (int32_t k = 0; k < kNoteMapSize; ++k)
    if (map[k] == 0xFF) map[k] = k == 0 ? 0 : map[k - 1];
}

void BuildNoteMap(uint8_t* map, int32_t mode, int32_t source, int32_t target, const ScaleSteps& from,
                  const ScaleSteps& to, bool snapToScale) {
  switch (mode) {
    case kNoteMapScaleSteps: {
      int32_t sourceIndex = 0, targetIndex = 0, offset = 0;
      LocateNoteInScaleSteps(from, source, &sourceIndex, &offset);
      LocateNoteInScaleSteps(from, target, &targetIndex, &offset);
      // The step count is the difference of the two degree indexes: in C major, source 60 (index
      // 35) and target 64 (index 37) move every note 2 degrees, so 62 becomes 65.
      for (int32_t k = 0; k < kNoteMapSize; ++k)
        map[k] = uint8_t(TransposeInScale(from, k, targetIndex - sourceIndex, snapToScale));
      break;
    }
    case kNoteMapScaleToScale: BuildScaleToScaleMap(map, from, to); break;
    case kNoteMapOneNote: std::fill(map, map + kNoteMapSize, uint8_t(FoldNoteToMidiRange(target))); break;
    // kNoteMapKeep and any other mode leave map as it was.
    default: break;
  }
}

void BuildInversionMap(uint8_t* map, int32_t centre, bool chromatic, const ScaleSteps& scale) {
  int32_t centreIndex = 0, centreOffset = 0;
  // The centre is located once, and its offset is added to every mirrored note.
  LocateNoteInScaleSteps(scale, centre, &centreIndex, &centreOffset);
  for (int32_t k = 0; k < kNoteMapSize; ++k) {
    if (chromatic) {
      // Around centre 60, note 67 becomes 53.
      map[k] = uint8_t(FoldNoteToMidiRange(2 * centre - k));
      continue;
    }
    int32_t index = 0, offset = 0;
    LocateNoteInScaleSteps(scale, k, &index, &offset);
    // In C major around 64 (index 37), note 67 (index 39) goes to index 35, which is 60.
    map[k] = uint8_t(FoldNoteToMidiRange(ScaleStepsNote(scale, 2 * centreIndex - index, centreOffset)));
  }
}

void BuildSemitoneShiftMap(uint8_t* map, int32_t n) {
  // A positive n lowers notes: with n 2, map[60] is 58.
  for (int32_t k = 0; k < kNoteMapSize; ++k) map[k] = uint8_t(FoldNoteToMidiRange(k - n));
}

void BuildDrumRowShiftMap(uint8_t* map, const uint8_t* drumMap, int32_t n) {
  // Row numbers at or above 128 are ignored when counting, and row 0 marks a note without a row.
  const uint8_t* rows = drumMap + kDrumMapRowOfNote;
  int32_t count = 0;
  for (int32_t k = 0; k < kNoteMapSize; ++k)
    if (rows[k] < kNoteMapSize) count = std::max<int32_t>(count, rows[k]);
  for (int32_t k = 0; k < kNoteMapSize; ++k) {
    map[k] = uint8_t(k);
    if (count == 0 || rows[k] == 0 || rows[k] > count) continue;
    // C++ % keeps the sign of n, so the sum can leave 1..count by less than count and one wrap is
    // enough. With 10 rows, row 9 and n 3 give 2; row 2 and n -13 give -1, which wraps to 9.
    int32_t row = rows[k] + n % count;
    if (row < 1) row += count;
    if (row > count) row -= count;
    // The lowest note in the new row is chosen; if no note has that row, the note keeps its pitch.
    for (int32_t note = 0; note < kNoteMapSize; ++note)
      if (rows[note] == row) {
        map[k] = uint8_t(note);
        break;
      }
  }
}

void RetrogradeRange(uint32_t a, uint32_t b) {
  uint8_t* list = GetCurrentTrackEventsPtr();
  // With no list or an empty range there is nothing to do.
  if (!list || b <= a) return;
  bool moved = false;
  for (uint8_t* e = SeekEventList(list, int32_t(a)); e; e = GetNextSeqEvent(e)) {
    uint32_t tick = SeqEventTime(e);
    // The walk stops at the first event with tick 0 or outside [a, b).
    if (tick == 0 || tick < a || tick >= b) break;
    SetCurrentEvent(e);
    SplitCursorEvent();
    if (SeqEventKind(e) == kKindSequenceRef || !RunEventFilter(gCopyFilterProc)) continue;
    uint32_t reference = tick;
    // The 64-bit sum cannot wrap. With a 100 and b 200, a note at 120 lasting 30 has reference 150
    // and moves to 150, while any other event at 120 moves to 180.
    if (SeqEventKind(e) == kKindNote) reference = uint32_t(std::min<uint64_t>(b, uint64_t(tick) + GetNoteDuration(e)));
    // The result never goes below 1; a reference of b with a of 0 would otherwise give tick 0.
    SetSeqEventTime(e, std::max<uint32_t>(1, b - (reference - a)));
    moved = true;
  }
  // Times are changed in place, so the list is sorted again only if some event moved.
  if (moved) SortTrackEvents();
}
