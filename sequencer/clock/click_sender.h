// The metronome's click as the clock plays it: while the click is on and its output is a MIDI
// output (a port, the QuickTime Music output or another driver's; not the click plug-in, which
// the engine's render plays sample by sample, and not "no output"), the first tick of each
// beat sends the bar's note on the bar's first beat and the beat's note on the others, at the
// accent velocity of an accented beat, through the clock's sender to the click's output; the
// note's end is scheduled after the click's length. Clock thread, with the clock lock held.
#pragma once

#include <cstdint>

// Sends the click when the beat counters stand on firstTickOfBeat of a beat. The play counts a
// beat's first tick as 1 (its counters run one behind the song's ticks from 1), a count-in as 0.
void SendClickOnBeat(uint16_t firstTickOfBeat);
// The count-in's click procedure (gTransportClock.clickCallback).
void SendCountInClick();
// Whether the click plays through the clock now: on, and to a MIDI output.
bool IsClickSentByClock();
