// The note names of an output, as instrument definition files carry them: a "Note Names" list
// read from a file becomes a drum set of the preferences file under the list's name, tied to
// the output through a device-set entry, so that the output's tracks show those names in their
// drum views; the writer puts the names of the output's drum set back as a list.
#pragma once

#include <cstdint>
#include <string>

#include "sequencer/midi/assignment_table.h"

// A note-name list (a patch-name list of 128 names) and the name of the drum set it makes.
struct NoteNameList {
  Handle names = Handle();
  Str255 name = {};
};
// Stores the names of each list as the drum set of its name for the output: a name equal to a
// standard drum name takes its number, any other becomes a custom name of the set; a set of
// that name is replaced. Nothing is stored for a list without a name. All or nothing: every set
// is made before one is stored, and when storing one fails the sets stored before it go and
// those they replaced come back. Answers the resource or memory error.
OSErr KeepNoteNamesAsDrumSets(const NoteNameList* lists, int32_t count, const AssignmentOutput& output);
// Appends the output's drum set (the set of its device-set entry) as "[" set name "]" and one
// "n=name" line for each named note, then an empty line; nothing when the output has no set.
void AppendOutputNoteNames(std::string* out, const AssignmentOutput& output);
