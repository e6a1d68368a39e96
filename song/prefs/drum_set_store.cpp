/*
 * Keeps the user's 'DSET' resources of the current resource file, addressed by 0-based index, with
 * gCurrentDrumSetIndex marking the one the manager shows. Sets are found by index through
 * Get1IndResource or by name through FindDrumSetIndex. StoreDrumSet checks a block with
 * IsWellFormedDrumSet, removes any set of that name, adds a copy under a fresh UniqueID and
 * records a device-set entry for the current output. Sets can also be built from a drum map's
 * bytes or from a per-note name source, visited by device through their device-set entries, and
 * removed together with their entry.
 */
#include "song/prefs/drum_set_store.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_fork.h"
#include "platform/resources/resource_manager.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_hooks.h"
#include "song/model/song_context.h"
#include "song/model/track_drum_map.h"
#include "song/model/utility_track_access.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_sets.h"

// This is brought within 0..count-1 only when GetCurrentDrumSet reads it; StoreDrumSet sets it to
// the stored set's index.
int16_t gCurrentDrumSetIndex = 0;

namespace {

constexpr uint16_t kMaxCustomNames = 128;

}  // namespace

Handle GetIndexedDeviceSet(int16_t index) {
  // Resource indices start at 1, hence index + 1; out-of-range indices answer null without a load.
  if (index < 0 || index >= Count1Resources(kDrumSetResType)) return Handle();
  return Get1IndResource(kDrumSetResType, int16_t(index + 1));
}

Handle GetCurrentDrumSet() {
  int16_t count = Count1Resources(kDrumSetResType);
  // With no sets the count is 0, so the index goes to -1 and then to 0, and GetIndexedDeviceSet
  // answers null.
  if (gCurrentDrumSetIndex >= count) gCurrentDrumSetIndex = int16_t(count - 1);
  if (gCurrentDrumSetIndex < 0) gCurrentDrumSetIndex = 0;
  return GetIndexedDeviceSet(gCurrentDrumSetIndex);
}

void GetDrumSetName(Handle set, Str255 name, int16_t* id) {
  name[0] = 0;
  int16_t ignoredId = 0;
  ResType type = 0;
  if (set) GetResInfo(set, id ? id : &ignoredId, &type, name);
}

int16_t FindDrumSetIndex(ConstStr255Param name) {
  int16_t count = Count1Resources(kDrumSetResType);
  // Loading is turned off for the walk because only names are read, then turned back on before
  // returning.
  SetResLoad(false);
  int16_t found = -1;
  for (int16_t k = 0; k < count && found < 0; ++k) {
    Handle set = Get1IndResource(kDrumSetResType, int16_t(k + 1));
    Str255 setName;
    GetDrumSetName(set, setName);
    if (setName[0] == name[0] && std::memcmp(setName + 1, name + 1, name[0]) == 0) found = k;
  }
  SetResLoad(true);
  return found;
}

bool IsWellFormedDrumSet(const uint8_t* bytes, Size size) {
  if (size < kDrumSetHeaderBytes) return false;
  uint16_t count = ReadU16BE(bytes);
  if (count > kMaxCustomNames) return false;
  const uint8_t* p = bytes + kDrumSetHeaderBytes;
  const uint8_t* end = bytes + size;
  for (uint16_t k = 0; k < count; ++k) {
    // Each entry is 8 lead bytes, a length byte and the name, plus a pad byte when the length is
    // even, which keeps every entry even: names of 5 and 4 bytes both take 14 bytes.
    if (end - p < kCustomDrumNameLead + 1) return false;
    const uint8_t* name = p + kCustomDrumNameLead;
    if (end - name < 1 + *name) return false;
    p = name + 1 + *name + (*name % 2 == 0 ? 1 : 0);
  }
  return true;
}

OSErr StoreDrumSet(ConstStr255Param name, Handle data, int16_t* setId) {
  Handle copy = data ? data : GetCurrentDrumSet();
  if (!copy || !IsValidHandle(copy)) return resNotFound;
  if (!IsWellFormedDrumSet(reinterpret_cast<const uint8_t*>(HandleData(copy)), GetHandleSize(copy))) return paramErr;
  // The copy is taken before a same-named set is removed below, since the source may be that very
  // set.
  if (HandToHand(&copy) != noErr || !copy) return memFullErr;
  int16_t existing = FindDrumSetIndex(name);
  if (existing >= 0) RemoveDrumSet(GetIndexedDeviceSet(existing));
  int16_t id = UniqueID(kDrumSetResType);
  AddResource(copy, kDrumSetResType, id, name);
  OSErr err = ResError();
  if (err != noErr) {
    DisposeHandle(copy);
    return err;
  }
  SetDrumSetAttributes(copy);
  WriteResource(copy);
  err = ResError();
  uint32_t key = 0, uniqueId = 0;
  GetCurrentOutputIdentity(&key, &uniqueId);
  // A write error skips the device-set entry, yet the id is still answered and the set is still
  // made current.
  if (err == noErr) AddDeviceSetEntry(id, key, uniqueId);
  if (setId) *setId = id;
  gCurrentDrumSetIndex = FindDrumSetIndex(name);
  return err;
}

