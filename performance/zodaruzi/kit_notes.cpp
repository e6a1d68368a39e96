/*
 * Finds a drum kit's instruments by name in the current track's drum map and keeps track of the
 * notes chosen. GetDrumNameOfNote gives the upper-cased name that FindKitNotes matches against map
 * rows, or against fallback notes. FindKitNotes then draws the instrument's entries, skipping
 * notes other instruments took through KitTaken. MarkKitNotes and AppendKitNote set bits in
 * gRhythmSession.noteSet. AppendKitNote and WriteDecayingRepeats write through the shared
 * gEventTemplate into the generated-notes buffer, and WriteDecayingRepeats restores the template
 * after a roll.
 */
#include "performance/zodaruzi/kit_notes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/arithmetic.h"
#include "base/random_numbers.h"
#include "editors/timeline/click_state.h"
#include "performance/zodaruzi/generated_notes.h"
#include "performance/zodaruzi/rhythm_events.h"
#include "performance/zodaruzi/rhythm_session.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/conductor/conductor_map.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_drum_map.h"
#include "song/prefs/drum_sets.h"

namespace {

constexpr ResType kStandardDrumNamesType = FourCC("DRUM");
constexpr int16_t kStandardDrumNamesId = 128;
// The redraw cap counts over all the entries of one lookup, not per entry.
constexpr int32_t kKitPicks = 250;

// A null or empty word never matches.
bool Contains(const std::string& text, const char* word) { return word && *word && text.find(word) != std::string::npos; }

// Whether the note's drum name (in capitals) holds n1 or n2 and, when qualifying with a
// qualifier given, also q1 or q2.
bool DrumNameMatches(uint8_t note, const char* n1, const char* n2, const char* q1, const char* q2, bool qualify) {
  std::string name = GetDrumNameOfNote(note);
  if (name.empty() || !(Contains(name, n1) || Contains(name, n2))) return false;
  // The qualifiers are ignored when qualify is false or both are null.
  if (!qualify || (!q1 && !q2)) return true;
  return Contains(name, q1) || Contains(name, q2);
}

// The note joins the candidates unless it is there already, the other instruments took it or
// the candidates are full.
void AddUniqueNote(uint8_t note, const KitTaken* excluded, uint8_t* candidates, int32_t* n) {
  if (excluded && excluded->Has(note)) return;
  // Once the candidates are full, further notes are dropped silently.
  if (*n < kMaxKitCandidates && std::find(candidates, candidates + *n, note) == candidates + *n) candidates[(*n)++] = note;
}

}  // namespace

bool KitTaken::Has(uint8_t note) const { return std::find(notes, notes + n, note) != notes + n; }

void KitTaken::Add(const uint8_t* entries, int32_t count) {
  // Notes past the sixteenth are not kept.
  for (int32_t i = 0; i < count && n < 16; ++i) notes[n++] = entries[i];
}

std::string GetDrumNameOfNote(uint8_t note) {
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  // Without drum data or a map, every note has an empty name.
  if (!map || !GetTrackDrumMap(gCurrentTrack)) return "";
  Str255 text;
  if (!GetDrumMapNoteName(map, GetResource(kStandardDrumNamesType, kStandardDrumNamesId), note, text)) return "";
  // The name comes as a length byte followed by its characters.
  std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void FindKitNotes(const uint8_t* defaults, int32_t entries, const char* name1, const char* name2,
                  const char* qualifier1, const char* qualifier2, const KitTaken* skip, KitInstrument* out) {
  // The defaults are copied first, so a lookup that finds nothing leaves them in place with count
  // 0.
  std::copy(defaults, defaults + entries, out->entries);
  out->count = 0;
  const uint8_t* map = GetTrackDrumMap(gCurrentTrack);
  if (!map) return;
  uint8_t candidates[kMaxKitCandidates];
  int32_t n = 0;
  int32_t rows = std::min<int32_t>(map[kDrumMapRowCount], 127);
  for (int32_t row = 1; row <= rows; ++row) {  // rows are 1-based
    uint8_t note = map[kDrumMapNoteOfRow + row];
    if (note <= 127 && DrumNameMatches(note, name1, name2, qualifier1, qualifier2, true)) AddUniqueNote(note, skip, candidates, &n);
  }
  int32_t fromSlots = n;
  // The fallback matches the defaults by name alone, without qualifiers. It then scans notes
  // 1..127 with qualifiers, but only until there are as many candidates as entries.
  if (n == 0) {
    for (int32_t i = 0; i < entries; ++i)
      if (DrumNameMatches(defaults[i], name1, name2, nullptr, nullptr, false)) AddUniqueNote(defaults[i], skip, candidates, &n);
    for (uint8_t note = 1; note < 128 && n < entries; ++note)
      if (DrumNameMatches(note, name1, name2, qualifier1, qualifier2, true)) AddUniqueNote(note, skip, candidates, &n);
  }
  if (n == 0) return;
  int32_t picks = 0;
  for (int32_t i = 0; i < entries && i < n; ++i) {
    uint8_t note = candidates[i];
    // Candidates from map rows are drawn at random. A note an earlier entry already holds is
    // redrawn, unless there are fewer candidates than entries or the cap is reached. Fallback
    // candidates are taken in order.
    if (fromSlots > 0) {
      for (;;) {
        note = candidates[RandomBelow(uint32_t(n))];
        ++picks;
        bool held = std::find(out->entries, out->entries + i, note) != out->entries + i;
        if (!held || n < entries || picks >= kKitPicks) break;
      }
    }
    out->entries[i] = note;
  }
  out->count = std::min(n, entries);
}

void MarkKitNotes(const uint8_t* notes, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (notes[i] >= 128) continue;
    // Each note sets one bit. For example, note 38 sets bit 6 of byte 4.
    gRhythmSession.noteSet[notes[i] >> 3] |= uint8_t(1 << (notes[i] & 7));
    AssignDrumSlot(notes[i]);
  }
}

