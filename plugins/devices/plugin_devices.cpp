/*
 * Holds the device table: a block of fixed-size records kept in a document slot, with the
 * in-memory links of record n in gDeviceLinks[n]. Every lookup is bounded by CountTableRecords,
 * the smaller of gPluginDeviceCount and what the block holds, and that count is 0 once the slot no
 * longer holds the block installed here. PluginDeviceView reads and writes big-endian fields at
 * fixed offsets. The finders scan linearly, and the instance, bus and second-id finders skip
 * pending records. Linking an instance sets or clears the pending flag, raises the reference count
 * and publishes the live view.
 */
#include "plugins/devices/plugin_devices.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/host/plugin_instance.h"
#include "song/documents/document_file.h"

// This count can exceed the block's record count; readers take the smaller of the two.
int32_t gPluginDeviceCount = 0;
// Entries follow record positions, so inserting a record must shift them along with it, as
// OpenLinkAt does.
DeviceLinks gDeviceLinks[kMaxPluginDevices];

namespace {

// The block this table installed in slot 8; a slot that no longer holds it (the document was
// closed) means an empty table.
Handle gDeviceTableBlock;

}  // namespace

// Each accessor assumes `p` is non-null.
uint32_t PluginDeviceView::Kind() const { return ReadU32BE(p + kDeviceKind); }
uint32_t PluginDeviceView::Id() const { return ReadU32BE(p + kDeviceId); }
int32_t PluginDeviceView::BusIndex() const { return ReadI32BE(p + kDeviceBusIndex); }
uint16_t PluginDeviceView::Flags() const { return ReadU16BE(p + kDeviceFlags); }
uint16_t PluginDeviceView::TrackIndex() const { return ReadU16BE(p + kDeviceTrackIndex); }
uint32_t PluginDeviceView::SecondId() const { return ReadU32BE(p + kDeviceSecondId); }
uint16_t PluginDeviceView::RefCount() const { return ReadU16BE(p + kDeviceRefCount); }
int16_t PluginDeviceView::ChildIndex() const { return ReadI16BE(p + kDeviceChildIndex); }
uint16_t PluginDeviceView::SongId() const { return ReadU16BE(p + kDeviceSongId); }

// Clears the whole 32-byte field first, so bytes after the name are zero. A null name stores an
// empty one, and a longer name is cut to 31 characters.
void PluginDeviceView::SetName(const uint8_t* name) {
  std::memset(p + kDeviceName, 0, 32);
  uint8_t n = name ? (name[0] > 31 ? 31 : name[0]) : 0;
  p[kDeviceName] = n;
  if (n) std::memcpy(p + kDeviceName + 1, name + 1, n);
}
void PluginDeviceView::SetKind(uint32_t v) { WriteU32BE(p + kDeviceKind, v); }
void PluginDeviceView::SetId(uint32_t v) { WriteU32BE(p + kDeviceId, v); }
void PluginDeviceView::SetBusIndex(int32_t v) { WriteI32BE(p + kDeviceBusIndex, v); }
void PluginDeviceView::SetFlags(uint16_t v) { WriteU16BE(p + kDeviceFlags, v); }
void PluginDeviceView::SetTrackIndex(uint16_t v) { WriteU16BE(p + kDeviceTrackIndex, v); }
void PluginDeviceView::SetRefCount(uint16_t v) { WriteU16BE(p + kDeviceRefCount, v); }
void PluginDeviceView::SetChildIndex(int16_t v) { WriteI16BE(p + kDeviceChildIndex, v); }
void PluginDeviceView::SetSongId(uint16_t v) { WriteU16BE(p + kDeviceSongId, v); }

Handle GetPluginDeviceTable() {
  Handle table = GetDocumentSlot(kDeviceTableSlot);
  // Returns null when the slot holds another block, such as after the document was closed or
  // replaced, or when the handle is invalid.
  return table && table == gDeviceTableBlock && IsValidHandle(table) ? table : Handle();
}

