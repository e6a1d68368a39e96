// Renaming tracks in place: the name editor opens over a row's name cell (at least 150
// pixels wide) with the track's name; OK stores it as one undoable step. Tab and Shift-Tab
// store it and go on to the next or previous track's name, wrapping over the track numbers.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Stores name (at most 32 characters are kept) as the current track's name, one undoable
// step; nothing when it is the name already. False without a real current track or when the
// step could not be kept.
bool StoreTrackName(ConstStr255Param name);
// Renames the track of entry `index` of the current song, and the ones Tab moves on to.
void RenameTrackInPlace(int32_t index);
