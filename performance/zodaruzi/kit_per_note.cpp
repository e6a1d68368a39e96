/*
 * Lays a drum pattern from the chosen rows of the current track's drum map. The rows come through
 * IsKitSlotChosen, and a ring of cells (each a note or 0 for a rest) is drawn with separate
 * densities for even and odd cells. Two times in three, RepeatKitCells rebuilds the ring from a
 * lead and two repeated sections. The builder then walks each beat in steps of b and a, laying
 * every sounding cell through gEventTemplate with accent velocities. The generated notes are
 * merged into the track at the end.
 */
#include <algorithm>
#include <cstring>

#include "base/random_numbers.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/kit_groove.h"
#include "performance/zodaruzi/kit_notes.h"
#include "performance/zodaruzi/rhythm_builder.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/memory/memory.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"

namespace {

constexpr int32_t kMaxCells = 128;
constexpr int32_t kKitVelocitySpread[3] = {10, 30, 45};

struct Section {
  int32_t start = 0, end = 0, reps = 1;
};

}  // namespace

int32_t RepeatKitCells(uint8_t* cells, int32_t capacity, int32_t n, const uint8_t* notes, int32_t noteCount,
                       int32_t cellsPerBar) {
  // Both draws come before the early return, so the random sequence advances by two either way.
  int32_t lead = int32_t(RandomBelow(2));
  int32_t m = int32_t(RandomBelow(6));
  if (n <= 1) return n;
  uint8_t saved[kMaxCells];
  std::memcpy(saved, cells, size_t(std::min(n, kMaxCells)));
  Section s[2];
  // Each section starts at 0..n-2 and ends 2..n - start cells later, and repeats 1..5 times.
  for (Section& j : s) {
    do j.start = int32_t(RandomBelow(uint32_t(n - 1)));
    while (n - j.start <= 1);
    j.end = j.start + int32_t(RandomBelow(uint32_t(n - j.start - 1))) + 2;
    j.reps = int32_t(RandomBelow(5)) + 1;
  }
  // A first start past 8 is replaced by a draw of 0..13, where draws over 8 become 0.
  int32_t pos = s[0].start;
  if (pos > 8) {
    pos = int32_t(RandomBelow(14));
    if (pos > 8) pos = 0;
  }
  // The target is one bar of cells, or two bars when m > 2. When m is 0 or bars are 2 cells or
  // fewer, the fitting is skipped.
  int32_t target = cellsPerBar;
  if (cellsPerBar > 2 && m != 0) {
    if (m > 2) target = 2 * cellsPerBar;
    int32_t rem = target - pos;
    for (int32_t guard = 0; rem > 0 && guard < 1000; ++guard) {
      int32_t total = (s[0].end - s[0].start) * s[0].reps + (s[1].end - s[1].start) * s[1].reps + lead;
      // Once the sections fit, the lead absorbs the remainder. For example, 4 cells x2 plus 2 x1
      // plus lead 1 gives a total of 11. With rem 16 the lead grows by 5, to 6.
      if (total <= rem) {
        lead += total ? rem % total : 0;
        break;
      }
      Section& j = s[RandomBelow(2)];
      // Each pass trims one repeat or one end cell from a random section, and leaves a section
      // that has shrunk to nothing alone.
      if (j.end != j.start) {
        if (j.reps > 1) --j.reps;
        else --j.end;
      }
    }
  }
  do {
    // The first lead cell is a random note, and the rest copy saved cells from 0. The cells before
    // pos keep their drawn values.
    for (int32_t i = 0; i < lead && pos < capacity; ++i)
      cells[pos++] = i == 0 ? notes[RandomBelow(uint32_t(noteCount))] : saved[(i - 1) % n];
    for (const Section& j : s)
      for (int32_t r = 0; r < j.reps; ++r)
        for (int32_t k = j.start; k < j.end && pos < capacity; ++k) cells[pos++] = saved[k % n];
  } while (pos < target && pos < capacity);
  // The count returned is the length of the new ring.
  return pos;
}

