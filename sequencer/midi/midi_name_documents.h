// MIDI name documents: the XML form in which devices publish their patch banks. Reading
// one makes instrument assignments of one output, a bank at a time.
//
// The document must begin with the XML declaration and have MIDINameDocument as its root.
// Every element is visited depth-first; only these act:
//   PatchBank Name=          a new patch list of that name (one of the same name for the
//                            output is replaced, its list id kept), the current list;
//   PatchNameList Name=      the existing list of that name becomes current; when the output
//                            has none, the names go to a list kept for the banks that use
//                            it by name; without a Name the list of its bank stays current;
//   UsesPatchNameList Name=  the bank takes that list's names once the walk is done;
//   Patch Name= ProgramChange=   entry 0..127 of the current list (without ProgramChange,
//                            the Number of a ProgramChange in its PatchMIDICommands);
//   MIDICommands             when the current list has no bank messages: its ControlChange
//                            children (Control 0: bits 7..13, Control 32: bits 0..6) give
//                            the bank, and the list gets its bank messages.
// Names come as Mac Roman (characters without a form there become '?'), at most 255;
// numbers are read from at most 15 characters and checked against their range. Reading is
// all or nothing: a document that cannot be parsed, or is not a MIDI name document,
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/files.h"
#include "sequencer/midi/assignment_table.h"

constexpr OSErr kNotMidiNameDocumentErr = -2096;
constexpr uint32_t kMaxMidiNameDocumentBytes = 32u << 20;

// Reads a document held in memory into assignments of the output: 0,
// kNotMidiNameDocumentErr, or the memory error; on an error nothing changed.
OSErr ReadMidiNameDocumentText(const uint8_t* text, size_t size, const AssignmentOutput& output);
// The same for a file; the file's errors are answered.
OSErr ReadMidiNameDocument(const FSSpec* fileSpec, const AssignmentOutput& output);
