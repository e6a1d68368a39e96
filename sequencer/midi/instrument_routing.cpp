/*
 * Resolves where a track's events go and what identity that output has. A MIDI destination named
 * by the track overrides the other outputs while the port table still holds it. Otherwise an
 * instrument track uses the per-slot outputs of its first instrument's record, and a plain track
 * uses its own driver, port and kind fields. GetTrackRouting is the common path:
 * GetInstrumentRouting wraps it for the current track, and GetTrackOutputIdentity feeds its slot-0
 * result to GetOutputIdentity. TrackInstrumentController writes the effects of control changes
 * into instrument records; volume and pan are written only while bit 0 of gControllerTracking is
 * set.
 */
#include "sequencer/midi/instrument_routing.h"

#include "platform/memory/byte_order.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_port_layout.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

uint8_t gControllerTracking = 0;

bool TrackUsesInstrumentSlots(const uint8_t* track) {
  return track && (track[kTrackFlags] & kTrackInstrumentTrack);
}

int32_t GetTrackEndpointPort(const uint8_t* track) {
  if (!track || ReadU32BE(track + kTrackEndpointId) == 0) return -1;
  return FindPresentPortByUniqueId(ReadU32BE(track + kTrackEndpointId));
}

TrackOutput TrackOutputThrough(const uint8_t* track, int32_t endpointPort) {
  if (!track) return {};
  // Only a port index that fits a byte counts as a destination. The -1 from GetTrackEndpointPort,
  // or a larger index, falls back to the output stored in the track.
  if (endpointPort >= 0 && endpointPort <= 0xFF) return {kMidiPortDriverProc, uint8_t(endpointPort), kDeviceKindMidiPort};
  return {ReadU32BE(track + kTrackDriverProc), track[kTrackMidiOutput], track[kTrackType]};
}

TrackOutput GetTrackOwnOutput(const uint8_t* track) { return TrackOutputThrough(track, GetTrackEndpointPort(track)); }

TrackOutput InstrumentSlotOutput(const uint8_t* record, int32_t slot, int32_t endpointPort) {
  if (endpointPort >= 0 && endpointPort <= 0xFF) return {kMidiPortDriverProc, uint8_t(endpointPort), kDeviceKindMidiPort};
  if (!record || slot < 0 || slot >= kInstrumentParts) return {};
  return {ReadU32BE(record + kInstDriverProcs + 4 * slot), record[kInstPorts + slot], record[kInstDeviceKinds + slot]};
}

bool GetTrackRouting(const uint8_t* track, int32_t slot, uint8_t* port, uint8_t* device,
                     uint8_t* channel) {
  // The record is fetched even for a plain track, because the fallback channel below comes from
  // its slot 0. Without a record the channel is 0.
  const uint8_t* record = track ? GetInstrumentRecord(GetTrackInstrument(track, 0)) : nullptr;
  if (TrackUsesInstrumentSlots(track) && record && slot >= 0 && slot < kInstrumentParts) {
    const TrackOutput out = InstrumentSlotOutput(record, slot, GetTrackEndpointPort(track));
    if (port) *port = out.port;
    if (device) *device = out.device;
    // Only the low nibble is a MIDI channel: a stored 0x93 gives channel 3.
    if (channel) *channel = record[kInstChannels + slot] & 0x0F;
    return true;
  }
  // An instrument track asked for an out-of-range slot also lands here and answers false.
  const TrackOutput own = GetTrackOwnOutput(track);
  if (port) *port = own.port;
  if (device) *device = own.device;
  if (channel) *channel = record ? record[kInstChannels] & 0x0F : 0;
  return false;
}

bool GetInstrumentRouting(int32_t slot, uint8_t* port, uint8_t* device, uint8_t* channel) {
  // gCurrentInstrument is saved and put back around the lookup, so this call leaves it as it was.
  int32_t instrument = gCurrentInstrument;
  bool slots = GetTrackRouting(gCurrentTrack, slot, port, device, channel);
  gCurrentInstrument = instrument;
  // An out-of-range slot, such as -1 or kInstrumentParts, records part 0.
  gCurrentInstrumentPart = slot >= 0 && slot < kInstrumentParts ? slot : 0;
  return slots;
}

void GetInstrumentOutput(int32_t slot, uint8_t* port, uint8_t* device) {
  GetInstrumentRouting(slot, port, device, nullptr);
}

void GetTrackOutputIdentity(const uint8_t* track, uint32_t* deviceKey, uint32_t* uniqueId) {
  *deviceKey = 0;
  *uniqueId = 0;
  if (!track) return;
  uint8_t port = 0, device = 0;
  GetTrackRouting(track, 0, &port, &device, nullptr);
  GetOutputIdentity(device, port, deviceKey, uniqueId);
}

void GetOutputIdentity(uint8_t device, uint8_t port, uint32_t* deviceKey, uint32_t* uniqueId) {
  *uniqueId = 0;
  // The default low half is port + 1, so port 0 gives 1 and the low half is never 0 from this
  // default.
  uint32_t low = uint32_t(port) + 1;
  if (device == kDeviceKindMidiPort && gPortTable && port < gPortCount) {
    // Port-table entries are kPortEntrySize bytes apart, and the unique ID is read big-endian at
    // kPortUniqueId.
    uint32_t id = ReadU32BE(reinterpret_cast<const uint8_t*>(HandleData(gPortTable)) + port * kPortEntrySize + kPortUniqueId);
    *uniqueId = id;
    // An ID whose low 16 bits are zero keeps port + 1. For example, ID 0x00051234 gives low half
    // 0x1234, while ID 0x00050000 on port 2 gives 3.
    if (id & 0xFFFF) low = id & 0xFFFF;
  }
  // For a plug-in, the port number itself serves as the unique id.
  if (device == kDeviceKindPlugin) *uniqueId = port;
  *deviceKey = (uint32_t(device) << 24) | (low & 0xFFFF);
}

void TrackInstrumentController(int32_t instrument, uint8_t controller, uint8_t value) {
  // The instrument index is range-checked before the record is fetched; the value is then clipped
  // to 7 bits.
  if (instrument < 0 || instrument >= gInstrumentCount) return;
  uint8_t* record = GetInstrumentRecord(instrument);
  if (!record) return;
  value &= 0x7F;
  if (gControllerTracking & 1) {
    if (controller == record[kInstVolumeController]) {
      record[kInstFixedVolume] = value;
      record[kInstOptions] |= kInstOptionFixedVolume;
    } else if (controller == record[kInstPanController]) {
      // The pan value is kept with bit 7 set, so a pan of 64 is stored as 0xC0.
      record[kInstPanControlValue] = uint8_t(value | 0x80);
    }
  }
  // In the bank word, the MSB sits in bits 7..13 and the LSB in bits 0..6. From bank 0, an MSB of
  // 2 gives 0x100, and a following LSB of 5 gives 0x105; each write clears only its own field.
  uint32_t bank = ReadU32BE(record + kInstBank);
  if (controller == 0) {
    WriteU32BE(record + kInstBank, (bank & ~0x3F80u) | (uint32_t(value) << 7));
    record[kInstMidiState] |= kInstStateBankMsb;
  } else if (controller == 32) {
    WriteU32BE(record + kInstBank, (bank & ~0x7Fu) | value);
    record[kInstMidiState] |= kInstStateBankLsb;
  }
}

uint16_t GetBankWordForProgram(int32_t, uint16_t oldBank) { return oldBank; }
