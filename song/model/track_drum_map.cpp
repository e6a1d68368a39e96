/*
 * Reads and updates a track's drum map, a block held in a handle from the track entry that holds a
 * flag byte per note and two row tables: the note of each row and the row of each note. Playback
 * asks DrumMapNoteSounds. UpdateAudibleNotes derives each note's sounds bit from its solo and mute
 * marks and sets the track's mode bit only when some note is silenced, so an unfiltered track
 * never reads the map. Rows come one at a time from AssignDrumSlot, or are rebuilt from the
 * current track's note-ons by RebuildTrackDrumRows through CollectDrumRows. Either way the
 * row-of-note index is kept in step with the note of each row.
 */
#include "song/model/track_drum_map.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

#include <algorithm>

// The handle sits big-endian at kTrackDrumData. Requiring kDrumMapMinimumSize (564) bytes keeps
// every index used here in bounds, since the highest is kDrumMapNoteFlags + 127 = 563.
const uint8_t* GetTrackDrumMap(const uint8_t* entry) {
  if (!entry) return nullptr;
  Handle map(ReadU32BE(entry + kTrackDrumData));
  if (!map || !IsValidHandle(map) || GetHandleSize(map) < kDrumMapMinimumSize) return nullptr;
  return reinterpret_cast<const uint8_t*>(HandleData(map));
}

void DisposeTrackDrumMap() {
  if (!IsSongTrackCurrent()) return;
  // The mode bit is cleared before the handle goes, so DrumMapNoteSounds falls back to its
  // every-note-sounds shortcut instead of reading the map.
  gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeHandlesBit);
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  TrackEntryView(gCurrentTrack).SetDrumData(Handle());
  if (map && IsValidHandle(map)) DisposeHandle(map);
}

bool DrumMapNoteSounds(const uint8_t* entry, uint8_t note) {
  if (!entry || !(entry[kTrackModeFlags] & kTrackModeHandlesBit)) return true;
  const uint8_t* map = GetTrackDrumMap(entry);
  // Masking to 7 bits keeps the index within the 128 note flags; a track whose map is gone lets
  // every note sound.
  return !map || (map[kDrumMapNoteFlags + (note & 0x7F)] & kDrumNoteSounds) != 0;
}

bool AnyRowSoloed(const uint8_t* map) {
  for (int32_t n = 0; map && n < 128; ++n)
    if (map[kDrumMapNoteFlags + n] & kDrumNoteSolo) return true;
  return false;
}

bool UpdateAudibleNotes() {
  if (!IsSongTrackCurrent()) return false;
  uint8_t* map = const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
  if (!map) return false;
  bool solo = AnyRowSoloed(map);
  bool silenced = false;
  for (int32_t n = 0; n < 128; ++n) {
    uint8_t& flags = map[kDrumMapNoteFlags + n];
    // A mute always silences, even on a soloed note. With no solo anywhere, every unmuted note
    // sounds. With a solo, an unmuted note sounds only if it is soloed too.
    bool sounds = !(flags & kDrumNoteMute) && (!solo || (flags & kDrumNoteSolo));
    flags = sounds ? uint8_t(flags | kDrumNoteSounds) : uint8_t(flags & ~kDrumNoteSounds);
    silenced |= !sounds;
  }
  // The mode bit follows whether any note was silenced, so the cheap path in DrumMapNoteSounds is
  // taken whenever all 128 notes sound.
  if (silenced) gCurrentTrack[kTrackModeFlags] |= kTrackModeHandlesBit;
  else gCurrentTrack[kTrackModeFlags] &= uint8_t(~kTrackModeHandlesBit);
  return solo;
}

namespace {

// Rows are numbered 1..127 because a zero in the row-of-note table means "no row"; row 127 lands
// at 308 + 127 = 435, just before the note flags at 436.
constexpr int32_t kMaxDrumRows = 127;
constexpr uint8_t kNoteOnKind = 0x90;

uint8_t* CurrentTrackDrumMap() {
  if (!IsSongTrackCurrent()) return nullptr;
  return const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
}

// The next row for note when it has none; false once the rows are all taken.
bool AddDrumRow(uint8_t* map, uint8_t note, int32_t* count) {
  // A note that already has a row keeps it and counts as success.
  if (map[kDrumMapRowOfNote + note] != 0) return true;
  if (*count >= kMaxDrumRows) return false;
  // The count is incremented before use, so the first row is 1. With count 0, the note goes to
  // byte 309 and its row-of-note entry becomes 1.
  map[kDrumMapNoteOfRow + ++*count] = note;
  map[kDrumMapRowOfNote + note] = uint8_t(*count);
  return true;
}

}  // namespace

void AssignDrumSlot(uint8_t note) {
  uint8_t* map = CurrentTrackDrumMap();
  if (!map) return;
  // The stored count is clamped so a corrupt byte above 127 cannot push writes past the row table.
  int32_t count = std::min<int32_t>(map[kDrumMapRowCount], kMaxDrumRows);
  int32_t before = count;
  AddDrumRow(map, note & 0x7F, &count);
  // Nothing was added when the note already had a row or the rows were full, so the rows-added
  // flag is left alone.
  if (count == before) return;
  map[kDrumMapRowCount] = uint8_t(count);
  map[kDrumMapFlags] |= kDrumMapRowsAdded;
}

