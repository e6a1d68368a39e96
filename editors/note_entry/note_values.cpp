/*
 * Holds the note value and grid value as masks of lengths and one tuplet, turned into ticks by
 * NoteValueOfMask at the current resolution. Setters change a mask, and RecomputeNoteValue
 * converts it, storing a grid equal to the note value as 0 so that the grid follows the note
 * value. SyncNoteValueIndexes derives the pop-up indexes from the ticks, and gNoteValueKeepMask
 * carries between calls which bits a plain choice keeps.
 */
#include "editors/note_entry/note_values.h"

#include <algorithm>

#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "base/arithmetic.h"
#include "platform/memory/byte_order.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/conductor/timebase.h"
#include "song/model/window_redraw.h"

NoteValueState gNoteValueState;
uint32_t gNoteValueKeepMask = kKeepAllButDotted;

namespace {

// gNoteValueTicks is read as pairs of a longer entry [i] and a shorter one [i + 1], up to entry
// 15, which is taken as the shortest.
constexpr int16_t kLastPairedEntry = 15;
constexpr int16_t kShortestNoteIndex = 6;
constexpr int16_t kShortestGridIndex = 4;
constexpr int32_t kStoredNoteValue = 0, kStoredNoteMask = 4, kStoredGridValue = 8, kStoredGridMask = 12;

int32_t* ValueOf(int16_t which) {
  return which == kGridValueField ? &gNoteValueState.gridValue : &gNoteValueState.noteValue;
}
uint32_t* MaskOf(int16_t which) {
  return which == kGridValueField ? &gNoteValueState.gridMask : &gNoteValueState.noteMask;
}
uint8_t* IndexOf(int16_t which) {
  return which == kGridValueField ? &gNoteValueState.gridIndex : &gNoteValueState.noteIndex;
}

int32_t TupletDivisor(uint32_t mask) {
  if (mask & kSeptupletBit) return 7;
  if (mask & kQuintupletBit) return 5;
  if (mask & kTripletBit) return 3;
  return 2;
}

// Only the length bits and one tuplet bit at most.
uint32_t CleanStoredMask(uint32_t mask) {
  uint32_t tuplets = mask & (kTripletBit | kDottedBit | kQuintupletBit | kSeptupletBit);
  // x & (x - 1) is non-zero only when two or more bits are set: 0x300 (triplet and dotted) gives
  // 0x200, so both are dropped.
  if (tuplets & (tuplets - 1)) tuplets = 0;
  return (mask & kNoteLengthBits) | tuplets;
}

}  // namespace

int32_t GetNoteValue() {
  if (gNoteValueState.noteValue <= 0) SyncNoteValueIndexes();
  return std::max(gNoteValueState.noteValue, 1);
}

int32_t GetSnapGrid() { return gNoteValueState.gridValue > 0 ? gNoteValueState.gridValue : GetNoteValue(); }

void RecomputeNoteValuesForResolution() {
  // The note value goes first, because recomputing the grid compares against it and zeroes a grid
  // that equals it.
  if (gNoteValueState.noteMask & kNoteLengthBits) RecomputeNoteValue(kNoteValueField);
  else gNoteValueState.noteValue = 0;
  if (gNoteValueState.gridValue && (gNoteValueState.gridMask & kNoteLengthBits)) RecomputeNoteValue(kGridValueField);
  SyncNoteValueIndexes();
}

void ResetNoteValues() {
  gNoteValueState = NoteValueState();
  gNoteValueKeepMask = kKeepAllButDotted;
  SyncNoteValueIndexes();
}

void NoteWasEntered() { gNoteValueKeepMask = kKeepAllButDotted; }

void SetNoteValueBitKeeping(int16_t k, int16_t which, bool keepOthers) {
  if (k < 0 || k > 6) return;
  *IndexOf(which) = uint8_t(k);
  uint32_t* mask = MaskOf(which);
  // Example with the starting keep mask: a dotted quarter 0x204 and a plain k = 3 give 0 and then
  // 0x008, while with shift they give 0x20C. Either way, later plain choices keep the dot.
  if (!keepOthers) *mask &= gNoteValueKeepMask;
  gNoteValueKeepMask = kKeepTuplets;
  *mask |= 1u << k;
  InvalidateEditorWindow();
}

void SetNoteValueBit(int16_t k, int16_t which, uint32_t clickModifiers) {
  SetNoteValueBitKeeping(k, which, (clickModifiers & shiftKey) != 0);
}

