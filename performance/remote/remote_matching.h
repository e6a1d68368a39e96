// The remote control's matching, on the thread that delivers MIDI input: every channel message
// is compared with the three assignment lists (remote_assignments.h); a matching assignment
// either turns the message into an action, queued for the main thread as a ring message of
// status 0xFD (remote_actions.h), or rewrites it (to a controller, an RPN or NRPN sequence, a
// remapped note). Learn mode captures the next channel message for a new assignment.
//
// MIDI input thread: nothing here waits, takes a lock or allocates; the lists are read while
// the in-use counter is held, and a message that finds the counter busy passes on unfiltered.
#pragma once

#include <cstdint>

#include "sequencer/midi/realtime_processors.h"

constexpr uint8_t kRemoteLearnAction = 254;
constexpr uint8_t kRemoteSendKeyAction = 61;  // posts a key (remote_actions.h)

// A queued action names its record as (list + 1) << 16 | index (message word 8).
inline uint32_t MakeRemoteRecordRef(int32_t list, int32_t index) { return uint32_t(list + 1) << 16 | uint32_t(index); }
uint8_t* FindRemoteRecordByRef(uint32_t ref, int32_t* list = nullptr);

// The entry from MIDI input: the processor's current message is the one that arrived (its
// source ID in the message). 1: the message goes on (perhaps rewritten in place); 0: consumed.
int32_t HandleRemoteMidiMessage(RealtimeProcessor* processor);
// Tries one list; the same answer.
int32_t MatchRemoteAssignments(const uint8_t* records, int32_t byteCount, int32_t list, RealtimeProcessor* processor);
// The condition test: the shift state, the switches and (with checkPage) the page.
bool IsRemoteAssignmentActive(const uint8_t* record, bool checkPage);
// Writes the bytes into the processor's current message and hands it on: through the thru
// output of a live processor, else into its ring.
void SendRemoteMessage(RealtimeProcessor* processor, uint8_t status, uint8_t data1, uint8_t data2);

// Learn mode: the capture of the next channel message for a new assignment.
struct RemoteLearnCapture {
  uint32_t armed;
  uint8_t status, data1, data2;
  uint8_t action;      // bit 7: the toggle flag
  int32_t outLow, outHigh;
  int32_t list;
  uint32_t parameter;
};
extern RemoteLearnCapture gRemoteLearn;
// Arms learn mode (main thread): the next channel message from any source becomes a new
// record of list with this action, output bounds and parameter.
void ArmRemoteLearn(uint8_t action, int32_t outLow, int32_t outHigh, int32_t list, uint32_t parameter);

// Installs HandleRemoteMidiMessage as the MIDI input's remote handler.
void InstallRemoteMatching();
