// The dialog that creates instruments (nib "NewIns"): up to three groups of instruments, each
// a count, a name, a first channel and an output, and the number of aux busses with their
// output; or, with the replace choice, one instrument per channel of every MIDI port.
#pragma once

#include <cstdint>

#include "song/prefs/startup_settings.h"  // gNewInstrumentSettings, kept with the preferences

// The first group's last output: device kind, then port.
extern uint8_t gNewInstrumentDevice[2];

// Called with device kind 11 the remembered settings are shown; with another kind the first
// group starts as one instrument on (deviceKind, port) at its first free channel. The 1-based
// number of the first new instrument, or 0 when none was made (cancelled, or the dialog
// could not be shown).
int32_t RunNewInstrumentDialog(uint8_t deviceKind, uint8_t port);
// The first channel 0..63 that no enabled part of any instrument playing through (kind,
// port) uses; 64 when all are used.
int32_t FindFreeDeviceChannel(uint8_t kind, uint8_t port);
// An aux-bus output made usable: a kind without an output driver (or whose driver has no
// output pairs) becomes the default instrument device's kind; a port past the driver's
// pairs becomes its port.
void ValidateAuxOutput(uint8_t* kind, uint8_t* port);
