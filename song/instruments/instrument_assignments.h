// The sequencer's instrument assignments as one block (undo steps of kind 49 keep a copy of
// it). The preferences reader and the program-names file fill it; its records, their
// matching and their lists are in sequencer/midi/assignment_table.h.
#pragma once

#include "platform/memory/mac_types.h"

extern Handle gInstrumentAssignments;
