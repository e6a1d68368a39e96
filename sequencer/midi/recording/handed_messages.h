// Messages the program makes itself handed to the recorder as played input: a strip's value moved
// in the instrument window reaches the record track the way a controller moved on a MIDI
// keyboard does. The recorder decides what it keeps: nothing unless it records; a channel
// message goes into its ring (the record pump then keeps it by the record filter, channel and
// range as any input), a system-exclusive message into its record buffer while
// system-exclusive data is recorded and the tick lies in the record range.
//
// Main thread.
#pragma once

#include <cstdint>

// bytes: one whole message (a channel message of 2 or 3 bytes, or F0 .. F7). True when the
// recorder took it.
bool HandMessageToRecorder(const uint8_t* bytes, int32_t count, uint32_t tick);
