#include "plugins/host/insert_racks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "audio/engine/automation_records.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_engine_hooks.h"

namespace {

constexpr int32_t kRackDevicePending = 0;  // UpdateRackDevice modes
constexpr int32_t kRackDeviceRelink = 2;

uint8_t* RackBytes(Handle rack) { return reinterpret_cast<uint8_t*>(HandleData(rack)); }

using PointRecord = std::array<uint8_t, kAutomationRecordSize>;

// The points of a list before its end record.
std::vector<PointRecord> ReadPoints(Handle list) {
  std::vector<PointRecord> points;
  if (!list || !IsValidHandle(list)) return points;
  Size count = GetHandleSize(list) / kAutomationRecordSize;
  for (Size i = 0; i < count; ++i) {
    PointRecord r;
    std::memcpy(r.data(), HandleData(list) + i * kAutomationRecordSize, kAutomationRecordSize);
    if (AutomationView{r.data()}.Time() >= kAutomationEndOfPoints) break;
    points.push_back(r);
  }
  return points;
}

// The source rack's points for the moved plug-ins: parameter points of an old position
// renumbered, other parameter points dropped.
std::vector<PointRecord> MovedPoints(Handle fromRack, const std::vector<int32_t>& oldPositions,
                                     int32_t newStart) {
  std::vector<PointRecord> points;
  for (PointRecord r : ReadPoints(GetRackAutomationList(fromRack))) {
    AutomationView view{r.data()};
    if (view.Kind() == kAutomationParameter) {
      auto at = std::find(oldPositions.begin(), oldPositions.end(), view.PluginIndex());
      if (at == oldPositions.end()) continue;
      view.SetPluginIndex(newStart + int32_t(at - oldPositions.begin()));
    }
    points.push_back(r);
  }
  return points;
}

OSErr MergePoints(Handle toRack, const std::vector<PointRecord>& added) {
  if (added.empty()) return noErr;
  Handle old = GetRackAutomationList(toRack);
  std::vector<PointRecord> points = ReadPoints(old);
  points.insert(points.end(), added.begin(), added.end());
  std::stable_sort(points.begin(), points.end(), [](const PointRecord& a, const PointRecord& b) {
    return AutomationView{const_cast<uint8_t*>(a.data())}.Time() <
           AutomationView{const_cast<uint8_t*>(b.data())}.Time();
  });
  Handle list = NewHandleClear(Size(points.size() + 1) * kAutomationRecordSize);
  if (!list) return memFullErr;
  for (size_t i = 0; i < points.size(); ++i)
    std::memcpy(HandleData(list) + i * kAutomationRecordSize, points[i].data(), kAutomationRecordSize);
  WriteU32BE(HandleData(list) + points.size() * kAutomationRecordSize, kAutomationEndTime);
  SetRackAutomationList(toRack, list);
  if (old && IsValidHandle(old)) DisposeHandle(old);
  return noErr;
}

}  // namespace

namespace {

// The device a rack plays as follows its chain after a removal: a chain that still holds an
// instrument has its device name and head instance taken again; one that holds none any more
// is no instrument's, and its device waits (pending) for one.
void RefreshRackDevice(Handle rack) {
  if (!(GetRackFlags(rack) & kRackFlagInstrument)) return;
  if (FindInstrumentInChain(GetRackChainHead(rack))) {
    UpdateRackDevice(rack, kRackDeviceRelink);
    return;
  }
  SetRackFlags(rack, uint8_t(GetRackFlags(rack) & ~kRackFlagInstrument));
  UpdateRackDevice(rack, kRackDevicePending);
}

// The instruments that outputs `from` to `to` - 1 of a routing are routed to (those made for a
// multi-output instrument's further outputs), when they play the rack's device, are let go:
// they take their default name back (the name of their output kind with their channel, as a
// new instrument has) and the rack's chain routes those outputs nowhere. The first output
// plays through the rack's own strip.
void ReleaseOutputInstruments(Handle rack, const uint8_t (&busBytes)[3][kMaxOutputBusBytes], int32_t from, int32_t to) {
  const uint8_t device = GetRackDeviceIdByte(rack);
  const uint32_t head = GetRackChainHead(rack);
  for (int32_t bus = std::max<int32_t>(from, 1); bus < to && bus < kMaxOutputBusBytes; ++bus) {
    uint8_t* record = GetRoutedInstrument(busBytes[1][bus]);
    if (!record || !InstrumentView(record).PlaysPluginDevice(device)) continue;
    BuildInstrumentName(record, nullptr);
    if (head) SetChainBusBytes(bus, head, 0, 0, 0);
  }
}

// An instrument whose rack the removal left without plug-ins takes its default name back: the
// name of its output kind with its channel, as a new instrument has.
void RenameEmptiedInstrument(Handle rack) {
  if (GetRackChainHead(rack) != 0) return;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (record && InstrumentView(record).InsertRack() == rack) {
      BuildInstrumentName(record, nullptr);
      return;
    }
  }
}

}  // namespace

