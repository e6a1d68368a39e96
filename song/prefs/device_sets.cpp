/*
 * Keeps the 'DIDS' table in the current resource file, which ties drum sets to output devices.
 * Lookups scan its 16-byte entries in order and answer the first match as a DeviceSetEntry holding
 * the table, the offset and the set id. Adding, removing and moving edit the handle in place and
 * write it back through CommitResource. The loaders look up an entry by set id or by the current
 * output's identity and pass it, when found, to LoadTrackDrumMap.
 */
#include "song/prefs/device_sets.h"

#include <cstring>

#include "base/resource_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_hooks.h"
#include "song/model/handle_bytes.h"
#include "song/prefs/drum_set_loading.h"

namespace {

bool EntryMatches(const uint8_t* e, int16_t setId, uint32_t deviceKey, uint32_t uniqueId) {
  uint32_t key = ReadU32BE(e + kDeviceSetKey);
  // The stored key's top byte decides how the device is matched: a plug-in entry compares unique
  // ids only, and any other entry compares the whole key. Zero probes never match, so setId,
  // deviceKey and uniqueId all 0 find nothing.
  bool device = (key >> 24) == kDeviceKindPlugin
                    ? uniqueId != 0 && ReadU32BE(e + kDeviceSetUniqueId) == uniqueId
                    : deviceKey != 0 && key == deviceKey;
  return device || (setId != 0 && int16_t(ReadU16BE(e)) == setId);
}

Handle DeviceSetTable() {
  Handle table = GetResource(kDeviceSetResType, kDeviceSetResId);
  // An invalid handle counts as no table.
  return table && IsValidHandle(table) ? table : Handle();
}

}  // namespace

DeviceSetEntry FindDeviceSetEntry(int16_t setId, uint32_t deviceKey, uint32_t uniqueId) {
  DeviceSetEntry found;
  Handle table = DeviceSetTable();
  if (!table) return found;
  // Trailing bytes short of a whole entry are not scanned: a 37-byte table yields two entries.
  int32_t count = int32_t(GetHandleSize(table) / kDeviceSetEntrySize);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(table));
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* e = bytes + k * kDeviceSetEntrySize;
    if (!EntryMatches(e, setId, deviceKey, uniqueId)) continue;
    found.table = table;
    found.offset = k * kDeviceSetEntrySize;
    found.setId = int16_t(ReadU16BE(e));
    break;
  }
  return found;
}

void CommitResource(Handle h) {
  ChangedResource(h);
  WriteResource(h);
}

OSErr AddDeviceSetEntry(int16_t setId, uint32_t deviceKey, uint32_t uniqueId) {
  Handle table = DeviceSetTable();
  if (!table) return noErr;
  // The table is rounded down to whole entries first, so the new entry starts on a boundary: 37
  // bytes become 32, and the new entry fills bytes 32..47.
  int32_t end = int32_t(GetHandleSize(table) / kDeviceSetEntrySize) * kDeviceSetEntrySize;
  if (end != GetHandleSize(table)) SetHandleSize(table, end);  // a torn last entry goes
  OSErr err = InsertHandleBytes(table, end, kDeviceSetEntrySize, false);
  if (err != noErr) return err;
  uint8_t* e = reinterpret_cast<uint8_t*>(HandleData(table)) + end;
  WriteU16BE(e, uint16_t(setId));
  WriteU32BE(e + kDeviceSetKey, deviceKey);
  WriteU32BE(e + kDeviceSetUniqueId, uniqueId);
  CommitResource(table);
  return noErr;
}

void RemoveDeviceSetEntry(int16_t setId) {
  // Set id 0 would match nothing in FindDeviceSetEntry, so the call returns at once.
  if (setId == 0) return;
  DeviceSetEntry entry = FindDeviceSetEntry(setId, 0, 0);
  if (entry.offset < 0) return;
  DeleteHandleBytes(entry.table, entry.offset, kDeviceSetEntrySize);
  CommitResource(entry.table);
}

void MoveDeviceSetEntryToFront(const DeviceSetEntry& entry) {
  // The whole entry must lie inside the table before any of its bytes are touched.
  if (!entry.table || entry.offset < 0 || entry.offset + kDeviceSetEntrySize > GetHandleSize(entry.table)) return;
  uint32_t key = 0, uniqueId = 0;
  GetCurrentOutputIdentity(&key, &uniqueId);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(entry.table));
  uint8_t* e = bytes + entry.offset;
  WriteU32BE(e + kDeviceSetKey, key);
  WriteU32BE(e + kDeviceSetUniqueId, uniqueId);
  uint8_t first[kDeviceSetEntrySize];
  // This is a swap, not a shift: the old first entry takes the moved entry's place. An entry
  // already at offset 0 swaps with itself.
  std::memcpy(first, bytes, sizeof first);
  std::memcpy(bytes, e, kDeviceSetEntrySize);
  std::memcpy(e, first, sizeof first);
  CommitResource(entry.table);
}

void LoadDrumSetById(int16_t setId) {
  DeviceSetEntry entry = FindDeviceSetEntry(setId, 0, 0);
  LoadTrackDrumMap(setId, entry.offset >= 0 ? &entry : nullptr);
}

void LoadDrumSetForCurrentOutput() {
  // -1 means no preferences file is open.
  if (gPrefsResFile == -1) return;
  int16_t saved = CurResFile();
  if (UsePrefsResFile() == noErr) {
    uint32_t key = 0, uniqueId = 0;
    GetCurrentOutputIdentity(&key, &uniqueId);
    DeviceSetEntry entry = FindDeviceSetEntry(0, key, uniqueId);
    LoadTrackDrumMap(entry.offset >= 0 ? entry.setId : 0, entry.offset >= 0 ? &entry : nullptr);
  }
  // The caller's resource file is restored whether or not the preferences file could be made
  // current.
  UseResFile(saved);
}
