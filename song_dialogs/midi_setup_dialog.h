// The MIDI set-up dialog (nib "MidiSetup", Options > MIDI Set-up…): the inputs, the sync input
// and the sync outputs chosen from the present MIDI sources and destinations, restarting the
// MIDI services and opening the system's MIDI set-up application. OK saves the set-up and
// connects the sources; Cancel leaves the set-up as it was.
#pragma once

#include <cstdint>

// 1 when OK ended it.
int32_t RunMidiSetupDialog();