uint8_t GetRackFlags(Handle rack) { return IsInsertRack(rack) ? RackBytes(rack)[kRackFlags] : 0; }

void SetRackFlags(Handle rack, uint8_t flags) {
  if (IsInsertRack(rack)) RackBytes(rack)[kRackFlags] = flags;
}

uint32_t GetRackChainHead(Handle rack) {
  if (!IsInsertRack(rack) || IsInsertRackShared(rack)) return 0;
  return ReadU32BE(RackBytes(rack) + kRackChainCell);
}

void SetRackChainHead(Handle rack, uint32_t head) {
  if (IsInsertRack(rack) && !IsInsertRackShared(rack))
    WriteU32BE(RackBytes(rack) + kRackChainCell, head);
}

int32_t FindRackPlugin(Handle rack, int32_t tableIndex) {
  const uint32_t head = GetRackChainHead(rack);
  for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n) {
    const PluginInstance* plugin = GetChainPlugin(head, n);
    if (plugin && int32_t(plugin->tableIndex) == tableIndex) return n;
  }
  return -1;
}

uint32_t GetCurrentTrackChainHead() {
  Handle rack = GetTrackInsertRack();
  if (GetRackFlags(rack) & kRackFlagInsertsOff) return 0;
  return GetRackChainHead(rack);
}

OSErr RestoreChainSnapshot(Handle snapshot, Handle fromRack, Handle toRack, int32_t) {
  if (!IsInsertRack(toRack) || IsInsertRackShared(toRack)) return paramErr;
  uint32_t head = GetRackChainHead(toRack);
  int32_t oldEnd = CountChainPlugins(head);
  std::vector<int32_t> oldPositions;
  for (int32_t i = 0, n = CountChainSnapshot(snapshot); i < n; ++i) {
    PluginInstance* p = ChainSnapshotPlugin(snapshot, i);
    if (p == nullptr) continue;
    oldPositions.push_back(int32_t(ReadU32BE(HandleData(snapshot) + kChainSnapshotHeader +
                                             kChainSnapshotEntry * i + 4)));
    AppendToChain(&head, p);
    p->chainPosition = oldEnd + int32_t(oldPositions.size()) - 1;
  }
  SetRackChainHead(toRack, head);
  if (FindInstrumentInChain(head) != nullptr)
    SetRackFlags(toRack, GetRackFlags(toRack) | kRackFlagInstrument);
  uint8_t device = 0, second = 0, pair = 0;
  PluginInstance* first = GetPluginInstance(head);
  if (first != nullptr && GetPluginOutputBusInfo(first, 0, &device, &second, &pair) == noErr &&
      device == kBusNotConnected)
    SetChainBusBytes(0, head, gDefaultInstrumentDevice[1], gDefaultInstrumentDevice[0], second);
  return MergePoints(toRack, MovedPoints(fromRack, oldPositions, oldEnd));
}

void DisposeRack(Handle rack) {
  if (!rack || !IsValidHandle(rack)) return;
  ReleaseRackPlugins(rack);
  DisposePluginRecord(rack);
}

