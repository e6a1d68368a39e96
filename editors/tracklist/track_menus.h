// The track list's menus: the track contextual menu, the instrument pop-up of a track's name
// cell and the device-channel menu of its channel column.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The track contextual menu at the mouse for a row of the given kind; 1 when its rename item was
// chosen on a track row (the caller then edits the name in place), else 0.
int16_t RunRegionContextMenu(int16_t rowKind);
// The instrument pop-up of a track over its name cell.
void RunTrackInstrumentPopUp(int16_t track, const Rect* cell);
// The device-channel menu of a track over its channel cell.
void RunTrackDeviceChannelMenu(int16_t track, const Rect* cell);