void CollectDrumRows(uint8_t* map, bool sortAll) {
  Handle list = GetCurrentTrackEventList();
  int32_t count = std::min<int32_t>(map[kDrumMapRowCount], kMaxDrumRows);
  // The walk stops when an end record no longer fits, on a zero length (an event that does not
  // fit), or at the end event. Each length is bounded by the bytes remaining.
  for (uint32_t at = 0; list && at + kEndRecordSize <= uint32_t(GetHandleSize(list));) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(list)) + at;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(GetHandleSize(list)) - at);
    if (length == 0 || SeqEventKind(e) == kKindEnd) break;
    if (SeqEventKind(e) == kNoteOnKind) AddDrumRow(map, e[kEventData1] & 0x7F, &count);
    at += length;
  }
  map[kDrumMapRowCount] = uint8_t(count);
  // Sorting reorders rows 1..count by note number, including rows that existed before, which
  // leaves the row-of-note table stale until the next line rebuilds it.
  if (sortAll) std::sort(map + kDrumMapNoteOfRow + 1, map + kDrumMapNoteOfRow + 1 + count);
  RebuildSlotIndex(map);
}

void RebuildTrackDrumRows() {
  uint8_t* map = CurrentTrackDrumMap();
  if (!map) return;
  // Both tables and the count are emptied, so CollectDrumRows assigns a row to every played note
  // afresh; the per-note flags are untouched.
  std::fill(map + kDrumMapNoteOfRow, map + kDrumMapNoteOfRow + 128, uint8_t(0));
  std::fill(map + kDrumMapRowOfNote, map + kDrumMapRowOfNote + 128, uint8_t(0));
  map[kDrumMapRowCount] = 0;
  CollectDrumRows(map, true);
}

void RebuildSlotIndex(uint8_t* map) {
  std::fill(map + kDrumMapRowOfNote, map + kDrumMapRowOfNote + 128, uint8_t(0));
  int32_t count = std::min<int32_t>(map[kDrumMapRowCount], kMaxDrumRows);
  // If two rows hold the same note, the later row wins the index.
  for (int32_t r = 1; r <= count; ++r) map[kDrumMapRowOfNote + (map[kDrumMapNoteOfRow + r] & 0x7F)] = uint8_t(r);
}

int32_t CountNotesWithFlag(const uint8_t* map, int32_t bit) {
  int32_t count = 0;
  // bit is a bit number, not a mask: kDrumNoteRowMarkedBit 3 reads 0x08. A null map counts 0.
  for (int32_t n = 0; map && n < 128; ++n) count += (map[kDrumMapNoteFlags + n] >> bit) & 1;
  return count;
}

void SetRowNotesFlag(uint8_t* map, int32_t bit) {
  for (int32_t n = 0; n < 128; ++n)
    if (map[kDrumMapRowOfNote + n] != 0) map[kDrumMapNoteFlags + n] |= uint8_t(1u << bit);
}

void ClearNotesFlag(uint8_t* map, int32_t bit) {
  for (int32_t n = 0; n < 128; ++n) map[kDrumMapNoteFlags + n] &= uint8_t(~(1u << bit));
}

void ClearRowSelection(uint8_t* map) { ClearNotesFlag(map, kDrumNoteRowMarkedBit); }

int16_t GetVelocityLevel(uint8_t velocity, int16_t base) {
  static constexpr uint8_t kLoadedLevels[5] = {122, 100, 78, 56, 34};
  const uint8_t* map = IsSongTrackCurrent() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  // A zero first velocity byte in the map means it has no levels of its own, and the built-in ones
  // are used.
  const uint8_t* levels = map && map[kDrumMapVelocities] ? map + kDrumMapVelocities : kLoadedLevels;
  int16_t level = base;
  // With the built-in levels, velocity 90 is below 122 and 100 but not 78, giving base + 2.
  // Velocity 127 gives base, and velocity 10 gives base + 5.
  for (int32_t k = 0; k < 5 && (velocity & 0x7F) < levels[k]; ++k) ++level;
  return level;
}

bool SelectDrumRow(int32_t row, bool extend) {
  uint8_t* map = CurrentTrackDrumMap();
  if (!map || row < 1 || row > std::min<int32_t>(map[kDrumMapRowCount], kMaxDrumRows)) return false;
  uint8_t note = map[kDrumMapNoteOfRow + row] & 0x7F;
  bool selecting = (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows) != 0;
  // The current row moves even when the press changes nothing and the function returns false
  // below.
  map[kDrumMapCurrentRow] = uint8_t(row - 1);
  if (selecting && (map[kDrumMapNoteFlags + note] & kDrumNoteRowMarked)) return false;
  // A fresh selection, or a press without extend, drops every earlier mark first, including stale
  // marks left while selection was off.
  if (!selecting || !extend) ClearRowSelection(map);
  map[kDrumMapFlags] |= kDrumMapSelectsMarkedRows;
  map[kDrumMapNoteFlags + note] |= kDrumNoteRowMarked;
  return true;
}

bool ClearDrumRowSelection() {
  uint8_t* map = CurrentTrackDrumMap();
  if (!map || !(map[kDrumMapFlags] & kDrumMapSelectsMarkedRows)) return false;
  map[kDrumMapFlags] &= uint8_t(~kDrumMapSelectsMarkedRows);
  ClearRowSelection(map);
  return true;
}

bool IsNoteInSelectedDrumRow(const uint8_t* entry, uint8_t note) {
  const uint8_t* map = GetTrackDrumMap(entry);
  // Marks count only while the map is selecting by marked rows.
  return map && (map[kDrumMapFlags] & kDrumMapSelectsMarkedRows) &&
         (map[kDrumMapNoteFlags + (note & 0x7F)] & kDrumNoteRowMarked);
}

int16_t GetDrumMapScroll() {
  const uint8_t* map = CurrentTrackDrumMap();
  return map ? map[kDrumMapScroll] : 0;
}

void SetDrumMapScroll(int16_t value) {
  // The value is clamped to the byte's range: -3 stores 0 and 300 stores 255.
  if (uint8_t* map = CurrentTrackDrumMap()) map[kDrumMapScroll] = uint8_t(std::clamp<int16_t>(value, 0, 255));
}
