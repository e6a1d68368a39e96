// The choices of the MIDI set-up dialog on the driver state: the eight inputs, the sync input
// and the four sync outputs, each toggled by a source's or destination's unique ID; a copy of
// the set-up to go back to when the dialog is cancelled; the restart of the MIDI services.
#pragma once

#include <cstdint>

#include "sequencer/midi/coremidi_driver.h"

struct MidiSetupCopy {
  MidiEndpointEntry inputs[kMidiInputCount];
  uint8_t names[kMidiInputCount][kMidiNameSize];
  MidiEndpointEntry syncInput;
  MidiEndpointEntry syncOutputs[kMidiSyncOutputCount];
  uint16_t prefs;
};

void CopyMidiSetup(MidiSetupCopy* copy);
void RestoreMidiSetup(const MidiSetupCopy& copy);

// A source that is an input stops being one (its ID, endpoint and name cleared); any other
// goes into the first free input with its endpoint and name. With all eight in use, the
// inputs whose sources are absent are cleared first; when none was, the eighth is replaced.
void ToggleMidiInputSource(uint32_t uniqueId);
// The same for the sync outputs: a destination among them is removed, any other goes into
// the first free one, or into the fourth when none is free.
void ToggleMidiSyncOutput(uint32_t uniqueId);
// The source becomes the sync input; choosing the sync input again clears it.
void ChooseMidiSyncInput(uint32_t uniqueId);
bool IsMidiInputSource(uint32_t uniqueId);
bool IsMidiSyncOutput(uint32_t uniqueId);
// An id made from a name: 13 times the sum of its characters; with unique, raised while it is
// the unique ID of one of the eight inputs, so that it never stands for an input source.
uint32_t NameHashId(ConstStr255Param name, bool unique);

// Restarts the MIDI services and hands the driver a set-up change, as the system sends one.
OSStatus RestartMidiServices();
// Starts the system's MIDI set-up application; its error when none is there or it cannot run.
OSStatus LaunchMidiSetupApplication();
// OK of the dialog: endpoints resolved, the set-up saved ('BMID' 135), the sync outputs and
// the sync input's filter installed, the sources connected again.
OSErr ApplyMidiSetup();
