/*
 * Thins chords of the selection to a drawn voice count and repeats each choice at the same place
 * in later bars. ThinChords walks the selected notes, gathers each chord's notes and distinct
 * pitches, and hands every chord to ThinChord. ThinChord finds the record for the chord's offset
 * in its bar through FindVoiceRecord, sorts the pitches and flags voices through RemoveChordVoice
 * until the target is met. The first chord at an offset records the indices it removed, and later
 * chords there replay them.
 */
#include "performance/zodaruzi/chord_thinning.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/random_numbers.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/events/seq_event.h"

// Two and three voices come up more often than one or four.
const int32_t kThinningVoiceCounts[7] = {1, 2, 2, 2, 3, 3, 4};

bool IsMarkerAt(int32_t tick) {
  int32_t n = CountMarkers();
  for (int32_t i = 0; i < n; ++i)
    if (const uint8_t* m = GetMarkerAt(i); m && int32_t(MarkerTick(m)) == tick) return true;
  return false;
}

namespace {

constexpr int32_t kMaxVoiceRecords = 32;
constexpr int32_t kMaxChordPitches = 16;
constexpr int32_t kProtectRedraws = 8;

// What a chord at one place of the bar lost, so that chords there lose the same voices.
struct ChordVoiceRecord {
  int32_t position = 0;
  int32_t removedCount = 0;
  int32_t target = 0;
  uint8_t removed[16] = {};
};

struct Thinning {
  int32_t window = 0;
  bool bass = false, lowest = false, vary = false;
  int32_t target = 1;
  ChordVoiceRecord records[kMaxVoiceRecords];
  int32_t used = 0;
  std::vector<uint8_t*> chord;  // the notes of the open chord, in list order
};

// Flags every note of the chord with pitch pitches[i] and takes the pitch out of the array.
int32_t RemoveChordVoice(const std::vector<uint8_t*>& notes, int32_t n, uint8_t* pitches, int32_t i) {
  // An index past the end takes the top pitch. Every note of that pitch, doubles included, is
  // flagged.
  i = std::min(i, n - 1);
  for (uint8_t* e : notes)
    if (e[kEventData1] == pitches[i]) e[kEventFlags] |= kRemovalFlag;
  std::copy(pitches + i + 1, pitches + n, pitches + i);
  return n - 1;
}

ChordVoiceRecord* FindVoiceRecord(Thinning* t, int32_t offset) {
  for (int32_t i = 0; i < t->used; ++i)
    if (std::abs(t->records[i].position - offset) < t->window / 2) return &t->records[i];
  return &t->records[std::min(t->used, kMaxVoiceRecords - 1)];
}

int32_t ProtectedPitch(const uint8_t* pitches, int32_t n) {
  int32_t candidates[8];
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < 8; ++i)
    if (pitches[i] % 12 == pitches[0] % 12) candidates[count++] = i;
  return pitches[candidates[RandomBelow(uint32_t(count))]];
}

int32_t RedrawUnprotected(int32_t index, int32_t n, const uint8_t* pitches, int32_t protect) {
  // Redraws up to eight times while the index hits the kept pitch; the eighth draw stands whatever
  // it is.
  for (int32_t k = 0; k < kProtectRedraws && protect >= 0 && pitches[index] == protect; ++k)
    index = int32_t(RandomBelow(uint32_t(n)));
  return index;
}

int32_t ThinChord(Thinning* t, uint8_t* pitches, int32_t n, int32_t start) {
  if (n <= 0) return n;
  // The bass is kept only in bass mode, and only for a chord exactly on a marker.
  bool protect = t->bass && IsMarkerAt(start);
  int32_t bar = 0, offset = 0;
  if (start > 0) TickToBarAndOffset(start, &bar, &offset);
  ChordVoiceRecord* record = FindVoiceRecord(t, offset);
  // A new place takes the current target. With vary, the next new place gets a fresh draw.
  if (record->target == 0) {
    record->target = t->target;
    if (t->vary) t->target = kThinningVoiceCounts[RandomBelow(7)];
  }
  std::sort(pitches, pitches + n);
  int32_t kept = protect ? ProtectedPitch(pitches, n) : -1;
  int32_t r = 0;
  bool repeat = record->removedCount > 0;
  while (n > record->target) {
    int32_t index;
    if (repeat) {
      // A replay removes the recorded indices in turn, then the top voice.
      index = r < record->removedCount ? RedrawUnprotected(record->removed[r], n, pitches, kept) : n - 1;
      index = std::min(index, n - 1);
    } else {
      // Lowest mode always takes index 0, the lowest remaining voice.
      index = t->lowest ? 0 : RedrawUnprotected(int32_t(RandomBelow(uint32_t(n))), n, pitches, kept);
      if (r < 16) record->removed[r] = uint8_t(index);
    }
    n = RemoveChordVoice(t->chord, n, pitches, index);
    ++r;
  }
  // A record is counted only when it removed voices and a slot is free.
  if (r > 0 && t->used <= kMaxVoiceRecords - 1) {
    record->position = offset;
    record->removedCount = std::min(r, 16);
    ++t->used;
  }
  return n;
}

}  // namespace

void ThinChords(int32_t window, bool guitar, bool bass) {
  Thinning t;
  t.window = window;
  t.bass = bass;
  t.vary = RandomBelow(4) == 0;
  t.target = kThinningVoiceCounts[RandomBelow(7)];
  // In bass mode one voice is left and the target never varies. Otherwise a fixed target of 1 is
  // redrawn: 1..6 for guitar, or else from the table.
  if (bass) {
    t.target = 1;
    t.vary = false;
  } else {
    t.lowest = guitar && RandomBelow(4) == 0;
    if (!t.vary && t.target == 1)
      t.target = guitar ? int32_t(RandomBelow(6)) + 1 : kThinningVoiceCounts[RandomBelow(7)];
  }
  std::vector<uint8_t*> notes = SelectedNotes();
  uint8_t pitches[kMaxChordPitches];
  int32_t n = 0;
  // Starting a whole note before zero makes the first note open a chord. The empty chord thinned
  // at that point is left alone.
  int64_t chordStart = -int64_t(gWholeNoteTicks);
  for (uint8_t* e : notes) {
    int64_t time = SeqEventTime(e);
    // A note more than window / 2 from the chord's first note closes the chord: with window 120,
    // notes at 0 and 50 share a chord, and one at 70 opens the next.
    if (std::abs(time - chordStart) > window / 2) {
      ThinChord(&t, pitches, n, int32_t(chordStart));
      chordStart = time;
      n = 0;
      t.chord.clear();
    }
    t.chord.push_back(e);
    // A repeated pitch joins the chord's notes but not its pitches, so it is flagged along with
    // its pitch.
    if (std::find(pitches, pitches + n, e[kEventData1]) != pitches + n) continue;
    pitches[n++] = e[kEventData1];
    // At 16 pitches the chord is thinned at once, and collection goes on with what is left.
    if (n == kMaxChordPitches) n = ThinChord(&t, pitches, n, int32_t(chordStart));
  }
  ThinChord(&t, pitches, n, int32_t(chordStart));
}
