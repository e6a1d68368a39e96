// The sequencer's instrument assignments as one block (undo steps of kind 49 keep a copy of
// it). The preferences reader and the program-names file fill it; its records, their
// matching and their lists are in sequencer/midi/assignment_table.h.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

extern Handle gInstrumentAssignments;

// The list kind of a record the plug-in instance it names made for itself.
constexpr uint8_t kPluginInstanceListKind = 'A';

// Binds again the records in use of plug-in outputs (kinds 20 and 21) whose list kind is
// listKind, on device port (every port for 0): a record of kind 20 takes the instance now
// playing its device as its output id, with the plug-in's unique ID; any other (no instance
// plays the device, or a ReWire port) gets output id 0, so that an instance id kept from an
// earlier run never names another instance. Returns the number bound to a playing instance.
int32_t RefreshPluginAssignments(int32_t port, uint8_t listKind);

// After the port table or the assignments changed: every record in use of another output than
// a plug-in has its (kind, port) pair normalised; a MIDI port's record (kinds 6, 18, 22)
// whose port id is in the table takes that entry's number as its port, so that it stays with
// its device, and one without a port id takes the id of the entry at its port. A record
// whose id the table does not hold keeps its port and id.
void RefreshAssignmentDriverKinds();
