// The jukebox's time texts: a count of seconds, or of frames at the jukebox's rate, as m:ss
// (hh:mm:ss with hours). The list's duration column and the time display show them, and an
// entry whose file gave no duration takes its minutes and seconds from them when it plays.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// m:ss (with hours hh:mm:ss) appended to text; minutes and seconds out (either may be null).
// round: to the nearest second, and a time above half a second never shows as 0:00.
void FormatJukeboxTime(double seconds, Str255 text, int32_t* minutes, int32_t* secs, bool showHours, bool round);
// The same for a count of frames at the jukebox's rate (GetJukeboxRate); without a rate the
// text and the outs are left as they are. False then.
bool FormatJukeboxFrames(double frames, Str255 text, int32_t* minutes, int32_t* secs, bool showHours, bool round);
