// The lists a track's audio record needs before anything is recorded or edited into it, and
// the current track's instrument bus. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Gives a track audio record (the 158-byte record of media/track_audio/track_audio.h) the
// lists it has none of: an empty region list, the list a recording places its takes into, and
// an empty automation list. 0, or -108 (what was made so far stays, nothing is lost).
OSErr EnsureTrackAudioLists(Handle trackAudio);

constexpr int16_t kNoTrackInstrumentBus = -1;  // no instrument plug-in, or the song is not recording
constexpr int16_t kTrackInstrumentBusy = -2;   // the instrument's channel is being stopped

// While the song is in step or record mode: the current track's audio record gets its lists
// (EnsureTrackAudioLists) and a track without a length yet gets the default length, one bar.
// Then, for the current instrument's plug-in (the first of its rack's chain), the device kind,
// port and channel its first output bus plays to go to those of the three outputs given; a
// call without outputs only asks whether there is such a plug-in. 0; kNoTrackInstrumentBus
// when the song is not in step or record mode or the instrument has no plug-in;
// kTrackInstrumentBusy while its channel fades out at a stop.
int16_t GetTrackInstrumentBus(uint8_t* port, uint8_t* channel, uint8_t* deviceKind);
