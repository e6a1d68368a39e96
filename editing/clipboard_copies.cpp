/*
 * Copies and disposes clipboard records together with what they own: their clipboard files and a
 * rack-table block whose id is stored in the record. A copy is built in stages. A failed stage
 * disposes what the earlier stages made and notes the error in the copy context.
 */
#include "editing/clipboard_copies.h"

#include "editing/clipboard_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "shell/base/memory_reserve.h"
#include "song/model/clipboard_record.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_instruments.h"

Handle DuplicateHandleWithRacks(SongCopyContext* request, Handle handle) {
  Handle copy = CopyHandleUnlessFailed(request, handle);
  if (!copy) return copy;
  // Files come before the table, so a failure here leaves only the handle copy to dispose.
  OSErr err = DuplicateClipboardFiles(handle, copy);
  if (err != noErr) {
    DisposeHandle(copy);
    NoteCopyFailure(request, err);
    return Handle();
  }
  Handle table = ClipboardRackTableOf(handle);
  if (!table) return copy;
  Handle tableCopy;
  err = DuplicateInstrumentTableBlock(table, &tableCopy);
  if (err != noErr) {
    DisposeClipboardFiles(copy);
    DisposeHandle(copy);
    NoteCopyFailure(request, err);
    return Handle();
  }
  // The copy's table field is overwritten with the new block's id, so each record names its own
  // table, and disposing one record leaves the other's table alone.
  WriteU32BE(HandleData(copy) + kClipboardRackTable, tableCopy.id);
  return copy;
}

Handle CopyClipboardRecord(Handle clipboard, OSErr* err) {
  *err = noErr;
  if (!clipboard || !IsValidHandle(clipboard)) return Handle();
  SongCopyContext request;
  request.reported = 1;  // the undo step reports its own failure
  Handle copy = DuplicateHandleWithRacks(&request, clipboard);
  // Any failure during the copy is reported as memFullErr, whatever error the failing stage gave.
  if (request.failure) *err = memFullErr;
  return copy;
}

void DisposeClipboardRecord(Handle* clipboard) {
  if (!clipboard || !*clipboard) return;
  // The files and the table are found through the record, so they go before the record handle
  // does.
  DisposeClipboardFiles(*clipboard);
  Handle table = ClipboardRackTableOf(*clipboard);
  if (table) DisposeInstrumentTableBlock(&table);
  DisposeHandleAndClear(clipboard);
}
