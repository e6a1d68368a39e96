/*
 * Edits the rows of the current track's drum map: the note each 1-based row plays (the note-of-row
 * list), the reverse row-of-note table, the per-note flags and the name numbers. Edits that move
 * events or reorder rows run as callbacks of RunUndoableEditForCurrentTrack, with their arguments
 * in a stack struct. The public functions check rows and notes first and answer 0 or false before
 * changing anything.
 */
#include "song/prefs/drum_list_rows.h"

#include <algorithm>

#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "platform/memory/memory.h"
#include "song/model/song_layout.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_set_remap.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kTransposeUndoKind = 6;

uint8_t* CurrentMap() {
  // Null unless a song track is current, so the template's map is never edited.
  if (!IsSongTrackCurrent()) return nullptr;
  return const_cast<uint8_t*>(GetTrackDrumMap(gCurrentTrack));
}

struct RowChange {
  int32_t row;
  uint8_t note;
};

int32_t MoveRowToNote(void* context) {
  const auto* change = static_cast<const RowChange*>(context);
  uint8_t* map = CurrentMap();
  if (!map) return 0;
  // Example: row 3 moves from note 36 to note 40. Row-of-note 36 is cleared, row 3 now names 40
  // and row-of-note 40 becomes 3. The remap sends 36 to 40, so the track's events follow.
  uint8_t old = map[kDrumMapNoteOfRow + change->row] & 0x7F;
  map[kDrumMapRowOfNote + old] = 0;
  map[kDrumMapNoteOfRow + change->row] = change->note;
  map[kDrumMapRowOfNote + change->note] = uint8_t(change->row);
  map[kDrumMapFlags] |= kDrumMapRowsAdded;
  uint8_t remap[128];
  for (int32_t n = 0; n < 128; ++n) remap[n] = uint8_t(n);
  remap[old] = change->note;
  RemapDrumNotes(remap);
  // This step is recorded under kTransposeUndoKind, while row moves use kUndoKindEdit.
  SetCurrentUndoKind(kTransposeUndoKind);
  SetSongModified();
  return 1;
}

struct RowMove {
  int32_t from, to;
};

int32_t MoveRowTo(void* context) {
  const auto* move = static_cast<const RowMove*>(context);
  uint8_t* map = CurrentMap();
  if (!map) return 0;
  uint8_t* rows = map + kDrumMapNoteOfRow;
  // Rows are 1-based offsets into the note-of-row list. From 2 to 5: row 2's note goes to row 5,
  // and rows 3..5 move up to 2..4. From 5 to 2: row 5's note goes to row 2, and rows 2..4 move
  // down to 3..5.
  if (move->from < move->to) std::rotate(rows + move->from, rows + move->from + 1, rows + move->to + 1);
  else std::rotate(rows + move->to, rows + move->from, rows + move->from + 1);
  RebuildSlotIndex(map);
  // The current-row byte holds the row minus one, so it now selects the moved row.
  map[kDrumMapCurrentRow] = uint8_t(move->to - 1);
  SetCurrentUndoKind(kUndoKindEdit);
  map[kDrumMapFlags] |= kDrumMapRowsAdded;
  SetSongModified();
  return 1;
}

// The stored count is capped at 127 for the row-range checks.
int32_t RowCount(const uint8_t* map) { return std::min<int32_t>(map[kDrumMapRowCount], 127); }

}  // namespace

int32_t ListNamedDrumNotes(bool onlyFree, uint8_t notes[128]) {
  const uint8_t* map = CurrentMap();
  if (!map) return 0;
  int32_t count = 0;
  for (int32_t n = 0; n < 128; ++n) {
    if (map[kDrumMapNameNumbers + n] == 0) continue;
    if (onlyFree && map[kDrumMapRowOfNote + n] != 0) continue;
    notes[count++] = uint8_t(n);
  }
  // The sort is stable, so notes that share a name number keep ascending note order.
  std::stable_sort(notes, notes + count, [map](uint8_t a, uint8_t b) {
    return map[kDrumMapNameNumbers + a] < map[kDrumMapNameNumbers + b];
  });
  return count;
}

int32_t AddRowsForNamedDrumNotes() {
  const uint8_t* map = CurrentMap();
  if (!map) return 0;
  int32_t before = map[kDrumMapRowCount];
  for (int32_t n = 0; n < 128; ++n)
    if (map[kDrumMapNameNumbers + n] != 0) AssignDrumSlot(uint8_t(n));
  // Rows added is the row count after minus the count before. The map is fetched again after the
  // AssignDrumSlot calls.
  return CurrentMap()[kDrumMapRowCount] - before;
}

