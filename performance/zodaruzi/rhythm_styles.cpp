/*
 * Reworks the notes of the time selection, either in place or by appending through the
 * generated-note buffer. Chord grouping underlies strumming and rolls. Repeats and rolls open the
 * buffer, append to it and merge it back, and set the session's abort flag when it cannot be
 * opened or merged. Styles that move starts re-sort the track, so later steps see time order.
 */
#include "performance/zodaruzi/rhythm_styles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/arithmetic.h"
#include "base/random_numbers.h"
#include "editors/note_entry/note_values.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_random.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "platform/system/quickdraw_random.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"

// With a 120-tick sixteenth this is 15. The max keeps it at least 1 when the sixteenth is under 8
// ticks.
int32_t RhythmQuantum() { return std::max(gSixteenthNoteTicks / 8, 1); }
int32_t RhythmGridLength() { return std::max(GetSnapGrid(), 1); }
int32_t RhythmChordWindow() {
  // With a 120-tick sixteenth, h is 60 and the window is 60 - 3 = 57 ticks.
  int32_t h = gSixteenthNoteTicks / 2;
  return h - h / 16;
}

namespace {

// The notes grouped by start: a group holds the notes within the chord window of its first,
// at most max of them (the next one opens a new group).
std::vector<std::vector<uint8_t*>> ChordGroups(const std::vector<uint8_t*>& notes, size_t max) {
  std::vector<std::vector<uint8_t*>> groups;
  uint32_t first = 0;
  for (uint8_t* e : notes) {
    uint32_t t = SeqEventTime(e);
    // Distances are taken from the group's first note, not the previous one. A note earlier than
    // that first note wraps to a huge unsigned difference and opens a new group.
    if (groups.empty() || t - first > uint32_t(RhythmChordWindow()) || groups.back().size() >= max) {
      groups.push_back({});
      first = t;
    }
    groups.back().push_back(e);
  }
  return groups;
}

// --- RepeatNotes ---------------------------------------------------------------------------

struct Repeater {
  // a and b alternate as repeat lengths and step is the one in use. drift is the velocity drop for
  // the next appended note, and pct is each repeat's sounding percentage.
  int32_t a, b, step, drift, pct;
  bool changed = false;
  bool full = false;
};

bool AppendRepeat(Repeater* r, uint8_t velocity, uint32_t time, int32_t length) {
  SetTemplateTime(int32_t(time));
  SetTemplateDuration(length);
  // Applies the drift drawn last time and then draws the next one in -10..49, keeping the velocity
  // in 3..127.
  SetTemplateVelocity(std::clamp(int32_t(velocity) - r->drift, 3, 127));
  r->drift = int32_t(RandomBelow(60)) - 10;
  // A true answer from the buffer means it is full; callers stop appending.
  r->full = AppendGeneratedNote();
  return !r->full;
}

void SplitNote(Repeater* r, uint8_t* e, uint32_t t, int32_t d) {
  // Step 0 halves the note and step 1 keeps two thirds, so a 90-tick note becomes 45 + 45 or 60 +
  // 30. The second part sounds pct percent of the rest.
  int32_t first = r->step == 0 ? d / 2 : MulDivRound(2, d, 3);
  first = std::max(first, 1);
  int32_t rest = d - first;
  SetNoteDuration(e, uint16_t(first));
  r->changed = true;
  LoadTemplateFromEvent(e);
  AppendRepeat(r, e[kEventData2], t + uint32_t(first), std::max(MulDivRound(rest, r->pct, 100), 1));
}

void RepeatNote(Repeater* r, uint8_t* e, uint32_t t, int32_t d) {
  int32_t s = r->step;
  // A note shorter than the current step is left whole.
  if (d < s) return;
  int32_t length = std::max(MulDivRound(s, r->pct, 100), 1);
  SetNoteDuration(e, uint16_t(std::min(length, 65535)));
  r->changed = true;
  LoadTemplateFromEvent(e);
  // Repeats stop at the note's end or the group end mark, whichever is earlier. The 64-bit sum
  // keeps a late note from wrapping.
  uint32_t stop = std::min<uint64_t>(uint64_t(t) + uint32_t(d), gRhythmGroupEnd);
  uint32_t time = t;
  for (;;) {
    // The step carries over between notes. With a 120, b 60 and a 480-tick note at 0, repeats land
    // at 120, 180, 300 and 360, and 480 stops the loop.
    uint32_t next = std::max<uint32_t>(time + uint32_t(r->step), 1);
    if (next >= stop) break;
    r->step = r->step == r->a ? r->b : r->a;
    time = next;
    if (!AppendRepeat(r, e[kEventData2], time, length)) return;
  }
  // A note running past the group end gets one more repeat placed on the mark.
  if (uint64_t(t) + uint32_t(d) > gRhythmGroupEnd) AppendRepeat(r, e[kEventData2], gRhythmGroupEnd, length);
}

}  // namespace

