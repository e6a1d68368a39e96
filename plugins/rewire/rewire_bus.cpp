/*
 * Finds, makes and releases the aux bus that carries the ReWire devices' audio in the mixer,
 * marked by a flag in its instrument record. Aux bus records sit after the instruments' records,
 * at index gInstrumentCount + bus. EnsureReWireAuxBus appends one bus when none is flagged, and
 * ReleaseReWireAuxBus only unflags and renames it. InstallReWireEngineHooks points the engine and
 * instrument hooks at the ReWire rendering and port-name code.
 */
#include "plugins/rewire/rewire_bus.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/engine_plugin_hooks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/rewire/rewire_drive.h"
#include "plugins/rewire/rewire_host.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"

namespace {

constexpr int32_t kReWireBusLevel = 127;

uint8_t* AuxRecord(int32_t bus) { return GetInstrumentRecord(gInstrumentCount + bus); }

// The default name of aux bus `bus` into its record.
void GiveDefaultName(int32_t bus) {
  uint8_t* record = AuxRecord(bus);
  StringPtr name = GetInstrumentDefaultName(bus);
  if (!record || !name) return;
  // Names are Pascal strings: the length byte is capped at the field's size. The whole field is
  // cleared first, so a shorter name leaves no bytes of the old one.
  uint8_t length = std::min<uint8_t>(name[0], uint8_t(kInstrumentNameMax));
  std::memset(record + kInstName, 0, kInstrumentNameMax + 1);
  record[kInstName] = length;
  std::memcpy(record + kInstName + 1, name + 1, length);
}

}  // namespace

int32_t FindReWireAuxBus() {
  for (int32_t bus = 0; bus < gAuxBusCount; ++bus) {
    const uint8_t* record = AuxRecord(bus);
    if (record && (record[kInstFlags] & kInstFlagReWireBus)) return bus;
  }
  return -1;
}

bool EnsureReWireAuxBus() {
  if (FindReWireAuxBus() >= 0) return true;
  if (gAuxBusCount >= kMaxAuxBuses) return false;
  if (OSErr err = SetAuxBusCount(gAuxBusCount + 1, gDefaultInstrumentDevice[0], gDefaultInstrumentDevice[1], false)) {
    TellInstrumentTableFailed(err, "The aux bus for the ReWire devices could not be added",
                              "The devices are closed; the busses stay as they were.");
    return false;
  }
  // SetAuxBusCount grew the table by one, so the new bus is the last.
  int32_t bus = gAuxBusCount - 1;
  uint8_t* record = AuxRecord(bus);
  if (!record) return false;
  record[kInstFlags] |= kInstFlagReWireBus;
  GiveDefaultName(bus);
  SetInstrumentVolume(record, kReWireBusLevel);
  RequestPluginWindowRefresh(kRefreshMixer);
  return true;
}

void ReleaseReWireAuxBus() {
  int32_t bus = FindReWireAuxBus();
  if (bus < 0) return;
  // Only the first flagged bus is released, and the bus itself stays in the table.
  AuxRecord(bus)[kInstFlags] &= uint8_t(~kInstFlagReWireBus);
  GiveDefaultName(bus);
  RequestPluginWindowRefresh(kRefreshMixer);
}

void InstallReWireEngineHooks() {
  gEnginePluginHooks.renderReWireBus = RenderReWireBus;
  gEnginePluginHooks.setReWireAudioInfo = SetReWireAudioInfo;
  // Returns false for a port that maps to no bus and channel, so the caller gets no name for it.
  gInstrumentPluginHooks.reWirePortName = [](int32_t port, Str255 name) {
    uint16_t bus = 0, channel = 0;
    if (!GetReWirePortTarget(port, &bus, &channel)) return false;
    GetReWirePortName(port, name);
    return true;
  };
}
