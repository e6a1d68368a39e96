// The drum sets the user keeps ('DSET' resources of the preferences file): the set the drum set
// manager shows (gCurrentDrumSetIndex, 0-based in resource order), storing a set under a name
// and removing one. Every call here expects the preferences resource file to be current.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

extern int16_t gCurrentDrumSetIndex;

// The set at index (0-based), loaded; null when there is none.
Handle GetIndexedDrumSet(int16_t index);
// The set the manager shows (the index is brought back within the sets first).
Handle GetCurrentDrumSet();
// The set's resource name and id.
void GetDrumSetName(Handle set, Str255 name, int16_t* id = nullptr);
// The 0-based index of the set named name, or -1.
int16_t FindDrumSetIndex(ConstStr255Param name);
// Whether a block can be a set: at least the 134-byte head, no more than 128 custom names, and
// the custom names it counts all within it.
bool IsWellFormedDrumSet(const uint8_t* bytes, Size size);
// Stores a copy of data (or, when data is null, of the current set) under name with a new id,
// replacing a set of that name; the stored set becomes current and gets a device-set entry
// for the current output. Answers the resource error, -50 for a block that is not a set.
OSErr StoreDrumSet(ConstStr255Param name, Handle data, int16_t* setId);
// A stored set's resource attributes: purgeable, so that a set read for a moment does not stay
// in memory.
void SetDrumSetAttributes(Handle set);
// A new set (a handle of its own) of a drum map's names: its name numbers and custom names.
// Null when the map is too short, its custom names do not make a well-formed set or memory
// runs out.
Handle BuildDrumSetFromMap(Handle map);
// Removes the set and its device-set entry from the file and disposes it.
void RemoveDrumSet(Handle set);
// The set whose name is the current track's drum map's name, loaded; null without a map or
// such a set.
Handle FindTrackDrumSet();