bool RepeatNotes(int32_t a, int32_t b, int32_t) {
  SInt32 seed = GetQDGlobalsRandomSeed();
  // step starts at a. drift and pct are drawn only after the buffer has opened.
  Repeater r{a, b, a, 0, 0};
  if (BeginGeneratedNotes()) {
    gRhythmSession.abort = 1;
    SetQDGlobalsRandomSeed(seed);
    return true;
  }
  r.drift = int32_t(RandomBelow(60)) - 10;
  // pct lies in 10..109, so a repeat may sound longer than its step.
  r.pct = int32_t(RandomBelow(100)) + 10;
  for (uint8_t* e : SelectedNotes()) {
    int32_t d = GetNoteDuration(e);
    if (d < RhythmQuantum()) continue;
    uint32_t t = SeqEventTime(e);
    if (r.step < 2) SplitNote(&r, e, t, d);
    else RepeatNote(&r, e, t, d);
    if (r.full) break;
  }
  // A failed merge marks the run for reset but still reports whether notes were changed.
  if (MergeGeneratedNotes() != noErr) gRhythmSession.abort = 1;
  SetQDGlobalsRandomSeed(seed);
  return r.changed;
}

// --- RearrangeNotes ------------------------------------------------------------------------

bool RearrangeNotes(int32_t k) {
  // r of 0 picks a triplet eighth, 1 or 2 the snap grid, and 3 or 4 a sixteenth; the sign is drawn
  // next.
  int32_t r = int32_t(RandomBelow(5));
  int32_t shift = r == 0 ? gTripletEighthTicks : r <= 2 ? RhythmGridLength() : gSixteenthNoteTicks;
  if (RandomBelow(2) != 0) shift = -shift;
  std::vector<int32_t> positions;
  if (k != 0) {
    // Draws one to four positions, each a whole number of sixteenths, 0..15, into the bar.
    int32_t n = int32_t(RandomBelow(4)) + 1;
    for (int32_t i = 0; i < n; ++i) positions.push_back(int32_t(RandomBelow(16)) * gSixteenthNoteTicks);
  }
  bool changed = false;
  for (uint8_t* e : SelectedNotes()) {
    if (k == 0) {
      if (RandomBelow(100) <= 32) e[kEventFlags] |= kRemovalFlag, changed = true;
    } else if (k == 1) {
      int32_t bar = 0, offset = 0;
      TickToBarAndOffset(int32_t(SeqEventTime(e)), &bar, &offset);
      for (int32_t p : positions)
        if (std::abs(offset - p) < gSixteenthNoteTicks) {
          e[kEventFlags] |= kRemovalFlag;
          changed = true;
          break;
        }
    } else if (RandomBelow(100) <= 32) {
      // Moves the start, floored at 1. For shifts that land above tick 1, the end stays put: shift
      // 120 on a 300-tick note leaves 180 ticks. A remainder under a sixteenth keeps the old
      // length.
      SetSeqEventTime(e, uint32_t(std::max<int64_t>(int64_t(SeqEventTime(e)) + shift, 1)));
      int32_t rest = GetNoteDuration(e) - shift;
      if (rest > 0 && rest >= gSixteenthNoteTicks) SetNoteDuration(e, uint16_t(std::min(rest, 65535)));
      changed = true;
    }
  }
  CollectSelectedNotes();
  if (changed) SortRhythmTrack();
  return changed;
}

// --- StrumChords ---------------------------------------------------------------------------

namespace {

bool StrumUpwards(int32_t mode, uint32_t time) {
  // Only modes 2 and 4 can strum upward, for chords in the first quarter of either half bar. In a
  // 1920-tick bar those are offsets 0..239 and 960..1199.
  if (mode != 2 && mode != 4) return false;
  int32_t bar = 0, offset = 0;
  TickToBarAndOffset(int32_t(time), &bar, &offset);
  // Sets gConductorState for that time; its bar length is read next.
  GetConductorStateAt(int32_t(time));
  int32_t half = std::max(gConductorState.ticksPerBar / 2, 1);
  return (offset % half) < half / 4;
}

void StrumChord(std::vector<uint8_t*> chord, int32_t mode, int32_t spread) {
  // Sorts lowest pitch first, keeping equal pitches in their order; an upward strum reverses this.
  std::stable_sort(chord.begin(), chord.end(), [](uint8_t* x, uint8_t* y) { return x[kEventData1] < y[kEventData1]; });
  bool up = StrumUpwards(mode, SeqEventTime(chord[0]));
  if (up) std::reverse(chord.begin(), chord.end());
  int32_t n = int32_t(chord.size());
  // Spreads starts evenly over spread ticks centred on the first note. With spread 60 and 3 notes
  // at 1000, starts are 970, 990 and 1010; ends are kept, so lengths change.
  int64_t start = int64_t(SeqEventTime(chord[0])) - spread / 2;
  int32_t velocity = chord[0][kEventData2];
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* e = chord[size_t(i)];
    int64_t end = int64_t(SeqEventTime(e)) + GetNoteDuration(e);
    int64_t t = std::max<int64_t>(start + int64_t(i) * spread / n, 1);
    SetSeqEventTime(e, uint32_t(t));
    SetNoteDuration(e, uint16_t(std::clamp<int64_t>(end - t, 1, 65535)));
    // Modes 3 and 4 step each later note's velocity from the first by 1..4: up for an upward
    // strum, down otherwise.
    if (mode > 2 && i > 0) {
      int32_t step = int32_t(RandomBelow(4)) + 1;
      velocity = std::clamp(velocity + (up ? step : -step), 0, 127);
      e[kEventData2] = uint8_t(velocity);
    }
  }
}

}  // namespace

