// The device sets: which drum set belongs to which output device, so that a track playing a
// device gets that device's drum names when its drum view opens. The table is 'DIDS' 128 of
// the preferences resource file: 16-byte big-endian entries, no header (the set id, i16; the
// device key, u32, the device kind in its top byte; the unique id, u32, which alone identifies
// a plug-in instrument, kind 20; six zero bytes), kept in most-recently-used order: a set
// loaded into a track through its entry moves that entry to the front.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr ResType kDeviceSetResType = FourCC("DIDS");
constexpr int16_t kDeviceSetResId = 128;
constexpr int32_t kDeviceSetEntrySize = 16;
constexpr int32_t kDeviceSetKey = 2;       // u32
constexpr int32_t kDeviceSetUniqueId = 6;  // u32

// Where FindDeviceSetEntry found an entry: the table, the entry's byte offset and its set id;
// offset -1 and no table when nothing matched or there is no table.
struct DeviceSetEntry {
  Handle table = Handle();
  int32_t offset = -1;
  int16_t setId = 0;
};

// The first entry, in table order, of set setId (when setId is not 0), or of the device: an
// entry of device kind 20 by its unique id (not 0, equal to uniqueId), any other by its device
// key (deviceKey not 0 and equal).
DeviceSetEntry FindDeviceSetEntry(int16_t setId, uint32_t deviceKey, uint32_t uniqueId);
// Appends an entry for the set and writes the table; nothing without a table. Answers the
// memory error.
OSErr AddDeviceSetEntry(int16_t setId, uint32_t deviceKey, uint32_t uniqueId);
// Removes the first entry of the set and writes the table; nothing when it has none.
void RemoveDeviceSetEntry(int16_t setId);
// Marks a resource changed and writes it.
void CommitResource(Handle h);
// The entry takes the current output's identity, changes places with the table's first entry
// and the table is written.
void MoveDeviceSetEntryToFront(const DeviceSetEntry& entry);
// Set setId into the current track, through its entry when it has one (the entry then names
// the current output's device and comes first). Expects the preferences file current.
void LoadDrumSetById(int16_t setId);
// The drum set of the current track's output into the track: the set of the device's entry
// (the entry then comes first), else the first set of the preferences file.
void LoadDrumSetForCurrentOutput();
