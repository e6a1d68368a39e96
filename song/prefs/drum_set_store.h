// The drum sets the user keeps ('DSET' resources of the preferences file): the set the drum set
// manager shows (gCurrentDrumSetIndex, 0-based in resource order), storing a set under a name
// and removing one. Every call here expects the preferences resource file to be current.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

extern int16_t gCurrentDrumSetIndex;

// The set at index (0-based), loaded; null when there is none.
Handle GetIndexedDeviceSet(int16_t index);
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
// The name of note 0..127 of a list of drum names into out; false (or an empty name) when the
// note has none.
using DrumNameSource = bool (*)(void* context, int32_t note, Str255 out);
// A new set (a handle of the caller's, into *set; null on an error) of the names a source gives
// its notes, for StoreDrumSet: a name equal to a standard drum name takes its number, any other
// becomes a custom name. paramErr without 'DRUM' 128 or when memory or the custom names run out.
OSErr BuildDrumSetFromNames(DrumNameSource names, void* context, Handle* set);
// For every set of the file whose device-set entry (found by the set's id) names the device:
// every entry for deviceKey16 0; an entry of device kind 20 by its unique id (not 0, equal to
// uniqueId); any other by the low half of its key (not 0, equal to deviceKey16). The visit
// gets the set's name and handle and ends the walk by setting *stop.
using DrumSetVisit = void (*)(ConstStr255Param name, Handle set, void* context, bool* stop);
void ForEachDrumSetOfDevice(uint16_t deviceKey16, uint32_t uniqueId, DrumSetVisit visit, void* context);
// Removes the set and its device-set entry from the file and disposes it.
void RemoveDrumSet(Handle set);
// The set whose name is the current track's drum map's name, loaded; null without a map or
// such a set.
Handle FindTrackDrumSet();