int32_t NoteValueOfMask(uint32_t mask) {
  int32_t sum = 0;
  for (int k = 0; k <= 6; ++k)
    if (mask & (1u << k)) sum += gWholeNoteTicks >> k;
  // With a whole note of 1920 ticks, mask 0x004 sums to 480. Dotted gives 480 * 3 / 2 = 720 and
  // triplet gives 480 * 2 / 3 = 320, while 0x00C (quarter plus eighth) sums to 720.
  int32_t value = MulDivRound(sum, (mask & kDottedBit) ? 3 : 2, TupletDivisor(mask));
  // A note value of 0 would give notes without length and a snap step of nothing.
  return value > 0 ? value : 1;
}

void RecomputeNoteValue(int16_t which) {
  int32_t value = NoteValueOfMask(*MaskOf(which));
  if (which == kGridValueField && value == gNoteValueState.noteValue) value = 0;
  *ValueOf(which) = value;
  InvalidateEditorWindow();
}

void ToggleTupletBitFor(uint8_t bit, bool grid) {
  if (!IsNoteDrumOrAudioView(gCurrentViewMode)) return;
  int16_t which = grid ? kGridValueField : kNoteValueField;
  if (grid && gNoteValueState.gridValue == 0) {
    gNoteValueState.gridValue = gNoteValueState.noteValue;
    gNoteValueState.gridMask = gNoteValueState.noteMask;
    gNoteValueState.gridIndex = gNoteValueState.noteIndex;
  }
  uint32_t* mask = MaskOf(which);
  uint32_t kept = *mask & (uint32_t(bit) << 8);
  *mask = (*mask & ~kTupletBits) | ((uint32_t(bit) << 8) & ~kept);
  RecomputeNoteValue(which);
}

void ToggleTupletBit(uint8_t bit, uint32_t clickModifiers) { ToggleTupletBitFor(bit, (clickModifiers & cmdKey) != 0); }

void NoteValueKey(int16_t k, bool keepOthers) {
  if (!IsNoteDrumOrAudioView(gCurrentViewMode)) return;
  SetNoteValueBitKeeping(k, kNoteValueField, keepOthers);
  RecomputeNoteValue(kNoteValueField);
}

int16_t NearestNoteLengthIndex(int32_t length) {
  for (int16_t i = 0; i < kLastPairedEntry; ++i) {
    int32_t longer = gNoteValueTicks[i], shorter = gNoteValueTicks[i + 1];
    if (length > longer || length < shorter) continue;
    // A tie goes to i + 1, the shorter entry. Example: for the pair 480 and 240, a length of 400
    // is 80 from the first and 160 from the second, so i is picked.
    return (longer - length < length - shorter) ? i : int16_t(i + 1);
  }
  return 0;
}

void SyncNoteValueIndexes() {
  if (gNoteValueState.noteValue == 0) {
    gNoteValueState.noteValue = gTicksPerQuarter > 0 ? gTicksPerQuarter : 1;
    gNoteValueState.noteMask = 1u << kQuarterLengthBit;
  }
  int32_t shortest = gNoteValueTicks[kLastPairedEntry];
  int32_t note = gNoteValueState.noteValue;
  // Three consecutive table entries share one pop-up index. The grid index comes from GetSnapGrid,
  // so a grid of 0 shows the note value's index.
  gNoteValueState.noteIndex = uint8_t(note < shortest ? kShortestNoteIndex : NearestNoteLengthIndex(note) / 3);
  int32_t grid = GetSnapGrid();
  gNoteValueState.gridIndex = uint8_t(grid < shortest ? kShortestGridIndex : NearestNoteLengthIndex(grid) / 3);
}

void StoreNoteValues(uint8_t* values) {
  WriteU32BE(values + kStoredNoteValue, uint32_t(gNoteValueState.noteValue));
  WriteU32BE(values + kStoredNoteMask, gNoteValueState.noteMask);
  WriteU32BE(values + kStoredGridValue, uint32_t(gNoteValueState.gridValue));
  WriteU32BE(values + kStoredGridMask, gNoteValueState.gridMask);
}

void ApplyStoredNoteValues(const uint8_t* values) {
  // Only the masks are used and the stored tick values are recomputed; the grid's stored word only
  // decides whether the grid has a value of its own.
  uint32_t noteMask = CleanStoredMask(ReadU32BE(values + kStoredNoteMask));
  if (!(noteMask & kNoteLengthBits)) return;
  uint32_t gridMask = CleanStoredMask(ReadU32BE(values + kStoredGridMask));
  bool ownGrid = ReadU32BE(values + kStoredGridValue) != 0 && (gridMask & kNoteLengthBits);
  gNoteValueState.noteMask = noteMask;
  gNoteValueState.gridMask = gridMask;
  RecomputeNoteValue(kNoteValueField);
  // Zeroed first so that, without a grid of its own, the grid follows the new note value.
  gNoteValueState.gridValue = 0;
  if (ownGrid) RecomputeNoteValue(kGridValueField);
  SyncNoteValueIndexes();
}