bool StrumChords(int32_t mode, int32_t spread, bool withChance) {
  bool changed = false;
  for (auto& chord : ChordGroups(SelectedNotes(), 8)) {
    // The chance is asked before the size test, so a single note also uses a draw.
    if (withChance && !PassesVariationChance()) continue;
    if (chord.size() < 2) continue;
    StrumChord(chord, mode, spread);
    changed = true;
  }
  if (changed) SortRhythmTrack();
  return changed;
}

// --- BuildRolls ----------------------------------------------------------------------------

namespace {

// Drifts a velocity by 4 a repeat, turning at 1 and 127.
int32_t DriftVelocity(int32_t v, int32_t* direction) {
  // Moving up from 120 gives 124, then 128, which turns the direction and is clamped to 127.
  v += 4 * *direction;
  if (v <= 1 || v >= 127) *direction = -*direction;
  return std::clamp(v, 1, 127);
}

// One group becomes a roll; false when the note buffer filled.
bool RollChord(const std::vector<uint8_t*>& group) {
  int32_t value = RandomNoteValue(9, 16, 0xFFFFFFFF);
  // Each note keeps 50..99 percent of the drawn value as its sounding length.
  int32_t sounding = std::max(value * (int32_t(RandomBelow(50)) + 50) / 100, 1);
  int32_t n = int32_t(group.size());
  uint32_t groupEnd = 0;
  std::vector<int32_t> velocities;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* e = group[size_t(i)];
    groupEnd = std::max(groupEnd, SeqEventTime(e) + GetNoteDuration(e));
    // Notes from index (n - 1) / 2 on are delayed by one value; in a 4-note group that is notes
    // 1..3.
    if (i >= (n - 1) / 2) SetSeqEventTime(e, SeqEventTime(e) + uint32_t(value));
    SetNoteDuration(e, uint16_t(std::min(sounding, 65535)));
    velocities.push_back(e[kEventData2]);
  }
  int32_t direction = -1;
  // Repeats come every value ticks from the first note's start until the group's latest end.
  uint32_t repeat = SeqEventTime(group[0]) + uint32_t(value);
  while (value > 0 && repeat < groupEnd) {
    int32_t time = std::max(int32_t(repeat) + RandomSigned(RhythmQuantum() / 2), 1);
    for (int32_t i = 0; i < n; ++i) {
      // One direction is shared by all notes, so a turn at one note flips the drift for the rest.
      velocities[size_t(i)] = DriftVelocity(velocities[size_t(i)], &direction);
      LoadTemplateFromEvent(group[size_t(i)]);
      SetTemplateTime(time);
      SetTemplateDuration(sounding);
      SetTemplateVelocity(velocities[size_t(i)] - RandomSigned(20));
      if (AppendGeneratedNote()) return false;
    }
    repeat += uint32_t(value);
    // From a sixteenth up, a draw of 0 halves both the value and the sounding length, so a roll
    // can speed up.
    if (value >= gSixteenthNoteTicks && RandomBelow(4) == 0) {
      value /= 2;
      sounding = std::max(sounding / 2, 1);
    }
  }
  return true;
}

}  // namespace

bool BuildRolls() {
  // As in RepeatNotes, a buffer that cannot open marks the run for reset and answers true.
  if (BeginGeneratedNotes()) {
    gRhythmSession.abort = 1;
    return true;
  }
  bool changed = false;
  for (auto& group : ChordGroups(SelectedNotes(), 128)) {
    // Any group counts as a change, even if its roll appends nothing.
    changed = true;
    if (!RollChord(group)) break;
  }
  if (changed) SortRhythmTrack();  // the merge takes the list in time order
  if (MergeGeneratedNotes() != noErr) gRhythmSession.abort = 1;
  return changed;
}
