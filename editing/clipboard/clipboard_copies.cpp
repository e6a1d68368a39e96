/*
 * Builds the rack table that a clipboard record carries and copies and frees records together with
 * it. MakeClipboardRackTable copies the live instrument table, storing it with the instrument and
 * bus counts and one mask bit for each entry that has an insert rack. DuplicateHandleWithRacks
 * copies a record, its clipboard files and its table, and frees its own allocations when a step
 * fails. CopyClipboardRecord turns a copy failure into memFullErr, and DisposeClipboardRecord
 * frees files, table and handle, in that order.
 */
#include "editing/clipboard/clipboard_copies.h"

#include "editing/clipboard/clipboard_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/clipboard_record.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_instruments.h"

OSErr MakeClipboardRackTable(uint8_t* record) {
  // Without an instrument table the record gets no table, and the result is still noErr.
  if (!gInstrumentTable) return noErr;
  Handle table;
  OSErr err = DuplicateInstrumentTableBlock(gInstrumentTable, &table, DuplicateRackWithSavedState);
  if (err != noErr) return err;
  EventClipboardView view(record);
  view.SetRackTable(table);
  view.SetInstrumentCount(uint16_t(gInstrumentCount));
  view.SetBusCount(uint16_t(gAuxBusCount));
  int32_t entries = gInstrumentCount + gAuxBusCount + 1;
  // Mask bits stop at the mask's capacity even when there are more entries.
  for (int32_t i = 0; i < entries && i < kClipboardRackMaskBytes * 8; ++i) {
    const uint8_t* entry = GetInstrumentRecord(i);
    if (entry && ReadU32BE(entry + kInstInsertRack) != 0)
      view.RackMask()[i / 8] |= uint8_t(1 << (i % 8));
  }
  return noErr;
}

Handle DuplicateHandleWithRacks(SongCopyContext* request, Handle handle) {
  Handle copy = CopyHandleUnlessFailed(request, handle);
  if (!copy) return copy;
  OSErr err = DuplicateClipboardFiles(handle, copy);
  if (err != noErr) {
    DisposeHandle(copy);
    NoteCopyFailure(request, err);
    return Handle();
  }
  Handle table = ClipboardRackTableOf(handle);
  // A record without a table needs only the handle and file copy.
  if (!table) return copy;
  Handle tableCopy;
  err = DuplicateInstrumentTableBlock(table, &tableCopy);
  if (err != noErr) {
    DisposeClipboardFiles(copy);
    DisposeHandle(copy);
    NoteCopyFailure(request, err);
    return Handle();
  }
  // The copied header still names the source's table until this overwrite.
  WriteU32BE(HandleData(copy) + kClipboardRackTable, tableCopy.id);
  return copy;
}

Handle CopyClipboardRecord(Handle clipboard, OSErr* err) {
  *err = noErr;
  // A null or invalid handle gives a null copy with *err left at noErr.
  if (!clipboard || !IsValidHandle(clipboard)) return Handle();
  SongCopyContext request;
  request.reported = 1;  // the undo step reports its own failure
  Handle copy = DuplicateHandleWithRacks(&request, clipboard);
  if (request.failure) *err = memFullErr;
  return copy;
}

void DisposeClipboardRecord(Handle* clipboard) {
  if (!clipboard || !*clipboard) return;
  // The table is read from the record, so the handle is freed last.
  DisposeClipboardFiles(*clipboard);
  Handle table = ClipboardRackTableOf(*clipboard);
  if (table) DisposeInstrumentTableBlock(&table);
  DisposeHandleAndClear(clipboard);
}
