/*
 * Builds the device tests' racks and plug-in entries, and tears them down in an order that frees
 * each instance record once. MakeRack appends a plug-in table entry and a new instance record,
 * stores the record's id in the rack's chain cell, and keeps the rack in looseRacks_ for the test
 * to dispose. AttachedRack moves such a rack to racks_ for a song or the instrument table to own,
 * and the Give helpers hook it onto a track or an instrument entry. TableText and TableIds read
 * the table back in record order for the tests' comparisons.
 */
#include "tests/plugins/devices/device_fixture.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace device_test {

namespace {

// The entry is always usable and also marked as an instrument unless it is an effect. Its name is
// stored with a leading length byte, and the function returns the new table index.
int32_t AppendPlugin(const std::string& name, bool effect) {
  PluginInfo info;
  info.kind = kPluginKindVstBundle;
  info.entryFlags = uint8_t(kPluginEntryUsable | (effect ? 0 : kPluginEntryInstrument));
  info.name[0] = uint8_t(name.size());
  std::memcpy(info.name + 1, name.data(), name.size());
  return AppendPluginInfo(info);
}

}  // namespace

// The id starts as the wanted one and the call overwrites it. A failing registration is a
// non-fatal test failure, and the value returned is whatever the call left.
int32_t Register(Handle rack, int32_t wanted, int32_t index) {
  int32_t id = wanted;
  EXPECT_EQ(noErr, RegisterPluginDevice(rack, &id, index));
  return id;
}

PluginDeviceView Device(uint32_t id) {
  // The fallback record is static, so the returned view stays valid after return. It is cleared on
  // each call, so writes made through an earlier fallback view do not carry over.
  static uint8_t none[kPluginDeviceSize];
  std::memset(none, 0, sizeof none);
  uint8_t* record = FindPluginDeviceById(id, 0);
  if (!record) ADD_FAILURE() << "no device " << id;
  return PluginDeviceView{record ? record : none};
}

void DeviceTableTest::SetUp() {
  // The tables a program starts without, emptied before the handles are counted.
  ResetPluginTable();
  ResetDeviceTable();
  DocumentTest::SetUp();
  // The table is emptied again after the document setup, so every test starts with no devices.
  ResetDeviceTable();
}

void DeviceTableTest::TearDown() {
  // The racks let go of their chains first, so that nothing frees these records twice.
  for (Handle rack : racks_)
    if (IsValidHandle(rack)) WriteU32BE(HandleData(rack) + kRackChainCell, 0);
  for (Handle rack : looseRacks_)
    if (IsValidHandle(rack)) DisposeHandle(rack);
  // The device table goes after the racks let go of their chains and before the instance records
  // are freed.
  ResetDeviceTable();
  for (uint32_t id : instances_)
    if (PluginInstance* record = GetPluginInstance(id)) FreePluginInstanceRecord(record);
  ResetPluginTable();
  DocumentTest::TearDown();
}

Handle DeviceTableTest::MakeRack(const std::string& name, bool effect) {
  Handle rack = NewHandleClear(kRackRecordBytes);
  looseRacks_.push_back(rack);
  // With an empty name, the rack has no chain, no plug-in entry and no instance record.
  if (name.empty()) return rack;
  PluginInstance* record = NewPluginInstanceRecord();
  record->tableIndex = uint32_t(AppendPlugin(name, effect));
  record->name[0] = uint8_t(name.size());
  std::memcpy(record->name + 1, name.data(), name.size());
  instances_.push_back(record->id);
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(rack));
  // The flag byte is 0x08 for an instrument and 0 for an effect.
  p[kRackFlags] = effect ? 0 : 0x08;
  WriteU32BE(p + kRackChainCell, record->id);
  return rack;
}

Handle DeviceTableTest::AttachedRack(const std::string& name) {
  Handle rack = MakeRack(name);
  // This relies on MakeRack having pushed this rack last.
  looseRacks_.pop_back();
  racks_.push_back(rack);
  return rack;
}

Handle DeviceTableTest::GiveTrackRack(int32_t index, const std::string& name, uint8_t idByte) {
  Handle rack = AttachedRack(name);
  // Byte 36 is the rack byte that registration fills with the device id it gives, as the
  // registration test reads back.
  reinterpret_cast<uint8_t*>(HandleData(rack))[36] = idByte;
  SetCurrentTrackIndex(index);
  WriteU32BE(gCurrentTrack + kTrackInsertRack, rack.id);
  gCurrentTrack[kTrackType] = kDeviceKindPlugin;
  return rack;
}

Handle DeviceTableTest::GiveInstrumentRack(int32_t index, const std::string& name, uint8_t idByte) {
  Handle rack = AttachedRack(name);
  InstrumentView entry(GetInstrumentRecord(index));
  entry.SetInsertRack(rack);
  entry.SetPort(0, idByte);
  entry.SetDeviceKind(0, kDeviceKindPlugin);
  return rack;
}

uint32_t DeviceTableTest::RackHead(Handle rack) {
  return ReadU32BE(reinterpret_cast<uint8_t*>(HandleData(rack)) + kRackChainCell);
}

std::string DeviceTableTest::TableText() {
  std::string text;
  for (int32_t n = 0; n < gPluginDeviceCount; ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    std::string name(reinterpret_cast<const char*>(d.Name() + 1), d.Name()[0]);
    if (!text.empty()) text += ' ';
    // Records are joined by single spaces, with pending names in brackets, for example "3:Kars
    // 254:[Old]".
    text += std::to_string(d.Id()) + ":" + (d.IsPending() ? "[" + name + "]" : name);
  }
  return text;
}

std::vector<uint32_t> DeviceTableTest::TableIds() {
  std::vector<uint32_t> ids;
  for (int32_t n = 0; n < gPluginDeviceCount; ++n) ids.push_back(PluginDeviceView{GetPluginDeviceRecord(n)}.Id());
  return ids;
}

}  // namespace device_test
