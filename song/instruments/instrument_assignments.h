// The sequencer's instrument assignments as one block (undo steps of kind 49 keep a copy of
// it). The preferences reader fills it from the preferences file. Interim: nothing uses it
// until the instrument assignments (their matching of tracks to instruments, their bank lists
// and controller names, sequencer/midi) are built.
#pragma once

#include "platform/memory/mac_types.h"

extern Handle gInstrumentAssignments;
