#include "song/prefs/drum_list_rows.h"

#include <algorithm>

#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/drum_set_remap.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kTransposeUndoKind = 6;

uint8_t* CurrentMap() {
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
  uint8_t old = map[kDrumMapNoteOfRow + change->row] & 0x7F;
  map[kDrumMapRowOfNote + old] = 0;
  map[kDrumMapNoteOfRow + change->row] = change->note;
  map[kDrumMapRowOfNote + change->note] = uint8_t(change->row);
  map[kDrumMapFlags] |= kDrumMapRowsAdded;
  uint8_t remap[128];
  for (int32_t n = 0; n < 128; ++n) remap[n] = uint8_t(n);
  remap[old] = change->note;
  RemapCurrentTrackNotes(remap);
  SetCurrentUndoKind(kTransposeUndoKind);
  SetSongModified();
  return 1;
}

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
  return CurrentMap()[kDrumMapRowCount] - before;
}

int32_t ChangeDrumRowNote(int32_t row, uint8_t note) {
  const uint8_t* map = CurrentMap();
  if (!map || note > 127 || row < 1 || row > map[kDrumMapRowCount] || map[kDrumMapRowOfNote + note] != 0) return 0;
  RowChange change{row, note};
  return RunUndoableEditForCurrentTrack(MoveRowToNote, &change);
}

bool ToggleDrumRowMark(int32_t row, uint8_t mark, bool clearSolo) {
  uint8_t* map = CurrentMap();
  if (!map || row < 1 || row > map[kDrumMapRowCount]) return false;
  if (clearSolo) {
    for (int32_t n = 0; n < 128; ++n) map[kDrumMapNoteFlags + n] &= uint8_t(~kDrumNoteSolo);
  } else {
    map[kDrumMapNoteFlags + (map[kDrumMapNoteOfRow + row] & 0x7F)] ^= mark;
  }
  UpdateAudibleNotes();
  SetSongModified();
  return true;
}
