// The current track's sample format chosen by the user (nib "audioformat"): the rate (with its
// fraction: 22254.545 Hz, say), the sample size and the channels its files are read as,
// applied to the track's audio record and its regions (media/import/track_audio_format.h); the track's end follows. Main thread.
#pragma once

#include "platform/memory/mac_types.h"

// noErr when OK applied a format, userCanceledErr when cancelled, paramErr for a track
// without audio or a format that cannot be used (shown through the error alert).
OSErr ChangeTrackAudioFormat();
