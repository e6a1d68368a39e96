/*
 * Turns driver records into sends to MIDI destinations. BuildMidiMessage makes the record, a
 * 6-byte header and then the MIDI bytes. SendMidiMessage schedules a note's end and hands the
 * record to a driver procedure. For port outputs that procedure is MidiPortDriverProc, which finds
 * the port-table entry. MidiSendPacket then wraps the bytes in a one-packet list, stamps it with
 * MidiSendStamp and sends it under the nested output lock. SendToInstrumentSlots sends one message
 * to each of an instrument's slots set in its part mask.
 */
#include "sequencer/midi/midi_output.h"

#include "platform/coremidi/midi_packets.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/threads/nested_locks.h"
#include "platform/timing/time_manager.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_port_layout.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"

MIDIPortRef gMidiOutputPort = 0;

namespace {

// Nested: the holding thread may send again.
NestedLock gOutputLock;

}  // namespace

MIDITimeStamp MidiSendStamp() {
  UInt64 lead = MIDIGetSendLeadNanos();
  // With no lead, or under the manual clock, the stamp is 0.
  if (lead == 0 || TimeManagerClockIsManual()) return 0;
  return ClockDueNanos() + lead;
}

void BuildMidiMessage(MidiMessage* m, uint8_t status, uint8_t data1, uint8_t data2, uint8_t origin) {
  m->flag = 0;
  m->zero = 0;
  m->origin = origin;
  m->bytes[0] = status;
  m->bytes[1] = data1;
  m->bytes[2] = data2;
  int32_t n = 3;
  // A realtime status (0xF8 and up) or a data1 of 128 or more leaves only the status byte. A
  // note-on 0x90, 60, 100 keeps 3 bytes, so length is 9.
  if (status >= 0xF8 || data1 >= 0x80) n = 1;
  else if (data2 >= 0x80 || IsOneDataByteStatus(status)) n = 2;
  m->length = uint8_t(kMidiMessageHeader + n);
}

bool LockMidiOutput() { return AcquireNestedLock(&gOutputLock, kMidiOutputLockMicros); }

void UnlockMidiOutput() { ReleaseNestedLock(&gOutputLock); }

OSStatus MidiSendPacket(const uint8_t* record, MIDIEndpointRef destination) {
  if (!record || !destination || !gMidiOutputPort) return kMIDIUnknownEndpoint;
  // record[1] is the length byte, header included. A length of 6 or less sends nothing and still
  // answers noErr.
  int32_t n = record[1] > kMidiMessageHeader ? record[1] - kMidiMessageHeader : 0;
  if (n == 0) return noErr;
  // The buffer is sized so that one packet of the largest message fits, aligned to 8 bytes.
  alignas(8) Byte buffer[MIDIPacketListSizeFor(kMidiMessageMaxBytes + 7)];
  MIDIPacketList* list = reinterpret_cast<MIDIPacketList*>(buffer);
  MIDIPacket* packet = MIDIPacketListInit(list);
  // The packet list is built before the lock is taken, so the lock is held only around MIDISend.
  if (!MIDIPacketListAdd(list, sizeof buffer, packet, MidiSendStamp(), ByteCount(n), record + kMidiMessageHeader))
    return kMIDIMessageSendErr;
  if (!LockMidiOutput()) {
    NoteMidiOutputLost();  // another sender held the output past the bounded wait
    return kMIDIMessageSendErr;
  }
  OSStatus status = MIDISend(gMidiOutputPort, destination, list);
  UnlockMidiOutput();
  return status;
}

OSStatus SendToPortIndex(const uint8_t* record, int32_t n) {
  if (!gPortTable || n < 0 || n >= gPortCount) return kMIDIUnknownEndpoint;
  // gPortCount is checked against the handle's real size too, so a count larger than the table
  // cannot read past it.
  if ((n + 1) * kPortEntrySize > GetHandleSize(gPortTable)) return kMIDIUnknownEndpoint;
  uint8_t* entry = reinterpret_cast<uint8_t*>(*gPortTable) + n * kPortEntrySize;
  MIDIEndpointRef destination = ReadU32BE(entry + kPortEndpoint);
  if (!destination) return kMIDIUnknownEndpoint;
  // The used flag is what the onlyUsed filter of SendToChannelPorts tests.
  entry[kPortFlags] |= kPortFlagUsed;
  return MidiSendPacket(record, destination);
}

