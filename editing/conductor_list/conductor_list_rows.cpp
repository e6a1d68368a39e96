/*
 * Builds what the conductor list shows from the song's conductor map, which is a run of fixed-size
 * records ending at an end-kind record. Each walk steps kConductorRecordSize bytes and counts or
 * acts only on the listed kinds (meter through master volume). Row n is the n-th listed record, so
 * row numbers and CountConductorListRows agree as long as the map is unchanged between calls. Row
 * texts go into the event list's cells: the time from the record's tick, the kind's label from the
 * 'STR#' resource, and the values per kind.
 */
#include "editing/conductor_list/conductor_list_rows.h"

#include <cstring>

#include "base/position_formats.h"
#include "platform/resources/resource_manager.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/dialog_state.h"

namespace {

// Copies the length byte and that many characters.
void CopyText(ConstStr255Param from, Str255 to) { std::memcpy(to, from, size_t(from[0]) + 1); }

int32_t Denominator(const uint8_t* record) {
  int32_t perBeat = ConductorValue(record);
  // A whole note in ticks divided by the ticks per beat gives the denominator. For example, with
  // 1920 whole-note ticks, 480 per beat gives 4. A value of 0 or less gives 0 instead of dividing.
  return perBeat > 0 ? gWholeNoteTicks / perBeat : 0;
}

}  // namespace

ConstStringPtr GetConductorListText(int16_t n) {
  // A single static buffer is shared by every call, so each result is valid only until the next
  // call.
  static Str255 text;
  text[0] = 0;
  GetIndString(text, kConductorListTextsId, n);
  return text;
}

bool IsListedConductorRecord(const uint8_t* record) {
  uint8_t kind = ConductorKind(record);
  // Counts as listed every kind whose value lies between meter and master volume.
  return kind >= kConductorMeter && kind <= kConductorMasterVolume;
}

uint8_t* ConductorRecordAtRow(int32_t row) {
  if (row < 0) return nullptr;
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (IsListedConductorRecord(r) && row-- == 0) return r;
  return nullptr;
}

int32_t CountConductorListRows() {
  int32_t n = 0;
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize)
    if (IsListedConductorRecord(r)) ++n;
  return n;
}

void GetKeyTonicName(uint8_t key, Str255 text) {
  uint8_t saved = gConductorState.key;
  // Spelling by key uses the current conductor key, so the key is swapped in for the call and
  // restored after it.
  gConductorState.key = key;
  text[0] = 0;
  AppendNoteLetters(text, KeyTonic(key), kSpellByKey);
  gConductorState.key = saved;
}

void FormatConductorListRow(const uint8_t* record, EventListRowText* row) {
  ClearEventListRowText(row);
  SetEventListTimeCells(row, uint32_t(ConductorTick(record)));
  uint8_t kind = ConductorKind(record);
  SetEventListCell(row, kEventListKindColumn, GetConductorListText(kind));
  Str255 text;
  switch (kind) {
    case kConductorMeter:
      // The beats per bar sit in the flags byte under kConductorBeatsMask.
      SetEventListNumberCell(row, kEventListData1Column, record[kConductorFlagsOffset] & kConductorBeatsMask);
      SetEventListNumberCell(row, kEventListData2Column, Denominator(record), 0, kEventListData3Column);
      return;
    case kConductorTempo:
      FormatTenths(ConductorValue(record), text);
      SetEventListCell(row, kEventListData1Column, text);
      return;
    case kConductorKey: {
      uint8_t key = record[kConductorValueOffset];
      GetKeyTonicName(key, text);
      SetEventListCell(row, kEventListData1Column, text);
      // GetMajorMinorText item 2 names minor and item 1 names major.
      CopyText(GetMajorMinorText(IsMinorKey(key) ? 2 : 1), text);
      SetEventListCell(row, kEventListData2Column, text, kEventListData3Column);
      return;
    }
    case kConductorMasterVolume: SetEventListNumberCell(row, kEventListData1Column, ConductorValue(record)); return;
    default: return;
  }
}

void SelectConductorRecordsInRange(int32_t start, int32_t end, bool on) {
  for (uint8_t* r = GetConductorMap(); ConductorKind(r) != kConductorEnd; r += kConductorRecordSize) {
    int32_t tick = ConductorTick(r);
    // The range is half-open: with start 1 and end 481, ticks 1 to 480 are changed and tick 481 is
    // not.
    if (tick < start || tick >= end) continue;
    if (on) r[kConductorFlagsOffset] |= kConductorSelected;
    else r[kConductorFlagsOffset] &= uint8_t(~kConductorSelected);
  }
}
