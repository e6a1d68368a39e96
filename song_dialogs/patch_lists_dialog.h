// The patch list dialog of an output (nib "PatchLists"): the output's instrument assignments
// in a pop-up; for the chosen one its name (renamed in a nested dialog), the MIDI channels it
// serves, its option bit, its short name (the bank label), its bank (the bank dialog) and its
// names (the patch list editor). Cancel puts the whole table back as it was.
#pragma once

#include <cstdint>

#include "sequencer/midi/assignment_table.h"

// 1 when OK ended it (the table may have changed); 0 when cancelled or the output has no list.
int32_t RunPatchListsDialog(const AssignmentOutput& output);
