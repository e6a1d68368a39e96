// The current song's copy of the punch range: the punch-in and punch-out ticks in the header
// (+202 and +206, u32 each; a punch-in of 0 means the song has no copy, since a stored punch-in
// is at least 1) and the song's own enable bit, bit 1 of the option byte (+48,
// kSongOptionPunch), which reading a document clears. Copied into the song whenever the punch
// range is set; song activation takes them back. Saved with the header. Main thread.
#pragma once

#include <cstdint>

// Into the current song (nothing without one): the ticks and the enable bit. Ticks that differ
// from the song's copy mark the song modified.
void CopyPunchRangeToSong(uint32_t in, uint32_t out, bool enable);
// The song's copy: *in and *out (0 and 0 when the song has none; both 0 for a null song);
// true when its enable bit is set.
bool GetSongPunchCopy(const uint8_t* song, uint32_t* in, uint32_t* out);
