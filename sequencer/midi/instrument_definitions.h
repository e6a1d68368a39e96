// Instrument definition files: plain text in sections (".Patch Names", ".Note Names",
// ".Controller Names", ".Instrument Definitions"; others are skipped) that give the patch,
// note and controller names of devices and how each selects its banks. Reading makes
// instrument assignments of one output; writing puts that output's assignments back in the
// same form.
//
// Lines end with CR or LF (mixed freely); at most 255 characters of a line are read; trailing
// spaces are cut; empty lines are skipped. A list name longer than 31 characters keeps 29 and
// gets two letters from the sum of all its characters, so that long names stay apart.
//
// Reading shows the progress dialog over the file's bytes. It is all or nothing: the
// assignments are changed only when the whole file was read (Cancel in the progress dialog
// keeps them as they were and is no error);
// a file that is not text (it holds a 0 byte) or has no section of the kinds above changes
// nothing and answers kNotDefinitionFileErr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "sequencer/midi/assignment_table.h"

constexpr OSErr kNotDefinitionFileErr = -2095;
// The largest file read.
constexpr uint32_t kMaxDefinitionFileBytes = 16u << 20;

// Reads definitions from text (its bytes as the program keeps text) into assignments of the
// output. 0, kNotDefinitionFileErr, or the memory error (-108 when an assignment cannot be
// made); on an error or a cancel the assignments are as they were.
OSErr ReadInstrumentDefinitionText(const uint8_t* text, size_t size, const AssignmentOutput& output);
// The same for a file; the file's errors are answered.
OSErr ReadInstrumentDefinitions(const FSSpec* fileSpec, const AssignmentOutput& output);
// The assignments of the output as definition text, lines ended by LF; outputName names the
// definition.
std::string WriteInstrumentDefinitionText(const AssignmentOutput& output, ConstStr255Param outputName);
// Writes that text to fileSpec (replacing it only when all was written); the file error.
OSErr WriteInstrumentDefinitions(const FSSpec* fileSpec, const AssignmentOutput& output,
                                     ConstStr255Param outputName);
// A list name as a definition file gives it: up to 31 characters kept; a longer one keeps
// 29 and ends with 'A' + (s & 31) and 'A' + ((s >> 5) & 31), s the 16-bit sum of all its
// characters.
void CutDefinitionListName(const uint8_t* text, size_t length, StringPtr out);
// The whole data fork of a file, at most maxBytes (a larger file answers tooLarge).
OSErr ReadWholeFileBytes(const FSSpec* fileSpec, uint32_t maxBytes, OSErr tooLarge, std::vector<uint8_t>* bytes);