int32_t ChangeDrumRowNote(int32_t row, uint8_t note) {
  const uint8_t* map = CurrentMap();
  // A row-of-note of 0 means the note has no row, and only such a note can take one.
  if (!map || note > 127 || row < 1 || row > map[kDrumMapRowCount] || map[kDrumMapRowOfNote + note] != 0) return 0;
  RowChange change{row, note};
  return RunUndoableEditForCurrentTrack(MoveRowToNote, &change);
}

bool ToggleDrumRowMark(int32_t row, uint8_t mark, bool clearSolo) {
  uint8_t* map = CurrentMap();
  if (!map || row < 1 || row > map[kDrumMapRowCount]) return false;
  if (clearSolo) {
    // Clearing solo ignores mark, but the row has still been checked first.
    for (int32_t n = 0; n < 128; ++n) map[kDrumMapNoteFlags + n] &= uint8_t(~kDrumNoteSolo);
  } else {
    // The mute or solo flag lives on the row's note (its low 7 bits) and is toggled by XOR.
    map[kDrumMapNoteFlags + (map[kDrumMapNoteOfRow + row] & 0x7F)] ^= mark;
  }
  UpdateAudibleNotes();
  SetSongModified();
  return true;
}

int32_t MoveDrumRow(int32_t from, int32_t to) {
  const uint8_t* map = CurrentMap();
  if (!map || from == to || from < 1 || to < 1 || from > RowCount(map) || to > RowCount(map)) return 0;
  RowMove move{from, to};
  return RunUndoableEditForCurrentTrack(MoveRowTo, &move);
}

bool DeleteCurrentDrumRow() {
  uint8_t* map = CurrentMap();
  if (!map || !(map[kDrumMapFlags] & kDrumMapSelectsMarkedRows) || RowCount(map) == 0) return false;
  int32_t count = RowCount(map);
  // The current-row byte is 0-based and is clamped to the last row: with 5 rows and a byte of 7,
  // row 5 is deleted.
  int32_t row = std::min<int32_t>(map[kDrumMapCurrentRow] + 1, count);
  uint8_t* rows = map + kDrumMapNoteOfRow;
  map[kDrumMapNoteFlags + (rows[row] & 0x7F)] &= uint8_t(~kDrumNoteRowMarked);
  // Rows after the deleted one move up one place, and the vacated last slot is zeroed.
  std::copy(rows + row + 1, rows + count + 1, rows + row);
  rows[count] = 0;
  map[kDrumMapRowCount] = uint8_t(count - 1);
  map[kDrumMapFlags] = uint8_t((map[kDrumMapFlags] & ~kDrumMapSelectsMarkedRows) | kDrumMapRowsAdded);
  RebuildSlotIndex(map);
  SetSongModified();
  return true;
}

bool ToggleDrumRowTall(int32_t row, bool allRows) {
  uint8_t* map = CurrentMap();
  if (!map || row < 1 || row > RowCount(map)) return false;
  uint8_t& flags = map[kDrumMapNoteFlags + (map[kDrumMapNoteOfRow + row] & 0x7F)];
  flags ^= kDrumNoteTallRow;
  if (allRows) {
    // With allRows, setting goes to the notes that have rows, while clearing goes through
    // ClearNotesFlag.
    if (flags & kDrumNoteTallRow) SetRowNotesFlag(map, kDrumNoteTallRowBit);
    else ClearNotesFlag(map, kDrumNoteTallRowBit);
  }
  SetSongModified();
  return true;
}

bool NameDrumNote(uint8_t note, uint8_t standard, ConstStr255Param customName) {
  if (!CurrentMap() || note > 127) return false;
  Handle map = TrackEntryView(gCurrentTrack).DrumData();
  Handle set = FindTrackDrumSet();
  uint8_t setNumber = standard, mapNumber = standard;
  if (customName[0] > 0) {
    // The custom name goes into the map's drum data first. An answer of 0 means it was not added,
    // and nothing is changed.
    mapNumber = AddCustomDrumName(map, customName, kDrumMapCustomNameCount);
    if (mapNumber == 0) return false;
    setNumber = set ? AddCustomDrumName(set, customName, 0) : 0;
  }
  CurrentMap()[kDrumMapNameNumbers + note] = mapNumber;
  // The set's copy is written only when a set exists, has a non-zero number and is at least
  // header-sized; the set is then saved to its resource.
  if (set && setNumber != 0 && GetHandleSize(set) >= kDrumSetHeaderBytes) {
    reinterpret_cast<uint8_t*>(HandleData(set))[kDrumSetNameNumbers + note] = setNumber;
    CommitResource(set);
  }
  SetSongModified();
  return true;
}
