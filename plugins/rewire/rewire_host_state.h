// The ReWire host's own state, shared by its files (rewire_host, rewire_drive, rewire_channels).
// The arrays are made when the host opens and freed when it closes, never while it is open, so
// that the drive (engine thread) only reads them behind the open flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "plugins/rewire/rewire_records.h"

struct ReWireChannelRecord {
  uint32_t device = 0, bus = 0, channel = 0;
  uint16_t port = 0xFFFF;      // 0..127, 0xFFFF none
  uint8_t inUse = 0;
  char name[48] = {};
};

struct ReWireHostState {
  std::atomic<bool> open{false};
  int32_t deviceCount = 0;
  std::vector<ReWireDeviceInfo> infos;
  std::vector<uint32_t> handles;
  std::vector<uint32_t> audioOn;
  std::atomic<int32_t> eventDevice{-1};
  ReWireAudioInfo audio{};
  std::vector<ReWireEvent> events;        // shared by the drive's input and output
  ReWireDriveIn in{};
  ReWireDriveOut out{};
  uint16_t cachedTicksPerBeat = 0;
  uint16_t denominator = 4;
  std::vector<ReWireChannelRecord> channels;
  uint8_t portBus[kReWirePortChannels] = {};
  uint8_t portChannel[kReWirePortChannels] = {};
  uint16_t nextPort = 0;
  uint32_t idleTick = 0, idleDrives = 0;
};
extern ReWireHostState gReWireHost;

// Reads the event device's channels into the records and port tables; true when it has buses.
bool ReadReWireEventChannels(int32_t device);
// Frees the channel records and clears the port tables.
void ForgetReWireChannels();