Handle DuplicateRack(Handle rack) {
  Handle copy;
  return DuplicateRackShared(rack, &copy) == noErr ? copy : Handle();
}

bool RackRunsPluginChain(Handle rack) {
  if (GetRackFlags(rack) & kRackFlagInsertsOff) return false;
  return GetRackChainHead(rack) != 0;
}

void ResetActiveInstrumentRacks() {
  if (GetAudioEnginePlayState() != 0) return;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* record = GetInstrumentRecord(i);
    if (!record || !InstrumentView(record).HasFlag(kInstFlagActive)) continue;
    Handle rack = InstrumentView(record).InsertRack();
    uint32_t head = rack && IsValidHandle(rack) ? GetRackChainHead(rack) : 0;
    for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n) ResetPlugin(GetChainPlugin(head, n));
  }
}

void RemoveRackPlugin(Handle rack, int32_t position) {
  uint32_t head = GetRackChainHead(rack);
  if (position < 0 || position >= CountChainPlugins(head)) return;
  // The rack's output routing (the bus bytes and bus layout its first plug-in holds) passes to
  // the plug-ins left, so the rack keeps playing where it played: a removed head hands it to
  // the new head, and a plug-in behind the head that never took it cannot wipe it.
  const PluginInstance* routing = GetChainPlugin(head, 0);
  uint8_t busBytes[3][kMaxOutputBusBytes];
  std::memcpy(busBytes, routing->outputBusBytes, sizeof busBytes);
  uint32_t stereo = 0;
  uint8_t outputs = 0;
  GetPluginIOConfig(routing, &stereo, &outputs);
  const bool wasHead = position == 0;
  const bool wasInstrument = GetRackFlags(rack) & kRackFlagInstrument;
  head = RemoveChainPlugin(head, nullptr, position, 0);
  SetRackChainHead(rack, head);
  for (int32_t bus = 0; bus < kMaxOutputBusBytes && head; ++bus)
    SetChainBusBytes(bus, head, busBytes[2][bus], busBytes[0][bus], busBytes[1][bus]);
  if (wasHead && head) SetPluginIOConfig(GetPluginInstance(head), stereo, outputs);
  RefreshRackDevice(rack);
  // The instruments of the further outputs stay (tracks may play them) while the device waits
  // for an instrument; without the plug-in they were named after, they take their own names.
  if (wasInstrument && !(GetRackFlags(rack) & kRackFlagInstrument)) ReleaseOutputInstruments(rack, busBytes, 1, outputs);
  RenameEmptiedInstrument(rack);
  Handle list = GetRackAutomationList(rack);
  if (!list || !IsValidHandle(list)) return;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*list);
  const Size size = GetHandleSize(list) / kAutomationRecordSize * kAutomationRecordSize;
  Size kept = 0;
  for (Size at = 0; at < size; at += kAutomationRecordSize) {
    AutomationView point{bytes + at};
    const bool parameter = point.Time() < kAutomationEndOfPoints && point.Kind() == kAutomationParameter;
    if (parameter && point.PluginIndex() == position) continue;  // the removed plug-in's point
    if (parameter && point.PluginIndex() > position) point.SetPluginIndex(point.PluginIndex() - 1);
    if (kept != at) std::memmove(bytes + kept, bytes + at, kAutomationRecordSize);
    kept += kAutomationRecordSize;
  }
  if (kept < size) SetHandleSize(list, kept);
}

void FitHeadOutputLayout(Handle rack) {
  PluginInstance* first = GetPluginInstance(GetRackChainHead(rack));
  if (!first || first->outputChannels == 0) return;
  uint32_t stereo = 0;
  uint8_t outputs = 0;
  GetPluginIOConfig(first, &stereo, &outputs);
  uint32_t wanted = 0;
  for (int32_t bus = 0; bus < outputs && bus < kMaxOutputBusBytes; ++bus) wanted += (stereo >> bus) & 1 ? 2 : 1;
  if (wanted <= first->outputChannels) return;
  LayOutStereoBuses(first, int32_t(first->outputChannels));
  ReleaseOutputInstruments(rack, first->outputBusBytes, first->outputCount, outputs);
}
