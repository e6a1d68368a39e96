// The current song's copy of the punch range: the punch-in and punch-out ticks and the song's
// own enable bit, copied into the song whenever the punch range is set. The enable bit is bit 1
// of the header's option byte (+48, kSongOptionPunch), which reading a document clears; the
// header has no place for the two ticks, so they are kept beside the song, by its block's
// handle, for as long as the song is open. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Into the current song (nothing without one): the ticks and the enable bit.
void CopyPunchRangeToSong(uint32_t in, uint32_t out, bool enable);
// The song's copy: *in and *out (0 and 0 when the song has none); true when its enable bit is
// set. song is the block of the song whose handle is handle.
bool GetSongPunchCopy(Handle handle, const uint8_t* song, uint32_t* in, uint32_t* out);
// The song of that handle is going: its copy goes with it.
void ForgetSongPunchCopy(Handle handle);
