// The only MIDI outputs that follow the program's tempo are the sync outputs, and the MIDI
// clock they send is timed by the clock's period: a changed tempo reaches them through
// ApplyTempo, which the caller runs as well. MIDI has no tempo message of its own for an
// output to take, so nothing is left to send here.
#include "sequencer/midi/tempo_output.h"

void SendTempoOutput(int32_t, int32_t) {}
