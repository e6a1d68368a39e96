// The instrument assignment of an instrument entry, and sending an assignment's bank to the
// entry's output.
//
// An entry's assignment is the one of its output part 0 and channel whose bank is the bank
// the entry's output is in (Instrument +108, which the bank-select messages sent to it keep
// up to date); when none has that bank, the first of the output and channel.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "sequencer/midi/assignment_table.h"

// The output of an instrument record's part 0 (its port value as the port id).
AssignmentOutput InstrumentAssignmentOutput(const uint8_t* record);
// The entry of the output and channel whose bank number is bank, else the first entry of the
// output and channel; -1 when there is none.
int32_t FindAssignmentForBank(const AssignmentOutput& output, int32_t channel, int32_t bank);
// The assignment of instrument entry index (see above); -1 when none.
int32_t FindInstrumentEntryAssignment(int32_t index);
// The output a track's assignments are looked up for, and its channel (0..15): the part-0
// output and channel of the instrument entry it plays, else its own output (with the port's
// id for a MIDI port) and its own channel (byte 70).
AssignmentOutput TrackAssignmentOutput(const uint8_t* track, int32_t* channel);
// In a track's bank word (TrackEntry +82, the list id of its patch list): the user chose no
// patch list.
constexpr uint16_t kTrackNoPatchList = 0xFFFF;

// The assignment of a track: that of the instrument entry it plays; for a track on its own
// output, the one of the output and the track's own channel (byte 70) whose list id is the
// track's bank word, else the first of them. -1 when none, and for a track whose user chose
// no list (kTrackNoPatchList).
int32_t FindTrackInstrumentAssignment(const uint8_t* track);
// The same with channel (0..15) in place of the track's first channel for a track on its own
// output; a negative channel takes the track's.
int32_t FindTrackAssignmentOnChannel(const uint8_t* track, int32_t channel);
// The name of program in the track's assignment into name; false when there is none (no
// assignment, no program, or an empty name).
bool GetTrackPatchName(const uint8_t* track, int32_t program, StringPtr name);
// Sends the assignment's bank-select messages to instrument index's output part 0 on its
// channel, in their order: control changes (the entry's bank word follows them), program
// changes and system-exclusive records (in packets, sysex_sender.h).
void SendAssignmentBank(int32_t entry, int32_t index);
// The same to the own output of a track that plays no instrument entry, on channel.
void SendAssignmentBankToTrack(int32_t entry, const uint8_t* track, uint8_t channel);
