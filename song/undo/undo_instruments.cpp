/*
 * Copies, frees and swaps the instrument table block kept by undo records. A copy duplicates the
 * block, and each of its records gets its own duplicates of the three handles it holds, the insert
 * rack through a replaceable copy procedure. Disposal and exchange work record by record on the
 * same three fields.
 */
#include "song/undo/undo_instruments.h"

#include <initializer_list>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/undo/undo_ring.h"

namespace {

// The per-record handle fields that a copy duplicates and a disposal frees.
constexpr int32_t kRecordHandles[3] = {kInstInsertRack, kInstPanAssignment,
                                       kInstVolumeAssignment};

// Trailing bytes short of a whole record are not counted.
int32_t RecordCount(Handle table) { return GetHandleSize(table) / kInstrumentSize; }

uint8_t* RecordAt(Handle table, int32_t i) {
  return reinterpret_cast<uint8_t*>(HandleData(table)) + size_t(i) * kInstrumentSize;
}

OSErr DuplicateRecordHandle(int32_t field, Handle h, Handle* copy, RackCopyProc copyRack) {
  *copy = Handle();
  // A null or invalid handle gives a null copy and no error.
  if (!h || !IsValidHandle(h)) return noErr;
  if (field == kInstInsertRack) return copyRack(h, copy);
  return DuplicateHandleWithReserve(h, copy);
}

}  // namespace

OSErr DuplicateInstrumentTableBlock(Handle table, Handle* copy, RackCopyProc copyRack) {
  *copy = Handle();
  if (!copyRack) copyRack = DuplicateRackShared;
  // A null or invalid table yields a null copy and noErr.
  if (!table || !IsValidHandle(table)) return noErr;
  Handle dup;
  OSErr err = DuplicateHandleWithReserve(table, &dup);
  if (err != noErr) return err;
  // The copy first holds no handles, so that a failure part way frees only its own.
  for (int32_t i = 0; i < RecordCount(dup); ++i)
    for (int32_t field : kRecordHandles) WriteU32BE(RecordAt(dup, i) + field, 0);
  // Stops at the first error; the fields not yet reached stay 0.
  for (int32_t i = 0; i < RecordCount(dup) && err == noErr; ++i) {
    for (int32_t field : kRecordHandles) {
      Handle h;
      // Record pointers are taken again on each access because duplicating can move either block.
      err = DuplicateRecordHandle(field, Handle(ReadU32BE(RecordAt(table, i) + field)), &h, copyRack);
      if (err != noErr) break;
      WriteU32BE(RecordAt(dup, i) + field, h.id);
    }
  }
  if (err != noErr) {
    // Frees only the handles this copy already made, since the rest are 0.
    DisposeInstrumentTableBlock(&dup);
    return err;
  }
  *copy = dup;
  return noErr;
}

void DisposeInstrumentTableBlock(Handle* table) {
  if (!table || !*table) return;
  if (IsValidHandle(*table)) {
    for (int32_t i = 0; i < RecordCount(*table); ++i) {
      uint8_t* record = RecordAt(*table, i);
      Handle rack(ReadU32BE(record + kInstInsertRack));
      // Plug-ins and saved state are let go before the rack handle itself is freed below.
      ReleaseRackPlugins(rack);
      DisposeRackSavedState(rack);
      for (int32_t field : kRecordHandles) {
        Handle h(ReadU32BE(RecordAt(*table, i) + field));
        if (h && IsValidHandle(h)) DisposeHandle(h);
        WriteU32BE(RecordAt(*table, i) + field, 0);
      }
    }
  }
  DisposeHandleAndClear(table);
}

OSErr KeepInstrumentTableInUndo() {
  UndoRecord* record = GetCurrentUndoRecord();
  if (!record) return nilHandleErr;
  // If duplication then fails, the record holds no table.
  DisposeInstrumentTableBlock(&record->instrumentTable);
  return DuplicateInstrumentTableBlock(gInstrumentTable, &record->instrumentTable);
}

OSErr ExchangeInstrumentTable(UndoRecord* record) {
  if (!record || !record->instrumentTable) return noErr;
  Handle kept = record->instrumentTable;
  int32_t count = 0, aux = 0;
  // The kept table is counted first, so an error here leaves both tables untouched.
  OSErr err = CountInstrumentTable(kept, &count, &aux);
  if (err != noErr) return err;
  uint8_t shared = 1;
  if (gInstruments) ForEachInstrumentAndSpecial(SetInstrumentRackShared, &shared);
  // The live table is unlocked before the record takes it.
  if (gInstrumentTable && IsValidHandle(gInstrumentTable)) HUnlock(gInstrumentTable);
  record->instrumentTable = gInstrumentTable;
  gInstrumentTable = kept;
  RecountInstrumentTable();
  shared = 0;
  ForEachInstrumentAndSpecial(SetInstrumentRackShared, &shared);
  RebuildInstrumentState();
  return noErr;
}
