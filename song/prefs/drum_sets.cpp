/*
 * Supplies the preferences file's drum sets and device-set table from the copies shipped in the
 * application file, and reads and edits drum names inside sets and maps. MergeDrumSetResources
 * either copies all shipped sets into a file that has none or, behind a marker resource, replaces
 * set 132. It then supplies the device-set table when it is missing; each copy is loaded from the
 * application file, detached, added to the preferences file and written. The name functions walk
 * 'DRUM' 128 as a u16 count followed by length-prefixed names, and custom names as 8 lead bytes, a
 * length-prefixed name and a pad to even length.
 */
#include "song/prefs/drum_sets.h"

#include <cstring>

#include "base/error_report.h"
#include "base/resource_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/model/track_drum_map.h"

namespace {

constexpr ResType kShippedDrumSetType = FourCC("DSEt");
constexpr ResType kDeviceSetType = FourCC("DIDS");
constexpr ResType kShippedDeviceSetType = FourCC("DIDs");
constexpr int16_t kDeviceSetId = 128;
// The set the shipped sets' marker says is current in a preferences file.
constexpr int16_t kRefreshedDrumSetId = 132;
constexpr ResType kDrumSetMarkerType = FourCC("MUP\xA9");
constexpr int16_t kDrumSetMarkerId = 17491;
constexpr uint16_t kMaxCustomDrumNames = 128;
constexpr int32_t kDrumMapCustomNames = 564;

// The shipped set at index (1-based) of the application file, detached; null when missing.
Handle TakeShippedDrumSet(int16_t index, int16_t* id, Str255 name) {
  // This leaves the application file current; callers switch back.
  UseAppResFile();
  Handle set = Get1IndResource(kShippedDrumSetType, index);
  if (!set) return Handle();
  ResType type = 0;
  name[0] = 0;
  GetResInfo(set, id, &type, name);
  // Detaching frees the handle from the application file so it can be added to the preferences
  // file.
  DetachResource(set);
  return set;
}

void CopyShippedDrumSets(int16_t prefs) {
  UseAppResFile();
  int16_t count = Count1Resources(kShippedDrumSetType);
  for (int16_t k = 1; k <= count; ++k) {
    int16_t id = 0;
    Str255 name;
    Handle set = TakeShippedDrumSet(k, &id, name);
    // The preferences file is made current again before the add, and before a missing set is
    // skipped, since TakeShippedDrumSet always switches to the application file.
    UseResFile(prefs);
    if (!set) continue;
    AddResource(set, kDrumSetResType, id, name);
    if (ResError() != noErr) {
      DisposeHandle(set);
      continue;
    }
    WriteResource(set);
  }
}

// The application's resource (type, id), detached, added to the preferences file (prefs)
// as (newType, id) and written; false when it is missing or could not be added.
bool CopyShippedResource(int16_t prefs, ResType type, ResType newType, int16_t id) {
  UseAppResFile();
  Handle h = Get1Resource(type, id);
  if (!h) {
    // The preferences file is current again on every return.
    UseResFile(prefs);
    return false;
  }
  Str255 name;
  name[0] = 0;
  int16_t ignoredId = 0;
  ResType ignoredType = 0;
  GetResInfo(h, &ignoredId, &ignoredType, name);
  DetachResource(h);
  UseResFile(prefs);
  AddResource(h, newType, id, name);
  if (ResError() != noErr) {
    DisposeHandle(h);
    return false;
  }
  WriteResource(h);
  return true;
}

// A file made before the shipped set 132 changed gets the new one, once.
void RefreshShippedDrumSet(int16_t prefs) {
  // Only the marker's presence matters; it is written with no data.
  if (Handle marker = Get1Resource(kDrumSetMarkerType, kDrumSetMarkerId)) {
    ReleaseResource(marker);
    return;
  }
  // The user's set 132 goes only when the program ships one to take its place.
  UseAppResFile();
  // Only the shipped set's existence is needed, so its data is not loaded.
  SetResLoad(false);
  bool shipped = static_cast<bool>(Get1Resource(kShippedDrumSetType, kRefreshedDrumSetId));
  SetResLoad(true);
  UseResFile(prefs);
  // Without a shipped set 132 the user's set is kept and only the marker is written, so the check
  // is not repeated.
  Handle old = shipped ? Get1Resource(kDrumSetResType, kRefreshedDrumSetId) : Handle();
  if (old) {
    RemoveResource(old);
    DisposeHandle(old);
  }
  if (shipped) CopyShippedResource(prefs, kShippedDrumSetType, kDrumSetResType, kRefreshedDrumSetId);
  // The marker is added whether or not the copy succeeded, so a failed copy alone does not make
  // the refresh run again.
  Handle marker = NewHandleClear(0);
  if (!marker) return;
  Str255 none = {0};
  AddResource(marker, kDrumSetMarkerType, kDrumSetMarkerId, none);
  if (ResError() != noErr) {
    DisposeHandle(marker);
    return;
  }
  WriteResource(marker);
  ReleaseResource(marker);
}

void CopyString(const uint8_t* text, size_t length, Str255 out) {
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, length);
}

}  // namespace

