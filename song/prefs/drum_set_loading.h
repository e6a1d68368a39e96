// A track's drum map made from a drum set: the 'DSET' resources of the preferences file give
// the names of the 128 notes; the map keeps a copy of them with the rows of the drum list.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The map's size beyond the set's.
constexpr Size kDrumMapExtraBytes = 430;

struct DeviceSetEntry;

// When the current track has no drum map: set setId of the current resource file (or its first
// set) becomes one, with the default velocity levels and no rows, and the device-set entry it
// came through (when given) then names the current output and moves to the front of its table;
// then the track's note-ons get rows (a new map's sorted by note). Nothing without a set (the
// track keeps no map); a memory failure is reported and leaves no map.
void LoadTrackDrumMap(int16_t setId, const DeviceSetEntry* entry = nullptr);
