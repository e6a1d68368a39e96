/*
 * Builds random chord progressions as fixed-size records and inserts them at the time selection
 * through InsertChordProgression, or inserts a progression stored in the prefs resource file.
 * BuildProgressionRecords draws a cycle of chord lengths and a walk style. It then picks chord
 * after chord, with the walk state carrying the previous root, the direction and the step, until
 * the records cover the requested bars. SeedEmptyTrack first gives a lone track with no notes a
 * random tempo and major key.
 */
#include "performance/zodaruzi/progressions.h"

#include <algorithm>
#include <cstring>

#include "base/random_numbers.h"
#include "base/resource_files.h"
#include "editing/chords/chord_markers.h"
#include "editing/chords/chord_symbols.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/conductor/conductor_map.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// Semitones above the tonic for the seven major-scale degrees.
constexpr int32_t kDegrees[7] = {0, 2, 4, 5, 7, 9, 11};
// The seventh-chord type on each degree, in the same order as kDegrees.
constexpr const char* kDegreeChords[7] = {"maj7", "m7", "m7", "maj7", "7", "m7", "m7b5"};
// The first three roots (tonic, fourth, fifth) are all WalkPrimaryChords draws from.
constexpr int32_t kRoots[5] = {0, 5, 7, 3, 10};
constexpr const char* kColours[4] = {"7", "9", "m", "m7"};
// Chord lengths in beats, with 1 and 2 drawn most often.
constexpr int32_t kDurations[12] = {1, 2, 3, 4, 1, 1, 1, 1, 2, 2, 4, 4};
constexpr int32_t kMaxCycle = 8;
// A record holds at most seven characters of type text.
constexpr int32_t kTypeTextMax = 7;

// One chord being chosen: its root (a pitch class above the tonic) and its type text.
struct Chord {
  int32_t root = 0;
  Str255 name = {0};
};

void SetName(Chord* c, const char* text) {
  c->name[0] = uint8_t(std::min<size_t>(std::strlen(text), 255));
  std::memcpy(c->name + 1, text, c->name[0]);
}

void TakeDegree(Chord* c, int32_t degree) {
  c->root = kDegrees[degree];
  SetName(c, kDegreeChords[degree]);
}

// Pitch classes outside the scale, such as 1 or 6, give -1.
int32_t DegreeOf(int32_t root) {
  for (int32_t d = 0; d < 7; ++d)
    if (kDegrees[d] == root) return d;
  return -1;
}

// The state of the walk from chord to chord.
struct Walk {
  int32_t style = 0;
  int32_t dir = 1;
  int32_t step = 0;
  int32_t prev = -1;  // the previous chord's root; -1 before the first
};

// Styles 0 and 1: by scale degrees.
void WalkDegrees(Walk* w, int32_t p, Chord* c) {
  // Above 92, any degree whose root differs from the previous root is taken.
  if (p > 92) {
    int32_t degree = 0;
    do degree = int32_t(RandomBelow(7));
    while (kDegrees[degree] == w->prev);
    TakeDegree(c, degree);
    return;
  }
  if (w->prev < 0) return;  // the first chord: the tonic, plain
  int32_t s = int32_t(RandomBelow(21));
  // A new step of 0..20 replaces the old one only when the old is 0 or the draw is 6 or less.
  if (!(w->step != 0 && s > 6)) w->step = s;
  int32_t i = 0;
  while (i < 6 && kDegrees[i] < w->prev) ++i;
  // The walk starts from the first degree at or above the previous root. For example, prev 5
  // (degree 3), dir -1 and step 9 give degree 1: root 2, m7.
  TakeDegree(c, ((i + w->dir * w->step) % 7 + 7) % 7);
}

// Style 2: by semitones.
void WalkSemitones(Walk* w, int32_t p, Chord* c) {
  int32_t s = int32_t(RandomBelow(36));
  // The root moves by the old step before a new step is drawn. The first chord (prev -1, step 0)
  // lands on root 11.
  c->root = ((w->prev + w->dir * w->step) % 12 + 12) % 12;
  // A new step is taken when the old one is 0 or the draw is 13 or less, and draws 12 and 13
  // become 1.
  if (w->step == 0 || s <= 13) w->step = s > 11 ? 1 : s;
  int32_t degree = DegreeOf(c->root);
  if (degree < 0) {
    // A root outside the scale gets 7 when walking down and Dim7 when walking up.
    SetName(c, w->dir < 0 ? "7" : "Dim7");
  } else if (p < 20) {
    ChooseRandomChordName(c->name);
  } else {
    TakeDegree(c, degree);
  }
  // Above 92 the walk switches to style 0 for the chords that follow.
  if (p > 92) w->style = 0;
}

