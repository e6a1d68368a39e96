/*
 * Finds the instrument assignment that holds a track's or an instrument entry's patch names and
 * bank messages, and sends an assignment's bank messages out. An output is described by an
 * AssignmentOutput of kind, port and id, with plug-in outputs bound to the playing instance. It is
 * built either from an instrument record or from a track's own routing. Lookups search the
 * assignment table by output and channel, choosing by bank number for instrument entries and by
 * list id for tracks on their own output. Sending walks the bank-message events, and for an
 * instrument entry also passes each controller on to the entry's bank word.
 */
#include "sequencer/midi/assignment_sends.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/sysex_sender.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_short_messages.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/model/song_layout.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/plugin_hooks.h"

namespace {

// A plug-in instrument output is known by the instance that plays its device now and by the
// plug-in's unique ID (both 0 while none plays it).
void BindPluginOutput(AssignmentOutput* output) {
  // Only plug-in outputs are rebound; other kinds keep the id they were built with.
  if (output->kind == kAsgKindPlugin)
    GetPluginDeviceBinding(output->port, &output->outputId, &output->pluginUniqueId);
}

}  // namespace

AssignmentOutput InstrumentAssignmentOutput(const uint8_t* record) {
  AssignmentOutput output;
  output.kind = record[kInstDeviceKinds];
  output.port = record[kInstPorts];
  output.outputId = ReadU16BE(record + kInstPortValues);
  BindPluginOutput(&output);
  return output;
}

int32_t FindAssignmentForBank(const AssignmentOutput& output, int32_t channel, int32_t bank) {
  // Starting after the last slot makes the search begin at slot 0, so first is the earliest match
  // in table order.
  int32_t first = FindNextAssignment(output, channel, CountAssignmentSlots() - 1);
  for (int32_t n = first; n >= 0;) {
    // The bank is compared with the number read from the assignment's bank messages, which is -1
    // unless they are a CC 0 and CC 32 pair, so such assignments serve only as the fallback.
    if (ReadBankNumber(AssignmentHandle(n, kAssignmentBankMessages)) == bank) return n;
    n = FindNextAssignment(output, channel, n);
    // FindNextAssignment wraps around the table, so the walk ends on meeting first again.
    if (n == first) break;
  }
  return first;
}

int32_t FindInstrumentEntryAssignment(int32_t index) {
  const uint8_t* r = index >= 0 && index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
  if (!r) return -1;
  // Only the low 4 bits are the channel, and 14 bits of the bank word cover MSB x 128 + LSB,
  // 0..16383.
  return FindAssignmentForBank(InstrumentAssignmentOutput(r), r[kInstChannels] & 15,
                               int32_t(ReadU32BE(r + kInstBank) & 0x3FFF));
}

AssignmentOutput TrackAssignmentOutput(const uint8_t* track, int32_t* channel) {
  *channel = 0;
  if (!track) return AssignmentOutput();
  if (TrackUsesInstrumentSlots(track)) {
    const uint8_t* r = GetInstrumentRecord(GetTrackInstrument(track, 0));
    if (!r) return AssignmentOutput();
    *channel = r[kInstChannels] & 15;
    return InstrumentAssignmentOutput(r);
  }
  // A track on its own output plays on its own channel (the instrument word of such a track
  // names no instrument of its own, so the routing's channel is not the track's).
  uint8_t port = 0, device = 0;
  GetTrackRouting(track, 0, &port, &device, nullptr);
  *channel = track[kTrackSetting70] & 15;
  AssignmentOutput output;
  output.kind = device;
  output.port = port;
  // For MIDI port kinds the port entry's id becomes the output id, which AssignmentMatchesOutput
  // compares when gMatchAssignmentsByPortId is set.
  if (IsAssignmentPortKind(device)) {
    uint16_t id = 0, state = 0;
    GetPortEntry(port, &id, &state);
    output.outputId = id;
  }
  BindPluginOutput(&output);
  return output;
}

int32_t FindTrackAssignmentOnChannel(const uint8_t* track, int32_t channel) {
  if (!track || ReadU16BE(track + kTrackBank) == kTrackNoPatchList) return -1;
  // A track that plays an instrument entry takes that entry's assignment, and channel is not used.
  if (TrackUsesInstrumentSlots(track)) return FindInstrumentEntryAssignment(GetTrackInstrument(track, 0));
  // A caller may ask for another channel than the track's own (an event's).
  int32_t own = 0;
  const AssignmentOutput output = TrackAssignmentOutput(track, &own);
  if (channel < 0) channel = own;
  int32_t entry = FindInstrumentAssignment(output, channel & 15, ReadU16BE(track + kTrackBank));
  // With no assignment of the track's list id, the first of the output and channel in table order.
  return entry >= 0 ? entry : FindNextAssignment(output, channel & 15, CountAssignmentSlots() - 1);
}

int32_t FindTrackInstrumentAssignment(const uint8_t* track) { return FindTrackAssignmentOnChannel(track, -1); }

bool GetTrackPatchName(const uint8_t* track, int32_t program, StringPtr name) {
  // Cleared first so every false return leaves an empty name.
  name[0] = 0;
  if (program < 0 || program >= kPatchNameCount) return false;
  int32_t entry = FindTrackInstrumentAssignment(track);
  return entry >= 0 && GetPatchName(AssignmentHandle(entry, kAssignmentPatchNames), program, name) && name[0];
}

namespace {

// The assignment's bank-select messages on channel through send to port; the controllers go
// into instrument index's bank word and values when index names one.
void SendBankMessages(int32_t entry, DriverProcId send, uint8_t port, uint8_t channel, int32_t index) {
  Handle messages = AssignmentHandle(entry, kAssignmentBankMessages);
  if (!messages) return;
  uint32_t size = uint32_t(GetHandleSize(messages));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(*messages) + at;
    uint32_t length = SeqEventLengthWithin(e, size - at);
    // The messages end at a zero-time event or at one whose length within the bytes left reads as
    // 0.
    if (length == 0 || SeqEventTime(e) == 0) break;
    // The stored event's channel is replaced by the one asked for.
    uint8_t kind = SeqEventKind(e), status = uint8_t(kind | (channel & 15));
    if (kind == kKindController || kind == kKindProgram) {
      uint8_t d1 = e[kEventData1] & 127, d2 = e[kEventData2] & 127;
      SendShortMessage(send, port, status, d1, d2);
      // Passes each controller on so the entry's bank word follows the controllers sent.
      if (kind == kKindController && index >= 0) TrackInstrumentController(index, d1, d2);
    } else if (kind == kKindVariable) {
      // Variable-length records go to SendSysExRecord with the bytes left in the block as their
      // bound.
      SendSysExRecord(e, size - at, send, port);
    }
    at += length;
  }
}

}  // namespace

void SendAssignmentBank(int32_t entry, int32_t index) {
  const uint8_t* r = index >= 0 && index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
  if (!r) return;
  SendBankMessages(entry, ReadU32BE(r + kInstDriverProcs), r[kInstPorts], r[kInstChannels] & 15, index);
}

void SendAssignmentBankToTrack(int32_t entry, const uint8_t* track, uint8_t channel) {
  if (!track) return;
  const TrackOutput out = GetTrackOwnOutput(track);
  // Index -1: a track's own output has no instrument entry whose bank word could follow.
  SendBankMessages(entry, out.send, out.port, channel, -1);
}