bool AppendKitNote() {
  // As a signed byte, notes 128..255 read as negative and are skipped like 0.
  int8_t note = int8_t(gEventTemplate[kEventData1]);
  if (note < 1) return false;
  gRhythmSession.noteSet[uint8_t(note) >> 3] |= uint8_t(1 << (note & 7));
  return AppendGeneratedNote();
}

// The repeats fall at start + span * i / (n + 1). For example, span 120 with n 3 gives 30, 60 and
// 90 after start. The roll stops at the selection end, and durations are cut to reach no further
// than the end.
bool WriteDecayingRepeats(int32_t span, int32_t start, int32_t n) {
  bool halve = RandomBelow(2) != 0;
  uint8_t hit[kLongEventSize];
  std::memcpy(hit, gEventTemplate, kLongEventSize);
  int32_t velocity = hit[kEventData2];
  uint32_t end = RhythmSelectionEnd();
  for (int32_t i = 1; i <= n; ++i) {
    int32_t time = start + MulDivRound(span, i, n + 1);
    if (uint32_t(std::max(time, 1)) >= end) break;
    LoadTemplateFromEvent(hit);
    SetTemplateTime(time);
    int32_t duration = GetNoteDuration(gEventTemplate);
    if (uint32_t(time + duration) >= end) SetTemplateDuration(int32_t(end) - time);
    // Each repeat decays from the previous one. For example, 96 becomes 48 and then 24 when
    // halving, or 64 and then 43 by two thirds.
    velocity = halve ? velocity / 2 : MulDivRound32(velocity, 2, 3);
    SetTemplateVelocity(velocity);
    std::memcpy(hit + kEventDuration, gEventTemplate + kEventDuration, 2);  // a shortened length stays
    if (AppendKitNote()) return false;
  }
  // The template gets back the first hit's note, time and velocity, keeping any shortened length,
  // so the caller's later hits start from it.
  LoadTemplateFromEvent(hit);
  return true;
}

// For example, lo 40, hi 60 and p 110 draw from 44..66.
int32_t RandomPercentOfRange(int32_t lo, int32_t hi, int32_t p) {
  int32_t x = MulDivRound(lo, p, 100), y = MulDivRound(hi, p, 100);
  return int32_t(RandomBelow(uint32_t(y - x + 1))) + x;
}

int32_t BarsInSelection() {
  GetConductorStateAt(int32_t(RhythmSelectionStart()));
  int32_t bar = std::max(gConductorState.ticksPerBar, 1);
  // The bar length is the one at the selection start, and a partial bar at the end is dropped.
  return int32_t((RhythmSelectionEnd() - RhythmSelectionStart()) / uint32_t(bar));
}

int32_t IsKitSlotChosen(const uint8_t* map, int32_t row, uint8_t mode, const uint8_t* flags) {
  uint8_t note = map[kDrumMapNoteOfRow + row];
  if (note > 127) return 0;
  if (mode & kDrumMapSelectsMarkedRows) return (flags[note] & kDrumNoteRowMarked) ? -1 : 0;
  // With the note filter covering all notes, no row counts as chosen.
  bool whole = gFilterLowNote == 0 && gFilterHighNote == 127;
  if (whole) return 0;
  // The rows clicked in the drum view, not the notes between them.
  if (int16_t clicked = TestClickDrumRow(row); clicked >= 0) return clicked;
  return note >= gFilterLowNote && note <= gFilterHighNote ? 1 : 0;
}
