// The insert-rack states an undo step keeps when it asks for its extra state block: the saved
// state of the insert rack of every instrument, aux bus and the master, taken before the edit.
// Undo and Redo exchange them with the live racks: a rack whose chain no longer matches its
// kept state gets its plug-ins opened afresh from it, so the racks come back as they were.
//
// Block (memory only, big-endian): u32 entry count, u16 instruments, u16 busses, then one
// u32 state handle per entry (0: the entry had no rack of its own to keep).
#pragma once

#include "platform/memory/mac_types.h"

// A new block with the states of the live racks; 0 without an instrument table or memory.
Handle KeepInstrumentRackStates();
// The racks take the block's states where they differ; *block then holds the states the racks
// had. A block of a table of another shape leaves the racks alone.
void ExchangeInstrumentRackStates(Handle* block);
// Frees the block and the states it holds; clears it.
void DisposeInstrumentRackStates(Handle* block);
// True when two saved states name the same plug-ins with the same settings, values and
// opaque state (the editor windows' frames aside).
bool IsSameRackState(Handle a, Handle b);
