// Checks on the instrument assignment table for the targets whose readers fill it (instrument
// definitions, MIDI name documents, the program-names file): a table of one known list to
// start each input from, and the table's whole state to compare after a refused input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sequencer/midi/assignment_table.h"

// The output the readers fill.
extern const AssignmentOutput kFuzzAssignmentOutput;
// Makes the table hold the one known list (a patch list named "Fuzz Bank" with two names)
// unless it already holds exactly that.
void ResetFuzzAssignments();
// The records in use and the bytes of every block they hold, handle ids left out.
std::string FuzzAssignmentSnapshot();
// Every entry in use has a name of at most 31 characters and blocks whose names can be read.
void CheckFuzzAssignments();
// One input through a reader, from the known table: a refused input must leave the table and
// the live handles as they were, a read one passes CheckFuzzAssignments; the known table is
// put back after it.
void CheckAssignmentReader(OSErr (*read)(const uint8_t* data, size_t size), const uint8_t* data, size_t size);
