// The sequencer's tempo output: a tempo change passed to the MIDI outputs that follow the
// program's tempo. Those send MIDI clock, timed by the clock's period, so the change reaches
// them through the clock and this step sends nothing (tempo_output.cpp). Main thread.
#pragma once

#include <cstdint>

// tempo in tenths of a beat per minute, position a song tick.
void SendTempoOutput(int32_t tempo, int32_t position);
