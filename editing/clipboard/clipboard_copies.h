// The clipboard's rack table and the copies of its header record that undo steps keep (through
// the undo's clipboard hooks). The rack table (kinds 1 and 3) holds copies of the instrument
// records, instruments, then busses, then the master, each insert rack without plug-ins and
// with the saved state of the channel's chain waiting in it, so that later changes of the
// live plug-ins never reach the clipboard. A record is duplicated with its rack table: each
// table record with its own rack, saved state and assignment handles.
#pragma once

#include "platform/memory/mac_types.h"
#include "song/model/song_copies.h"

// Fills the rack table of a new clipboard record (bytes of the header): the copy of the
// instrument table with the saved insert-rack states, the two counts and one mask bit per
// entry whose rack was kept. 0, or the memory error (the record keeps no table then).
OSErr MakeClipboardRackTable(uint8_t* record);

// A copy of handle (CopyHandleUnlessFailed) that, when it is a clipboard record with a rack
// table, holds a copy of the table with its own racks; 0 once request failed (nothing leaks).
Handle DuplicateHandleWithRacks(SongCopyContext* request, Handle handle);
// A copy of the clipboard record, or 0 with *err set when memory is short (nothing leaks).
Handle CopyClipboardRecord(Handle clipboard, OSErr* err);
// Frees a clipboard record with the rack table it holds; clears *clipboard.
void DisposeClipboardRecord(Handle* clipboard);