bool BuildKitPerNote(int32_t a, int32_t b, int32_t c, uint8_t mode, const uint8_t* flags, int32_t densityLow,
                     int32_t densityHigh, int32_t jitter) {
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map || map[kDrumMapRowCount] == 0 || c == 0 || a <= 0 || b <= 0) return false;
  if (BeginGeneratedNotes()) return false;
  GetConductorStateAt(int32_t(RhythmSelectionStart()));
  // For example, 1920 ticks per bar with c 120 gives 16 cells per bar.
  int32_t cellsPerBar = std::max(gConductorState.ticksPerBar / c, 1);
  int32_t bars = BarsInSelection();
  uint8_t notes[kMaxCells];
  int32_t noteCount = 0;
  // The chosen rows' notes are kept in row order, and the same note may appear more than once.
  for (int32_t row = 1; row <= std::min<int32_t>(map[kDrumMapRowCount], 127); ++row)
    if (IsKitSlotChosen(map, row, mode, flags) != 0 && noteCount < kMaxCells) notes[noteCount++] = map[kDrumMapNoteOfRow + row];
  if (noteCount == 0) {
    DiscardGeneratedNotes();
    return false;
  }
  // Even cells use 110% of the density range and odd cells use 90%.
  int32_t p1 = RandomPercentOfRange(densityLow, densityHigh, 110);
  int32_t p2 = RandomPercentOfRange(densityLow, densityHigh, 90);
  int32_t vs = std::min<int32_t>(RhythmSettings().VelocitySpread(), 2);
  int32_t v = gNoteEntryVelocity, spread = kKitVelocitySpread[vs];
  AccentTable accents;
  FillAccentTable(&accents, std::clamp(v - spread, 0, 127), std::clamp(v + spread, 0, 127));
  GetConductorStateAt(int32_t(RhythmSelectionStart()) + 1);
  std::memset(gEventTemplate, 0, kLongEventSize);
  gEventTemplate[kEventStatus] = kKindNote;
  gEventTemplate[kEventKindMarker] = kLongMarker;
  SetTemplateTime(int32_t(RhythmSelectionStart()));
  SetTemplateDuration(std::min(gTicksPerQuarter - b, c) - 1);
  // The draw is below two bars of cells when the selection holds more than one bar.
  int32_t n = int32_t(RandomBelow(uint32_t(bars > 1 ? 2 * cellsPerBar : cellsPerBar)));
  int32_t rotation = 0;
  // With more than 6 notes and a drawn length that is short or past the note count, the ring
  // becomes one cell per note. A rotation of 1..5 then sets where the ring restarts.
  if (noteCount > 6 && (n <= 6 || n > noteCount)) {
    n = noteCount;
    rotation = int32_t(RandomBelow(5)) + 1;
  }
  n = std::clamp(n, 3, kMaxCells);
  uint8_t cells[kMaxCells] = {};
  bool sounds = false;
  // Up to eight rounds are drawn until at least one cell sounds.
  for (int32_t round = 0; round < 8 && !sounds; ++round)
    for (int32_t i = 0; i < n; ++i) {
      int32_t chance = (i & 1) ? p2 : p1;
      if (int32_t(RandomBelow(100)) <= chance) {
        cells[i] = notes[RandomBelow(uint32_t(noteCount))];
        sounds = true;
      } else {
        cells[i] = 0;
      }
    }
  if (RandomBelow(3) != 0) n = RepeatKitCells(cells, kMaxCells, n, notes, noteCount, cellsPerBar);
  uint32_t end = RhythmSelectionEnd();
  int32_t beats = std::max(gConductorState.beatsPerBar, 1), beat = std::max(gConductorState.ticksPerBeat, 1);
  int32_t cell = 0;
  for (uint32_t t = RhythmSelectionStart(); t < end; t += uint32_t(beats * beat)) {
    accents.position = 0;
    for (int32_t k = 0; k < beats; ++k) {
      int32_t beatStart = int32_t(t) + k * beat;
      if (uint32_t(beatStart) >= end) break;
      // The ring restarts only while its length still equals the note count. Rotation 1 restarts
      // it at even beats, rotation 2 at every beat, and the others at each bar's first beat.
      if (n == noteCount && ((rotation == 1 && k % 2 == 0) || rotation == 2 || (rotation != 1 && rotation != 2 && k == 0))) cell = 0;
      bool useA = false;
      for (int32_t o = 0; o < beat;) {
        uint8_t note = cells[cell];
        cell = (cell + 1) % n;
        if (note != 0) {
          SetTemplateTime(std::max(beatStart + o + RandomSigned(jitter), 1));
          gEventTemplate[kEventData1] = note;
          SetTemplateVelocity(accents.Next());
          // A full buffer ends only this beat's steps; later beats call AppendKitNote again.
          if (AppendKitNote()) break;
        }
        o += o == 0 ? b : (useA ? a : b);
        useA = !useA;
      }
    }
  }
  // The merge runs with the track's drum data detached, and the same handle is restored. A failed
  // merge sets the session's abort flag, and the result is still true.
  Handle drums = TrackEntryView(gCurrentTrack).DrumData();
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  OSErr err = MergeGeneratedNotes();
  TrackEntryView(gCurrentTrack).SetDrumData(drums);
  if (err != noErr) gRhythmSession.abort = 1;
  return true;
}