// Styles 3 and 4: roots from the root table.
void WalkRootTable(const Walk& w, int32_t p, Chord* c) {
  // Roots are redrawn until they differ from the previous one. A preset name (p > 90) returns at
  // once, even on the same root. Style 3 keeps the name empty.
  for (;;) {
    c->root = kRoots[RandomBelow(5)];
    if (p > 90) {
      ChooseRandomChordName(c->name);
      return;
    }
    if (w.style == 4 && (c->root == 0 || c->root == 5)) SetName(c, "m");
    if (w.style == 4 && c->root == 7) SetName(c, kColours[RandomBelow(4)]);
    if (c->root != w.prev) return;
  }
}

// Styles 5 and 6: tonic, subdominant and dominant.
void WalkPrimaryChords(const Walk& w, int32_t p, Chord* c) {
  // Style 5 always colours the chord. Style 6 adds 7 or 9 half the time.
  c->root = kRoots[RandomBelow(3)];
  if (p > 90) ChooseRandomChordName(c->name);
  else if (w.style == 5) SetName(c, kColours[RandomBelow(4)]);
  else if (RandomBelow(2) != 0) SetName(c, kColours[RandomBelow(2)]);
}

void WriteRecord(uint8_t* r, const Chord& c, float bars) {
  // The layout is the root as a big-endian word, then the type length at 4, up to seven characters
  // from 5, and the length in bars as a big-endian float at 12.
  std::memset(r, 0, kProgressionEntrySize);
  WriteU32BE(r, uint32_t(c.root));
  r[4] = uint8_t(std::min<int32_t>(c.name[0], kTypeTextMax));
  std::memcpy(r + 5, c.name + 1, r[4]);
  WriteF32BE(r + 12, bars);
}

// The rhythm cycle of k durations in beats.
void BuildCycle(int32_t* cycle, int32_t k, int32_t beats) {
  int32_t sum = 0;
  for (int32_t i = 0; i < k; ++i) {
    int32_t d = kDurations[RandomBelow(12)];
    // In bars whose beat count divides by three, lengths other than 1 are tripled.
    if (beats % 3 == 0 && d != 1) d *= 3;
    // The last length, or one in eight of the others, fills up to the next bar line. For example,
    // 4 beats with 6 summed gives 2, and a sum already on a bar line gives a whole bar.
    if (k > 1 && (i == k - 1 || RandomBelow(8) == 0)) d = beats - sum % beats;
    cycle[i] = d;
    sum += d;
  }
}

// Whether the list holds a note anywhere.
bool ListHasNotes(Handle list) {
  if (!list) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
  const uint8_t* end = p + GetHandleSize(list);
  // The walk stops at a record whose time is 0, at the end of the block, or at a record whose
  // length reads 0.
  for (uint32_t length = 0; p + kEndRecordSize <= end && SeqEventTime(p) != 0; p += length) {
    if (SeqEventKind(p) == kKindNote) return true;
    if ((length = GetSeqEventLength(p)) == 0) break;
  }
  return false;
}

}  // namespace

// The name stays empty when the prefs file cannot be used or holds no preset. The resource file
// that was current is restored either way.
void ChooseRandomChordName(Str255 name) {
  name[0] = 0;
  SInt16 previous = CurResFile();
  if (UsePrefsResFile() == noErr && gPrefsResFile != -1) {
    SInt16 count = Count1Resources(kChordPresetType);
    Handle h = Get1IndResource(kChordPresetType, SInt16(RandomBelow(uint32_t(std::max<SInt16>(count, 0))) + 1));
    if (h) {
      SInt16 id = 0;
      ResType type = 0;
      GetResInfo(h, &id, &type, name);
    }
  }
  UseResFile(previous);
}