int32_t CountTableRecords() {
  int32_t records = CountDeviceRecords(GetPluginDeviceTable());
  // For example, a count of 5 with a 4-record block gives 4.
  return gPluginDeviceCount < records ? gPluginDeviceCount : records;
}

uint8_t* GetPluginDeviceRecord(int32_t n) {
  if (n < 0 || n >= CountTableRecords()) return nullptr;
  // The pointer goes into the current block, so it goes stale once SetDeviceTableBlock swaps in
  // another block.
  return reinterpret_cast<uint8_t*>(HandleData(GetPluginDeviceTable())) + size_t(n) * kPluginDeviceSize;
}

int32_t CountDeviceRecords(Handle table) {
  if (!table || !IsValidHandle(table)) return 0;
  // Trailing bytes too few to make a whole record are ignored.
  return int32_t(GetHandleSize(table) / kPluginDeviceSize);
}

int32_t DeviceRecordIndex(const uint8_t* record) {
  uint8_t* first = GetPluginDeviceRecord(0);
  if (!record || !first || record < first) return -1;
  // A pointer inside a record maps to that record. For example, first + 2 records + 5 bytes gives
  // index 2.
  int32_t n = int32_t((record - first) / kPluginDeviceSize);
  return n < CountTableRecords() ? n : -1;
}

uint8_t* FindPluginDeviceById(uint32_t id, uint32_t flagMask) {
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    // A record matches only when it has none of the mask's flags, so a mask of 0 accepts every
    // record. With duplicate ids, the first one wins.
    if (d.Id() == id && (d.Flags() & flagMask) == 0) return d.p;
  }
  return nullptr;
}

uint8_t* FindDeviceByInstance(uint32_t instance) {
  // Returns null for instance 0, since unlinked records also hold 0.
  if (instance == 0) return nullptr;
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    if (!d.IsPending() && gDeviceLinks[n].instance == instance) return d.p;
  }
  return nullptr;
}

uint8_t* FindDeviceByBusIndex(int32_t busIndex) {
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    if (!d.IsPending() && d.BusIndex() == busIndex) return d.p;
  }
  return nullptr;
}

uint8_t* FindPluginDeviceBySecondId(uint32_t secondId) {
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    if (!d.IsPending() && d.SecondId() == secondId) return d.p;
  }
  return nullptr;
}

uint32_t GetDeviceInstanceId(const uint8_t* record) {
  int32_t n = DeviceRecordIndex(record);
  // Gives 0 for a record outside the current table.
  return n < 0 ? 0 : gDeviceLinks[n].instance;
}

PluginMidiState* GetDeviceMidiState(const uint8_t* record) {
  int32_t n = DeviceRecordIndex(record);
  return n < 0 ? nullptr : gDeviceLinks[n].midiState;
}

PluginInstance* GetDeviceInstance(uint32_t id) {
  return GetPluginInstance(GetDeviceInstanceId(FindPluginDeviceById(id, 0)));
}

bool LinkDeviceInstance(uint32_t id, uint32_t instance) {
  PluginDeviceView d{FindPluginDeviceById(id, 0)};
  if (!d.p) return false;
  gDeviceLinks[DeviceRecordIndex(d.p)].instance = instance;
  // A zero instance marks the record pending, and either way its reference count goes up.
  d.SetFlags(instance ? uint16_t(d.Flags() & ~kDevicePending) : uint16_t(d.Flags() | kDevicePending));
  d.SetRefCount(uint16_t(d.RefCount() + 1));
  PublishLiveDevices();
  return true;
}

// A block the slot holds that the table never took (a document read without this table
// installed) is the table all the same: it goes when another takes its place.
void SetDeviceTableBlock(Handle table, int32_t count) {
  Handle held = GetDocumentSlot(kDeviceTableSlot);
  // A foreign block is freed only when it is neither the incoming table nor the block installed
  // here; that installed block is left for the caller to free.
  if (held && held != table && held != gDeviceTableBlock && IsValidHandle(held)) DisposeHandle(held);
  SetDocumentSlot(kDeviceTableSlot, table);
  gDeviceTableBlock = table;
  // A null table sets the count to 0.
  gPluginDeviceCount = table ? count : 0;
}