int32_t SendToChannelPorts(uint8_t* record, int32_t onlyUsed) {
  if (!record || record[1] <= kMidiMessageHeader || !gPortTable) return 0;
  uint8_t status = record[kMidiMessageHeader];
  // Only channel messages (0x80..0xEF) are filtered by the mask. For 0x93 that is bit 3. System
  // messages go to every port.
  bool channel = status >= 0x80 && status < 0xF0;
  for (int32_t n = 0; n < gPortCount && (n + 1) * kPortEntrySize <= GetHandleSize(gPortTable); ++n) {
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(*gPortTable) + n * kPortEntrySize;
    uint16_t mask = ReadU16BE(entry + kPortChannelMask);
    if (channel && !(mask & (1u << (status & 0x0F)))) continue;
    if (onlyUsed && !(entry[kPortFlags] & kPortFlagUsed)) continue;
    MIDIEndpointRef destination = ReadU32BE(entry + kPortEndpoint);
    if (destination) MidiSendPacket(record, destination);
  }
  // Send errors are dropped, so the result is always 0.
  return 0;
}

int32_t MidiPortDriverProc(uint8_t* record, int32_t port) {
  // Only the low byte of the argument selects the entry.
  return SendToPortIndex(record, port & 0xFF);
}

void InstallMidiOutputProcs() { SetDriverProcById(kMidiPortDriverProc, MidiPortDriverProc); }

int32_t SendMidiMessage(DriverProcId sendProc, uint8_t status, uint8_t data1, uint8_t data2,
                        uint8_t port, uint32_t delay, void* noteOwner) {
  if (sendProc == kNoDriverProc) return 0;
  // A note-on with a velocity of 1..127 gets its note-off scheduled first. If scheduling fails,
  // the note-on is not sent either, so no note is left sounding without its end.
  if (delay && (status & 0xF0) == 0x90 && data2 > 0 && data2 < 0x80 &&
      !ScheduleNoteOff(delay, true, status, data1, 0, port, sendProc, noteOwner, noteOwner))
    return 0;
  MidiMessage m;
  BuildMidiMessage(&m, status, data1, data2, kOriginOutput);
  return InvokeSendCallback(sendProc, m.Record(), port);
}

int32_t SendToInstrumentSlots(int32_t instrument, uint8_t status, uint8_t data1, uint8_t data2,
                              uint32_t delay, void* noteOwner) {
  uint8_t* record = GetInstrumentRecord(instrument);
  if (!record) return 0;
  uint8_t kind = status & 0xF0;
  uint8_t mask = record[kInstPartMask];
  // A program change keeps only bit 0 of the mask, which is slot 0.
  if (kind == 0xC0) mask &= 1;
  int32_t result = 0;
  for (int32_t slot = 0; slot < kInstrumentParts; ++slot) {
    if (!(mask & (1 << slot))) continue;
    // The slot's channel replaces the low nibble of the status.
    uint8_t slotStatus = uint8_t(kind | (record[kInstChannels + slot] & 0x0F));
    DriverProcId proc = ReadU32BE(record + kInstDriverProcs + 4 * slot);
    // The result returned is that of the last slot sent to; it is 0 when no bit of the mask is
    // set.
    result = SendMidiMessage(proc, slotStatus, data1, data2, record[kInstPorts + slot], delay, noteOwner);
  }
  if (kind == 0xC0) {
    record[kInstProgram] = data1;
    record[kInstMidiState] |= kInstStateProgramSent;
  }
  if (kind == 0xB0) TrackInstrumentController(instrument, data1, data2);
  return result;
}
