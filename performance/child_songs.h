// The child sequences that sequence events of the current track refer to, reached by the
// event's child reference (child index x 4): the child's song block, name, colour and the name
// the editors and the event list show for it. A reference read from a file is checked against
// the track's child count: one that names no child gives null (no name, no colour).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

// The longest child name the dialogs store.
constexpr int32_t kChildNameMax = 31;

// The child song block of the current track for ref, or null.
uint8_t* GetChildSongByRef(uint16_t ref);
// The child's own name (a length-prefixed string inside its block), or null.
uint8_t* GetChildSongName(uint16_t ref);
// The child's colour (three big-endian u16 inside its block), or null.
uint8_t* GetChildSongColor(uint16_t ref);
bool ReadChildSongColor(uint16_t ref, RGBColor* colour);
void WriteChildSongColor(uint16_t ref, const RGBColor& colour);
// The name shown for the child: a link's open song's name (empty when that song is not open),
// otherwise its own; an empty name becomes the untitled name. At most kChildNameMax characters.
void GetChildDisplayName(uint16_t ref, Str255 name);
// Opens child n of the current track for editing: it becomes the current song and the windows
// show it. False (with a beep) when it cannot be opened: no such child, or a link whose song
// is not open.
bool OpenChildSequence(int32_t n);
