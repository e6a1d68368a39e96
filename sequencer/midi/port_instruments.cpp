/*
 * Builds instrument records from the port table in gPortTable. CountPortChannels sums the enabled
 * channel bits of the present entries to size the instrument table. FillPortInstruments then walks
 * the same entries in order and gives each set bit one record. CreateInstrumentsFromPorts resizes
 * the table with the aux and master entries set aside in savedTail, and puts them back whether or
 * not the resize succeeds.
 */
#include "sequencer/midi/port_instruments.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/midi_port_layout.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"

namespace {

constexpr int32_t kMaxTableInstruments = 254;
constexpr int32_t kFullVolume = 127;

const uint8_t* PortEntry(int32_t i) {
  // An entry that would run past the handle's end counts as absent, so a short table yields
  // nullptr rather than bytes beyond it.
  if (!gPortTable || (i + 1) * kPortEntrySize > GetHandleSize(gPortTable)) return nullptr;
  return reinterpret_cast<const uint8_t*>(*gPortTable) + i * kPortEntrySize;
}

uint16_t ChannelMask(const uint8_t* entry) {
  // An entry with port id 0 or the absent state gives no channels, whatever its mask holds.
  const bool present = ReadU16BE(entry + kPortId) != 0 && ReadU16BE(entry + kPortState) != kPortStateAbsent;
  return present ? ReadU16BE(entry + kPortChannelMask) : 0;
}

int32_t CountPortChannels() {
  int32_t channels = 0;
  for (int32_t i = 0; i < gPortCount; ++i)
    if (const uint8_t* entry = PortEntry(i)) channels += __builtin_popcount(ChannelMask(entry));
  return channels;
}

// Fills the records from index `at` on, at most up to `end`.
void FillPortInstruments(int32_t at, int32_t end, uint8_t deviceKind, uint8_t subKind) {
  // at stops at end, the count the resize answered, so fewer records are filled when the table
  // came out smaller than total.
  for (int32_t i = 0; i < gPortCount && at < end; ++i) {
    const uint8_t* entry = PortEntry(i);
    uint16_t mask = entry ? ChannelMask(entry) : 0;
    for (int32_t channel = 0; channel < 16 && at < end; ++channel)
      if (mask & (1u << channel))
        InitInstrumentRecord(GetInstrumentRecord(at++), uint8_t(channel), deviceKind, uint8_t(subKind + i), nullptr,
                             ReadU16BE(entry + kPortId));
  }
}

}  // namespace

OSErr CreateInstrumentsFromPorts(uint8_t deviceKind, uint8_t subKind, bool rebuild) {
  int32_t first = rebuild ? 0 : gInstrumentCount;
  int32_t channels = std::min(CountPortChannels(), kMaxPortInstruments);
  if (channels == 0) return kNoPortChannelsErr;
  // The table never exceeds 254 records: 200 existing instruments plus 100 channels gives a total
  // of 254, not 300.
  int32_t total = std::min(first + channels, kMaxTableInstruments);
  Handle savedTail = Handle();
  int32_t count = 0;
  OSErr err = ResizeInstrumentTable(total, &savedTail, &count, gAuxBusCount);
  if (err != noErr) {
    // The set-aside aux and master entries go back even on failure, so the table keeps them.
    RestoreAuxAndMasterEntries(savedTail);
    TellInstrumentTableFailed(err, "The instruments for the MIDI ports could not be added",
                              "The instruments stay as they were.");
    return err;
  }
  FillPortInstruments(first, count, deviceKind, subKind);
  RestoreAuxAndMasterEntries(savedTail);
  return noErr;
}

void ResetInstrumentsForMode(int16_t) {
  // An instrument record holds nothing that a mode resets, so no step runs per instrument;
  // the master volume and the derived state are set here.
  SetMasterVolume(kFullVolume);
  RebuildInstrumentState();
}