void MergeDrumSetResources() {
  // The value -1 means no preferences file is open.
  if (gPrefsResFile == -1) return;
  int16_t prefs = CurResFile();
  if (prefs != gPrefsResFile) return;
  if (Count1Resources(kDrumSetResType) == 0) CopyShippedDrumSets(prefs);
  else RefreshShippedDrumSet(prefs);
  // The helpers can leave the application file current, so the preferences file is made current
  // before the table check and again at the end.
  UseResFile(prefs);
  if (Handle table = Get1Resource(kDeviceSetType, kDeviceSetId)) ReleaseResource(table);
  else CopyShippedResource(prefs, kShippedDeviceSetType, kDeviceSetType, kDeviceSetId);
  UseResFile(prefs);
}

int16_t CountDrumSets() { return Count1Resources(kDrumSetResType); }

int16_t FindStandardDrumName(Handle names, ConstStr255Param name) {
  if (!names || !IsValidHandle(names) || GetHandleSize(names) < 2) return -1;
  uint16_t count = ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(names)));
  Str255 standard;
  // n stays below 256 so that it fits the uint8_t number GetStandardDrumName takes.
  for (uint16_t n = 0; n < count && n < 256; ++n) {
    if (!GetStandardDrumName(names, uint8_t(n), standard)) break;
    if (standard[0] == name[0] && std::memcmp(standard + 1, name + 1, name[0]) == 0) return int16_t(n);
  }
  return -1;
}

uint8_t AddCustomDrumName(Handle block, ConstStr255Param name, int32_t countOffset) {
  if (!block || !IsValidHandle(block) || GetHandleSize(block) < countOffset + 2) return 0;
  uint16_t count = ReadU16BE(reinterpret_cast<const uint8_t*>(HandleData(block)) + countOffset);
  if (count >= kMaxCustomDrumNames) return 0;
  Size old = GetHandleSize(block);
  Size entry = kCustomDrumNameLead + 1 + name[0];
  // The block as a whole is padded to an even size: a 134-byte set given a 3-byte name grows to
  // 146, and given a 4-byte name grows to 148.
  Size grown = old + entry + ((old + entry) % 2);
  SetHandleSize(block, grown);
  if (MemError() != noErr || GetHandleSize(block) != grown) {
    ReportError(memFullErr);
    return 0;
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(block));
  std::memset(bytes + old, 0, size_t(grown - old));
  std::memcpy(bytes + old + kCustomDrumNameLead, name, size_t(name[0]) + 1);
  WriteU16BE(bytes + countOffset, uint16_t(count + 1));
  // The new name's number is 128 plus its 0-based index: with an old count of 2 it is 130.
  return uint8_t(kFirstCustomDrumName + count);
}

