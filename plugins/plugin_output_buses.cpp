/*
 * Answers the engine's output-bus questions. An open instance answers from its own record. Any
 * other object answers from a fixed table of 64 slots of declared buses, keyed by pointer; a slot
 * whose plugin is null is free. Nothing is allocated, and lookups are linear.
 */
#include "plugins/plugin_output_buses.h"

#include <algorithm>

#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "song/instruments/instrument_record.h"

namespace {

// Used for both device kind and port.
constexpr uint8_t kNowhere = 11;  // device kind and port of a bus that plays nowhere

constexpr int32_t kMaxPlugins = 64;
constexpr int16_t kTableFull = -108;

struct PluginBuses {
  void* plugin = nullptr;
  int32_t count = 0;
  PluginBusInfo buses[kMaxPluginOutputBuses];
};
PluginBuses gPluginBuses[kMaxPlugins];

// A null pointer never matches, so free slots are never returned as found.
PluginBuses* Find(void* plugin) {
  if (!plugin) return nullptr;
  for (PluginBuses& p : gPluginBuses) {
    if (p.plugin == plugin) return &p;
  }
  return nullptr;
}

}  // namespace

int16_t SetPluginOutputBuses(void* plugin, const PluginBusInfo* buses, int32_t count) {
  if (!plugin) return -50;
  PluginBuses* entry = Find(plugin);
  // A count of 0 or less, or no buses, clears the slot and returns 0 even when nothing was
  // declared.
  if (count <= 0 || !buses) {
    if (entry) *entry = PluginBuses();
    return 0;
  }
  // An existing slot is reused; otherwise the first free one is taken.
  if (!entry) {
    for (PluginBuses& p : gPluginBuses) {
      if (!p.plugin) {
        entry = &p;
        break;
      }
    }
  }
  if (!entry) return kTableFull;
  entry->plugin = plugin;
  // Buses beyond kMaxPluginOutputBuses are dropped without an error.
  entry->count = std::min(count, kMaxPluginOutputBuses);
  std::copy_n(buses, entry->count, entry->buses);
  return 0;
}

int32_t CountDeclaredOutputBuses(void* plugin) {
  if (IsLivePluginInstance(plugin))
    return std::min<int32_t>(static_cast<const PluginInstance*>(plugin)->outputCount, kMaxPluginOutputBuses);
  const PluginBuses* entry = Find(plugin);
  return entry ? entry->count : 0;
}

int16_t GetDeclaredOutputBus(void* plugin, int32_t bus, PluginBusInfo* info) {
  if (IsLivePluginInstance(plugin)) {
    const auto* p = static_cast<const PluginInstance*>(plugin);
    if (!info || bus < 0 || bus >= CountDeclaredOutputBuses(plugin)) return -1;
    *info = PluginBusInfo();
    // One stereo-mask bit per bus: with mask 0b101, bus 2 has 2 channels and bus 1 has 1.
    info->channels = (p->stereoOutputs >> bus) & 1 ? 2 : 1;
    uint8_t* record = GetRoutedInstrument(p->outputBusBytes[1][bus]);
    if (!record) {
      info->deviceKind = info->port = kNowhere;
      return 0;
    }
    InstrumentView v(record);
    info->deviceKind = v.DeviceKind(0);
    info->port = v.Port(0);
    // One bit from the channel's low 4 bits: channel 3 gives 0x0008, and channel 17 wraps to 1,
    // giving 0x0002.
    info->channelMask = uint16_t(1u << (v.Channel(0) & 15));
    return 0;
  }
  const PluginBuses* entry = Find(plugin);
  if (!entry || bus < 0 || bus >= entry->count || !info) return -1;
  *info = entry->buses[bus];
  return 0;
}