void SetDrumSetAttributes(Handle set) {
  // The other bits stay: among them the mark that the set is still to be written.
  if (set) SetResAttrs(set, int16_t(GetResAttrs(set) | resPurgeable));
}

Handle BuildDrumSetFromMap(Handle map) {
  if (!map || !IsValidHandle(map) || GetHandleSize(map) < kDrumMapMinimumSize) return Handle();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(map));
  Size names = GetHandleSize(map) - kDrumMapMinimumSize;
  Handle set = NewHandleClear(kDrumSetHeaderBytes + names);
  if (!set) return Handle();
  auto* out = reinterpret_cast<uint8_t*>(HandleData(set));
  // The count and the 128 name numbers are copied; the four bytes between them stay zero.
  std::memcpy(out, bytes + kDrumMapCustomNameCount, 2);
  std::memcpy(out + kDrumSetNameNumbers, bytes + kDrumMapNameNumbers, 128);
  std::memcpy(out + kDrumSetHeaderBytes, bytes + kDrumMapMinimumSize, size_t(names));
  if (IsWellFormedDrumSet(out, GetHandleSize(set))) return set;
  DisposeHandle(set);
  return Handle();
}

OSErr BuildDrumSetFromNames(DrumNameSource names, void* context, Handle* built) {
  *built = Handle();
  Handle standard = GetResource(FourCC("DRUM"), 128);
  // The set starts as a bare head: custom count 0 and every note's number 0 until it is named.
  Handle set = standard ? NewHandleClear(kDrumSetHeaderBytes) : Handle();
  if (!set) return paramErr;
  for (int32_t note = 0; note < 128; ++note) {
    Str255 name;
    if (!names(context, note, name) || !name[0]) continue;
    int16_t number = FindStandardDrumName(standard, name);
    // Only standard numbers 1..127 are kept as found. A match with standard name 0 becomes a
    // custom name, because 0 means no name.
    uint8_t kept = number > 0 && number < kFirstCustomDrumName ? uint8_t(number) : AddCustomDrumName(set, name, 0);
    // Here 0 means the custom names are full or memory ran out; the partial set is disposed.
    if (kept == 0) {
      DisposeHandle(set);
      return paramErr;
    }
    // The data is read again because AddCustomDrumName may have resized the block.
    reinterpret_cast<uint8_t*>(HandleData(set))[kDrumSetNameNumbers + note] = kept;
  }
  *built = set;
  return noErr;
}

namespace {

// Whether a device-set entry names the device: every entry for key 0; a plug-in instrument's
// (kind 20) by its unique id, any other by the low half of its key.
bool EntryNamesDevice(const uint8_t* entry, uint16_t deviceKey16, uint32_t uniqueId) {
  if (deviceKey16 == 0) return true;
  if (entry[kDeviceSetKey] == kDeviceKindPlugin) {
    uint32_t id = ReadU32BE(entry + kDeviceSetUniqueId);
    return id != 0 && id == uniqueId;
  }
  uint16_t low = ReadU16BE(entry + kDeviceSetKey + 2);
  return low != 0 && low == deviceKey16;
}

}  // namespace

void ForEachDrumSetOfDevice(uint16_t deviceKey16, uint32_t uniqueId, DrumSetVisit visit, void* context) {
  bool stop = false;
  for (int16_t k = 0, count = Count1Resources(kDrumSetResType); k < count && !stop; ++k) {
    Handle set = GetIndexedDeviceSet(k);
    int16_t id = 0;
    Str255 name;
    GetDrumSetName(set, name, &id);
    DeviceSetEntry entry = id ? FindDeviceSetEntry(id, 0, 0) : DeviceSetEntry();
    if (!set || entry.offset < 0) continue;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(entry.table)) + entry.offset;
    if (EntryNamesDevice(bytes, deviceKey16, uniqueId)) visit(name, set, context, &stop);
  }
}

void RemoveDrumSet(Handle set) {
  if (!set) return;
  int16_t id = 0;
  Str255 name;
  GetDrumSetName(set, name, &id);
  RemoveDeviceSetEntry(id);
  RemoveResource(set);
  DisposeHandle(set);
}

Handle FindTrackDrumSet() {
  const uint8_t* map = IsSongTrackCurrent() ? GetTrackDrumMap(gCurrentTrack) : nullptr;
  if (!map) return Handle();
  Str255 name;
  // An empty map name looks up no set.
  name[0] = map[kDrumMapName] > 31 ? 31 : map[kDrumMapName];
  std::memcpy(name + 1, map + kDrumMapName + 1, name[0]);
  return name[0] ? Get1NamedResource(kDrumSetResType, name) : Handle();
}