bool RemoveCustomDrumName(Handle set, uint8_t k) {
  // This works on sets only: the count is read at offset 0, unlike AddCustomDrumName's
  // countOffset.
  if (!set || !IsValidHandle(set) || GetHandleSize(set) < kDrumSetHeaderBytes) return false;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(HandleData(set));
  Size size = GetHandleSize(set);
  uint16_t count = ReadU16BE(bytes);
  if (k >= count) return false;
  const uint8_t* p = bytes + kDrumSetHeaderBytes;
  for (uint8_t j = 0; j < k; ++j) {
    if (bytes + size - p < kCustomDrumNameLead + 1) return false;
    p += kCustomDrumNameLead + 1 + p[kCustomDrumNameLead] + (p[kCustomDrumNameLead] % 2 == 0 ? 1 : 0);
  }
  if (bytes + size - p < kCustomDrumNameLead + 1) return false;
  Size entry = kCustomDrumNameLead + 1 + p[kCustomDrumNameLead] + (p[kCustomDrumNameLead] % 2 == 0 ? 1 : 0);
  Size at = p - bytes;
  if (at + entry > size) return false;
  std::memmove(bytes + at, bytes + at + entry, size_t(size - at - entry));
  // With k 1, notes numbered 129 lose their name and 130 becomes 129; standard numbers and 128
  // stay.
  for (int32_t n = 0; n < 128; ++n) {
    uint8_t& number = bytes[kDrumSetNameNumbers + n];
    if (number == kFirstCustomDrumName + k) number = 0;
    else if (number > kFirstCustomDrumName + k) --number;
  }
  WriteU16BE(bytes, uint16_t(count - 1));
  SetHandleSize(set, size - entry);
  return true;
}

bool GetStandardDrumName(Handle names, uint8_t n, Str255 out) {
  out[0] = 0;
  if (!names || !IsValidHandle(names)) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(names));
  const uint8_t* end = p + GetHandleSize(names);
  if (end - p < 2 || n >= ReadU16BE(p)) return false;
  p += 2;
  // Standard names are a length byte and the text, without padding.
  for (uint8_t k = 0; k < n && p < end; ++k) p += 1 + *p;
  if (p >= end || end - p < 1 + *p) return false;
  CopyString(p + 1, *p, out);
  return true;
}

bool NthCustomDrumName(const uint8_t* list, const uint8_t* end, uint8_t k, Str255 out) {
  out[0] = 0;
  const uint8_t* p = list;
  for (;;) {
    if (end - p < kCustomDrumNameLead + 1) return false;
    const uint8_t* name = p + kCustomDrumNameLead;
    if (end - name < 1 + *name) return false;
    if (k-- == 0) {
      CopyString(name + 1, *name, out);
      return true;
    }
    p = name + 1 + *name + (*name % 2 == 0 ? 1 : 0);
  }
}

bool GetDrumMapNoteName(Handle map, Handle names, uint8_t note, Str255 out) {
  out[0] = 0;
  if (!map || !IsValidHandle(map) || note > 127) return false;
  Size size = GetHandleSize(map);
  if (size < kDrumMapMinimumSize) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(map));
  uint8_t number = bytes[kDrumMapNameNumbers + note];
  if (number == 0) return false;
  // Custom numbers are checked against the map's own count before the names are walked.
  if (number >= kFirstCustomDrumName) {
    uint8_t k = uint8_t(number - kFirstCustomDrumName);
    if (k >= ReadU16BE(bytes + kDrumMapCustomNameCount)) return false;
    return NthCustomDrumName(bytes + kDrumMapCustomNames, bytes + size, k, out);
  }
  if (GetStandardDrumName(names, number, out)) return true;
  // With names null both lookups fail and out stays empty.
  return GetStandardDrumName(names, 0, out);
}