Handle BuildProgressionRecords(float bars, int32_t beatsPerBar, int32_t* count) {
  *count = 0;
  const int32_t beats = std::max(beatsPerBar, 1);
  // A cycle of 1..8 chord lengths, halved half the time when longer than one.
  int32_t k = int32_t(RandomBelow(8)) + 1;
  int32_t capacity = RandomBelow(2) == 0 ? 8 : 4;
  Walk w;
  w.style = int32_t(RandomBelow(7));
  if (k > 1 && RandomBelow(2) != 0) k /= 2;
  int32_t cycle[kMaxCycle] = {};
  BuildCycle(cycle, k, beats);
  // Cycles longer than two size the block to one or two cycles. growth keeps that first size as
  // the step for later growth.
  if (k > 2) capacity = k * (int32_t(RandomBelow(2)) + 1);
  const int32_t growth = capacity;
  // A failed first allocation is the only case that returns a null handle, and count is then 0.
  Handle block = NewHandleClear(Size(capacity) * kProgressionEntrySize);
  if (!block) return Handle();
  w.dir = RandomBelow(2) == 0 ? 1 : -1;
  float total = 0;
  for (int32_t position = 0; total < bars; position = (position + 1) % k) {
    int32_t p = int32_t(RandomBelow(100));
    // When growing fails, the loop stops and the block keeps the chords written so far.
    if (*count == capacity) {
      SetHandleSize(block, Size(capacity + growth) * kProgressionEntrySize);
      if (MemError() != noErr) break;  // the chords made so far are written
      capacity += growth;
    }
    if (RandomBelow(8) == 0) w.dir = -w.dir;
    Chord c;
    switch (w.style) {
      case 0: case 1: WalkDegrees(&w, p, &c); break;
      case 2: WalkSemitones(&w, p, &c); break;
      case 3: case 4: WalkRootTable(w, p, &c); break;
      default: WalkPrimaryChords(w, p, &c); break;
    }
    // One draw in about 33 picks a new style for the next chord.
    if (p > 96) w.style = int32_t(RandomBelow(7));
    // For example, 6 beats in 4/4 make a length of 1.5 bars.
    float length = float(cycle[position]) / float(beats);
    WriteRecord(reinterpret_cast<uint8_t*>(*block) + *count * kProgressionEntrySize, c, length);
    ++*count;
    total += length;
    w.prev = c.root;
  }
  return block;
}

int32_t BuildRandomProgression(float bars) {
  const uint32_t start = gTimeSelection.start.tick;
  // The meter and key are read at the selection start, or at tick 1 at the earliest.
  GetConductorStateAt(int32_t(std::max<uint32_t>(start, 1)));
  int32_t tonic = ResetScaleWalk();
  int32_t count = 0;
  Handle records = BuildProgressionRecords(bars, gConductorState.beatsPerBar, &count);
  if (!records) return 0;
  // The records are disposed once they have been inserted.
  int32_t result = InsertChordProgression(reinterpret_cast<const uint8_t*>(*records), count, tonic, start, 0);
  DisposeHandle(records);
  return result;
}

int32_t SeedEmptyTrack(int32_t bars) {
  if (!gCurrentSong) return 0;
  bool alone = SongHeaderView(gCurrentSong).TrackCount() < 2;
  // Only a song with fewer than two tracks, whose current track holds no notes, gets a tempo value
  // of 600..1799 and a random major key, both set at tick 1.
  if (alone && !ListHasNotes(GetCurrentTrackEventList())) {
    SetTempoAt(int32_t(RandomBelow(1200)) + 600, 1);
    gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
    gTypedAccidental = 0;
    gConductorState.key = SpellPitchClass(int32_t(RandomBelow(12)));
    SetKeySignatureAt(1);
  }
  const uint32_t start = gTimeSelection.start.tick, end = gTimeSelection.end.tick;
  // Half the time a stored progression from the prefs file is inserted over the selection, built
  // on the key's tonic.
  if (RandomBelow(2) != 0) {
    SInt16 previous = CurResFile();
    Handle stored = Handle();
    if (UsePrefsResFile() == noErr && gPrefsResFile != -1) {
      SInt16 n = Count1Resources(kProgressionResType);
      stored = Get1IndResource(kProgressionResType, SInt16(RandomBelow(uint32_t(std::max<SInt16>(n, 0))) + 1));
    }
    UseResFile(previous);
    if (stored) {
      GetConductorStateAt(int32_t(std::max<uint32_t>(start, 1)));
      int32_t count = int32_t(GetHandleSize(stored) / kProgressionEntrySize);
      return InsertChordProgression(reinterpret_cast<const uint8_t*>(*stored), count, GetKeyTonic(), start, end);
    }
    // Nothing stored: a progression is built instead, so that the stretch is never left bare.
  }
  return BuildRandomProgression(float(bars));
}
