// The engine's render while the song is stopped: a key played into a plug-in instrument (the
// MIDI thru, the on-screen keyboard) is heard before any Play. The engine prepared at the
// locate point renders its instrument channels through an output contributor of the output
// device, which hands each cycle the block the engine mixed last and posts the next mix, as
// the output procedure does while playing, each channel on the device pair it plays to then. The song's own events, its audio tracks and the
// clock stay where they are; a device that rests while its contributors are silent rests here
// too once the instruments fall silent, and the next live event wakes it.
#pragma once

#include <cstdint>

// Main thread. Starts the render on the output device of the engine prepared while stopped
// (nothing when the engine is not prepared, has no instrument channel or renders already);
// the instrument channels stop playing the song's events and the other channels (but the
// instruments' further outputs) rest until the render ends. 0 or the device's error.
int16_t BeginStoppedAudition();
// Main thread. Ends the render (waiting, bounded, for its last cycle and the mix it posted)
// and gives the channels back what Begin took from them; nothing when none runs.
void EndStoppedAudition();
// Any thread, real-time safe: an event was queued for a plug-in instrument; a resting device
// plays again.
void WakeStoppedAudition();
