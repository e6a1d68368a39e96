// The insert-rack states an undo step keeps when it asks for its extra state block: the saved
// state of the insert rack of every instrument, aux bus and the master, taken before the edit.
// Undo and Redo exchange them with the live racks: a rack whose chain no longer matches its
// kept state gets its plug-ins opened afresh from it, so the racks come back as they were.
//
// The same block keeps each rack's automation point list (the busses' and the master's lanes
// are drawn in slot panes): a step that only edits points keeps the lists alone, without the
// plug-in states.
//
// Block (memory only, big-endian): u32 entry count, u16 instruments, u16 busses, u32 what was
// kept, then one u32 state handle per entry (0: the entry had no rack of its own to keep or
// no states were asked for), then one u32 point list per entry (0: none).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// What a step keeps (its keepExtra): the racks' states and point lists, or the lists alone.
constexpr int32_t kKeepRackStates = 1;
constexpr int32_t kKeepRackPointLists = 2;

// A new block with what of the live racks; 0 without an instrument table or memory (a list
// that cannot be copied keeps nothing, so that Undo never takes a rack's points away).
Handle KeepInstrumentRackStates(int32_t what);
// The racks take the block's states where they differ and the block's point lists; *block
// then holds what the racks had. A block of a table of another shape leaves the racks alone.
void ExchangeInstrumentRackStates(Handle* block);
// Frees the block and the states it holds; clears it.
void DisposeInstrumentRackStates(Handle* block);
// True when two saved states name the same plug-ins with the same settings, values and
// opaque state (the editor windows' frames aside).
bool IsSameRackState(Handle a, Handle b);
