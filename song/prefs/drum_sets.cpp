#include "song/prefs/drum_sets.h"

#include <cstring>

#include "base/resource_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "song/model/track_drum_map.h"

namespace {

constexpr ResType kDrumSetType = FourCC("DSET");
constexpr ResType kShippedDrumSetType = FourCC("DSEt");
constexpr int32_t kDrumMapCustomNames = 564;
constexpr int32_t kCustomNameLead = 8;

// The shipped set at index (1-based) of the application file, detached; null when missing.
Handle TakeShippedDrumSet(int16_t index, int16_t* id, Str255 name) {
  UseAppResFile();
  Handle set = Get1IndResource(kShippedDrumSetType, index);
  if (!set) return Handle();
  ResType type = 0;
  name[0] = 0;
  GetResInfo(set, id, &type, name);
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
    UseResFile(prefs);
    if (!set) continue;
    AddResource(set, kDrumSetType, id, name);
    if (ResError() != noErr) {
      DisposeHandle(set);
      continue;
    }
    WriteResource(set);
  }
}

void CopyString(const uint8_t* text, size_t length, Str255 out) {
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, length);
}

}  // namespace

void MergeDrumSetResources() {
  if (gPrefsResFile == -1) return;
  int16_t prefs = CurResFile();
  if (prefs != gPrefsResFile || Count1Resources(kDrumSetType) > 0) return;
  CopyShippedDrumSets(prefs);
  UseResFile(prefs);
}

bool GetStandardDrumName(Handle names, uint8_t n, Str255 out) {
  out[0] = 0;
  if (!names || !IsValidHandle(names)) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(names));
  const uint8_t* end = p + GetHandleSize(names);
  if (end - p < 2 || n >= ReadU16BE(p)) return false;
  p += 2;
  for (uint8_t k = 0; k < n && p < end; ++k) p += 1 + *p;
  if (p >= end || end - p < 1 + *p) return false;
  CopyString(p + 1, *p, out);
  return true;
}

bool NthCustomDrumName(const uint8_t* list, const uint8_t* end, uint8_t k, Str255 out) {
  out[0] = 0;
  const uint8_t* p = list;
  for (;;) {
    if (end - p < kCustomNameLead + 1) return false;
    const uint8_t* name = p + kCustomNameLead;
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
  if (number >= kFirstCustomDrumName) {
    uint8_t k = uint8_t(number - kFirstCustomDrumName);
    if (k >= ReadU16BE(bytes + kDrumMapCustomNameCount)) return false;
    return NthCustomDrumName(bytes + kDrumMapCustomNames, bytes + size, k, out);
  }
  if (GetStandardDrumName(names, number, out)) return true;
  return GetStandardDrumName(names, 0, out);
}
