/*
 * Edits the numeric fields of the current track's entry from pop-ups and a length drag. FieldOf
 * maps each cell to an offset, width and range. While a pop-up is open, ShowLiveValue writes the
 * hovered value straight into the track, using the shared gLiveCell, gLiveFirst and gLiveValues
 * that ChooseCellValue sets. ChooseCellValue then puts the original value back, so that
 * StoreTrackCellValue records the true before-value in one undoable step. The length cell commits
 * through StoreLengthCell.
 */
#include "editors/tracklist/track_value_cells.h"

#include <algorithm>

#include "editors/views/pane_header_clicks.h"
#include "platform/memory/byte_order.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

// The defaults run from 0 to 120 in steps of 8, with 127 as the last entry.
int16_t gTrackValuePresets[kTrackValuePresetCount] = {0,   8,   16,  24,  32,  40,  48,  56, 64,
                                                      72,  80,  88,  96,  104, 112, 120, 127};

namespace {

struct CellField {
  int32_t offset;
  int32_t size;  // 1 or 2 bytes
  int32_t least, greatest;
};

CellField FieldOf(TrackValueCell cell) {
  switch (cell) {
    case kTrackValuePatch: return {kTrackLastProgram, 2, -1, 127};
    case kTrackValueProgram: return {kTrackSigned106, 1, -1, 127};
    case kTrackValuePreset: return {kTrackHeader104, 2, 0, 32767};
    case kTrackValueShift: return {kTrackHeader108, 2, -48, 48};
    // Every cell not named above, kTrackValueOffset, uses the signed field at kTrackHeader110.
    default: return {kTrackHeader110, 2, -127, 127};
  }
}

int32_t ReadField(const CellField& f) {
  // One-byte fields are read as signed, so 255 reads as -1.
  return f.size == 1 ? int8_t(gCurrentTrack[f.offset]) : ReadI16BE(gCurrentTrack + f.offset);
}

void WriteField(const CellField& f, int32_t value) {
  // The value is cut to the field's width; callers clamp it to the range first.
  if (f.size == 1) gCurrentTrack[f.offset] = uint8_t(int8_t(value));
  else WriteI16BE(gCurrentTrack + f.offset, int16_t(value));
}

struct StoreRequest {
  CellField field;
  int32_t value;
};

int32_t StoreEdit(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  auto* request = static_cast<StoreRequest*>(context);
  WriteField(request->field, request->value);
  SetSongModified();
  return 0;
}

// The cell whose value the open pop-up shows live, and its first value.
TrackValueCell gLiveCell = kTrackValuePatch;
int32_t gLiveFirst = 0;
const int16_t* gLiveValues = nullptr;

// Runs for each item the mouse passes over and writes without an undo step. Presets index the
// table, with the item clamped to 0..16; other cells read first + item. Program items count from
// the display base, so with programs from 1, first 1 and item 4 give 5, minus 1 stores 4.
void ShowLiveValue(int32_t item) {
  if (!IsSongTrackCurrent()) return;
  CellField f = FieldOf(gLiveCell);
  int32_t value = gLiveValues ? gLiveValues[std::clamp<int32_t>(item, 0, kTrackValuePresetCount - 1)] : gLiveFirst + item;
  if (gLiveCell == kTrackValueProgram) value -= ToDisplayProgramNumber(0);
  WriteField(f, std::clamp(value, f.least, f.greatest));
}

bool PresetPopUp(int32_t current, int32_t* chosen) {
  BeginPopUpMenu();
  gPopUp.liveHook = ShowLiveValue;
  // The marked item is the last preset equal to the current value, or item 0 when none matches.
  int32_t currentItem = 0;
  for (int32_t k = 0; k < kTrackValuePresetCount; ++k) {
    Str255 text;
    NumToString(gTrackValuePresets[k], text);
    AddPopUpItem(text);
    if (gTrackValuePresets[k] == current) currentItem = k;
  }
  MarkPopUpItem(currentItem);
  Point mouse{};
  GetGlobalMouse(&mouse);
  // A zero result from the menu or a negative choice means nothing was chosen.
  if (PopUpMenuAtPoint(mouse.v, mouse.h, currentItem) == 0 || gPopUpChoice < 0) return false;
  *chosen = gTrackValuePresets[std::clamp<int32_t>(gPopUpChoice, 0, kTrackValuePresetCount - 1)];
  return true;
}

// The pop-up for the cell; the live value is taken back before the choice is stored.
bool ChooseCellValue(TrackValueCell cell, int32_t* chosen) {
  CellField f = FieldOf(cell);
  const int32_t before = ReadField(f);
  gLiveCell = cell;
  gLiveValues = cell == kTrackValuePreset ? gTrackValuePresets : nullptr;
  bool picked = false;
  if (cell == kTrackValuePreset) {
    picked = PresetPopUp(before, chosen);
  } else {
    int32_t first = f.least, last = f.greatest;
    // Patch and program lists start at 0, so their -1 (none) is never offered.
    if (cell == kTrackValuePatch || cell == kTrackValueProgram) first = 0;
    if (cell == kTrackValueProgram) {
      // Program items are shown in display numbers, 0..127 or 1..128, and the chosen one is
      // converted back to a stored number below.
      first = ToDisplayProgramNumber(0);
      last = first + 127;
    }
    gLiveFirst = first;
    int32_t shown = cell == kTrackValueProgram ? ToDisplayProgramNumber(before) : before;
    picked = ShowNumberRangePopUp(0xFFFFFFFFu, shown, first, last, 0, 0, 0, chosen, ShowLiveValue);
    if (picked && cell == kTrackValueProgram) *chosen -= first;
  }
  // The live value is taken back whether or not a value was picked. The store that follows then
  // sees the real old value and makes the undo step, or makes none if it is unchanged.
  if (IsSongTrackCurrent()) WriteField(f, before);
  gLiveValues = nullptr;
  return picked;
}

int32_t StoreLengthEdit(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  SetTrackLengthBars(*static_cast<const int32_t*>(context));
  SetSongModified();
  return 0;
}

void Redraw() {
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

// The length cell's commit, with the row's track current: the bars as one undoable step.
void StoreLengthCell(int32_t bars) {
  // A commit with the same bars, or a failed undoable edit, leaves the track and the windows as
  // they are.
  if (bars != GetTrackLengthBars() && RunUndoableEditForCurrentTrack(StoreLengthEdit, &bars)) Redraw();
}

}  // namespace

OSErr StoreTrackCellValue(TrackValueCell cell, int32_t value) {
  if (!IsSongTrackCurrent()) return paramErr;
  StoreRequest request{FieldOf(cell), 0};
  // The value is clamped to the cell's range: kTrackValueShift given 60 stores 48.
  request.value = std::clamp(value, request.field.least, request.field.greatest);
  if (ReadField(request.field) == request.value) return noErr;
  if (!RunUndoableEditForCurrentTrack(StoreEdit, &request)) return memFullErr;
  Redraw();
  return noErr;
}

int32_t ToDisplayProgramNumber(int32_t program) {
  // Negative values such as -1 (none) pass through. Otherwise 1 is added only when the current
  // track's instrument record has kInstOptionProgramsFromOne set.
  if (program < 0) return program;
  int32_t instrument = IsSongTrackCurrent() ? GetTrackInstrumentOrNone() : -1;
  const uint8_t* record = instrument >= 0 ? GetInstrumentRecord(instrument) : nullptr;
  return program + ((record && (record[kInstOptions] & kInstOptionProgramsFromOne)) ? 1 : 0);
}

bool RunTrackCellPopUp(TrackValueCell cell) {
  if (!IsSongTrackCurrent()) return false;
  int32_t chosen = 0;
  if (!ChooseCellValue(cell, &chosen)) return false;
  return StoreTrackCellValue(cell, chosen) == noErr;
}

bool RunTrackLengthCell(const Rect& cell) { return DragTrackLengthField(cell, StoreLengthCell); }
