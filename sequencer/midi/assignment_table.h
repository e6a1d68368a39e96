// The instrument assignments: 128-byte records in gInstrumentAssignments
// (song/instruments/instrument_assignments.h), each tying a patch-name list, optional
// bank-select messages and controller names to an output (a port and kind, or a plug-in
// instrument) and a mask of MIDI channels. A record whose patch-name handle is 0 is free.
//
// Records hold handles (+92 names, +100 bank messages, +108 controller names), so a pointer
// to a record is good only until the table grows; callers keep entry numbers.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "song/instruments/instrument_assignments.h"
#include "song/prefs/preferences_assignments.h"

enum : int32_t {
  kAsgChannelMask = 4,        // u16: bit n, MIDI channel n + 1
  kAsgPort = 6,               // u8 port number, or plug-in device
  kAsgKind = 7,               // u8 output kind
  kAsgBankNumber = 10,        // i16 bank of a definition file, -1 none
  kAsgName = 12,              // 32 bytes: length byte + up to 31 characters
  kAsgOptions = 44,           // u8 option flags
  kAsgChecksum = 45,          // u8 8-bit sum of the name's bytes
  kAsgListId = 50,            // u16 unique among the assignments
  kAsgBankLabel = 52,         // 6 bytes: length byte + up to 5 characters
  kAsgBankMethod = 58,        // u8 0..3
  kAsgCreated = 59,           // u8 1
  kAsgListKind = kAssignmentListKind,  // i8, below
  // 16 bytes, high bit first: the assignment's favourite controllers. A definition import marks
  // the controllers it names; the names dialog edits them. Whether a controller has a name is
  // its list's to say, not this set's.
  kAsgNamedControllers = 64,
  kAsgPluginUniqueId = kAssignmentPluginUniqueId,  // u32
};
constexpr int32_t kAsgNameMax = 31;
constexpr int32_t kAsgBankLabelMax = 5;

// List kinds.
constexpr uint8_t kListPatchesReading = 't';
constexpr uint8_t kListNotes = 'D';
constexpr uint8_t kListControllers = 'O';
constexpr uint8_t kListPatches = 'C';
constexpr uint8_t kListPatchBank = 'T';
constexpr uint8_t kListPluginInstance = 'M';
constexpr uint8_t kListPluginInstanceAlt = kPluginInstanceListKind;

// Output kinds that are MIDI ports, and the plug-in instrument.
constexpr uint8_t kAsgKindMidiPort = 6;
constexpr uint8_t kAsgKindPortTable = 18;
constexpr uint8_t kAsgKindPortOther = 22;
constexpr uint8_t kAsgKindPlugin = 20;

// The output the caller is working on: its kind and port, the id that stays with it between
// runs (the port id for ports, the instance id for a plug-in instrument) and, for a plug-in
// instrument, the plug-in's unique ID.
struct AssignmentOutput {
  uint8_t kind = 0;
  uint8_t port = 0;
  uint32_t outputId = 0;
  uint32_t pluginUniqueId = 0;
};

// Whether an output kind is a MIDI port (6, 18 or 22), whose entries name it by port id.
bool IsAssignmentPortKind(uint8_t kind);

// Matching of ports by their id instead of their number (a MIDI options bit).
extern bool gMatchAssignmentsByPortId;

int32_t CountAssignmentSlots();
// The record of entry n, or null when there is none (valid until the table changes).
uint8_t* AssignmentRecord(int32_t n);
// The record's handles (null when none or stale).
Handle AssignmentHandle(int32_t n, int32_t field);
void SetAssignmentHandle(int32_t n, int32_t field, Handle h);
bool IsAssignmentInUse(int32_t n);
bool AssignmentMatchesOutput(int32_t n, const AssignmentOutput& output);

// The entries in use of the output (with channel 0..15, only those whose mask holds it; a
// negative channel takes every channel), and the entries in use of any output.
int32_t CountAssignmentsForOutput(const AssignmentOutput& output, int32_t channel);
int32_t CountNamedAssignments();
// The entry's output becomes output: its port and kind, its output id and, for a plug-in
// instrument, the plug-in's unique ID.
void SetAssignmentOutput(int32_t n, const AssignmentOutput& output);

// The first entry in use with the list id, channel (0..15) in its mask and the output; -1.
int32_t FindInstrumentAssignment(const AssignmentOutput& output, int32_t channel, uint16_t listId);
// From entry start (0 when out of range), cyclically, the next entry in use with the channel in
// its mask and the output, start itself last; -1 when none.
int32_t FindNextAssignment(const AssignmentOutput& output, int32_t channel, int32_t start);
// The first entry of the output whose name equals the first 31 characters of name; -1.
int32_t FindAssignmentByName(const AssignmentOutput& output, ConstStr255Param name);

// A new entry for the output: a free record or the table grown by one; mask, output, name
// (the untitled name when empty) with its checksum, the creation byte and a list id (listId,
// or one made from the name when 0). The record holds no handle yet: the caller gives it its
// names before anything else looks (an entry without names is free). -1 when memory is short.
int32_t AddInstrumentAssignment(const AssignmentOutput& output, uint16_t channelMask,
                                ConstStr255Param name, uint16_t listId = 0);
// An entry of the output on every channel for a name list made elsewhere (a MIDI name document,
// a plug-in instrument's own names): it takes the list, the bank-select messages of bank (none
// when bank is negative), the bank label (the bank number as text, or the name when there is no
// bank; at most 5 characters) and the list kind. -1, the list left to the caller, when memory
// is short or there is no list.
int32_t AddAssignmentForNames(Handle list, int32_t bank, ConstStr255Param name, uint8_t listKind,
                              const AssignmentOutput& output);
// Disposes the entry's handles and clears its 128 bytes.
void DisposeInstrumentAssignment(int32_t n);
// A copy of the table with copies of every handle (null for an empty table); a failure
// frees what was copied and answers the memory error.
OSErr DuplicateAssignmentTable(Handle table, Handle* copy);

// A list id from a name: (first character x 512) & 0xFE00 plus the other characters, a
// random one for 0, then raised while another entry in use has it (never 0).
uint16_t MakeListIdFromName(ConstStr255Param name);
// The entry's name (never more than 31 characters, whatever its length byte says: a table read
// from a file is not trusted) and its bank label (at most 5).
void GetAssignmentName(int32_t n, StringPtr name);
void GetAssignmentBankLabel(int32_t n, StringPtr label);
// The name cut to 31 characters with its checksum, and the bank label cut to 5.
void SetAssignmentName(int32_t n, ConstStr255Param name);
void SetAssignmentBankLabel(int32_t n, ConstStr255Param label);

// Bank-select messages for bank (MSB x 128 + LSB) by method: 0 controllers 0 and 32; 1
// controller 0 with the low 7 bits; 2 controller 32 with the high 7 bits, or the low ones
// when the high ones are 0; 3 a program change of bank + 100 (at most 127). Null when memory
// is short.
Handle NewBankMessages(int32_t bank, int32_t method);
// MSB x 128 + LSB of a list whose events are controllers 0 and 32, both there and nothing
// else; -1 otherwise.
int32_t ReadBankNumber(Handle messages);
