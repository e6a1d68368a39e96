/*
 * Loads the style's colour icons into six slots and registers up to three 'icns' families.
 * RegisterIconFromResource checks the family's element list, keeps its own copy of the data in the
 * caller's record and takes bounds from the 32 x 32 mask. It then enters the record in a per-type
 * registry, which FindRegisteredIconFamily reads and ReleaseIconRecord clears. LoadStyleIcons
 * disposes all icons and records before loading again.
 */
#include "toolkit/drawing/style_icons.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/regions.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/windows/window_appearance.h"

CIconHandle gStyleIcons[kStyleIconSlots] = {};
IconFamilyRecord gStyleIconFamilies[kStyleIconFamilyCount] = {};

namespace {

constexpr ResType kIconFamilyType = FourCC("icns");
constexpr OSType kIcon32Element = FourCC("ICN#");
constexpr int32_t kIcon32Side = 32;
constexpr int32_t kIcon32Bytes = 256;
constexpr OSErr kBadIconFamily = -206;
constexpr OSType kFamilyTypes[kStyleIconFamilyCount] = {FourCC("TRK0"), FourCC("TRK1"), FourCC("TRK2")};

// The registered families: one per type, all under the program's creator.
IconFamilyRecord* gRegistered[kStyleIconFamilyCount] = {};

// The offset of the 32 x 32 element's data, 0 when there is none; -1 for a malformed family.
int32_t FindIcon32(const char* p, int32_t size) {
  // The handle must hold at least the 8-byte header and start with the 'icns' type.
  if (size < 8 || ReadU32BE(p) != kIconFamilyType) return -1;
  int32_t total = int32_t(ReadU32BE(p + 4));
  // The declared total must fit within the handle, so the element walk never reads past it.
  if (total < 8 || total > size) return -1;
  for (int32_t at = 8; at + 8 <= total;) {
    int32_t length = int32_t(ReadU32BE(p + at + 4));
    // Each element's length must cover its own 8-byte header and end within total. Example: total
    // 272 with one 'ICN#' element of length 264 at offset 8 leaves 256 data bytes, and 16 is
    // returned.
    if (length < 8 || length > total - at) return -1;
    // An 'ICN#' element with fewer than 256 data bytes makes the whole family count as malformed.
    if (ReadU32BE(p + at) == kIcon32Element) return length - 8 >= kIcon32Bytes ? at + 8 : -1;
    at += length;
  }
  // 0 cannot be a real data offset, because data starts at offset 16 at the earliest.
  return 0;
}

// The mask's bounds scaled from 32 x 32 to size x size; empty for an empty mask.
void MaskBounds(const char* mask, int16_t size, Rect* bounds) {
  BitMap bits;
  bits.baseAddr = const_cast<char*>(mask);
  // 4 bytes per row hold 32 one-bit pixels.
  bits.rowBytes = kIcon32Side / 8;
  bits.bounds = Rect{0, 0, kIcon32Side, kIcon32Side};
  RgnHandle rgn = NewRgn();
  *bounds = Rect{};
  if (!rgn) return;
  if (BitMapToRegion(rgn, &bits) == noErr) {
    Rect from{0, 0, kIcon32Side, kIcon32Side}, to{0, 0, size, size};
    // MapRgn scales the mask region; at size 16, mask pixels 4..28 map to 2..14.
    MapRgn(rgn, &from, &to);
    GetRegionBounds(rgn, bounds);
  }
  DisposeRgn(rgn);
}

int32_t RegistryIndex(OSType type) {
  for (int32_t i = 0; i < kStyleIconFamilyCount; ++i)
    if (kFamilyTypes[i] == type) return i;
  return -1;
}

void LoadIconSlot(int32_t slot, int16_t id) {
  gStyleIcons[slot] = id ? GetCIcon(id) : nullptr;
}

}  // namespace

OSErr RegisterIconFromResource(int16_t id, OSType type, IconFamilyRecord* record, int16_t size, bool withRegion) {
  // The record is emptied first, so every failure path below leaves it empty.
  ReleaseIconRecord(record);
  Handle res = GetResource(kIconFamilyType, id);
  if (!res) return resNotFound;
  int32_t icon32 = FindIcon32(*res, int32_t(GetHandleSize(res)));
  Handle copy = nullptr;
  HLock(res);
  // The data is copied into its own handle while the resource is locked, so the family outlives
  // ReleaseResource.
  if (icon32 >= 0) PtrToHand(*res, &copy, GetHandleSize(res));
  HUnlock(res);
  ReleaseResource(res);
  // The format check comes after the release, so the resource is released on every path.
  if (icon32 < 0) return kBadIconFamily;
  if (!copy) return memFullErr;
  record->family = copy;
  record->type = type;
  record->bounds = Rect{};
  // The mask starts 128 bytes into the 'ICN#' data. A well-formed family without that element gets
  // the full size x size square instead.
  if (withRegion && size > 0 && icon32) MaskBounds(*copy + icon32 + kIcon32Bytes / 2, size, &record->bounds);
  else if (withRegion && size > 0) record->bounds = Rect{0, 0, size, size};
  int32_t index = RegistryIndex(type);
  // A type outside kFamilyTypes is stored in the record but not registered.
  if (index >= 0) gRegistered[index] = record;
  return noErr;
}

void ReleaseIconRecord(IconFamilyRecord* record) {
  if (!record) return;
  int32_t index = RegistryIndex(record->type);
  // The registry entry is cleared only while it still points at this record, so releasing a stale
  // record leaves a newer registration in place.
  if (index >= 0 && gRegistered[index] == record) gRegistered[index] = nullptr;
  if (record->family) DisposeHandle(record->family);
  *record = IconFamilyRecord{};
}

Handle FindRegisteredIconFamily(OSType type) {
  int32_t index = RegistryIndex(type);
  return index >= 0 && gRegistered[index] ? gRegistered[index]->family : nullptr;
}

void DisposeStyleIcons() {
  for (CIconHandle& icon : gStyleIcons) {
    if (icon) DisposeCIcon(icon);
    icon = nullptr;
  }
  for (IconFamilyRecord& record : gStyleIconFamilies) ReleaseIconRecord(&record);
}

void LoadStyleIcons() {
  DisposeStyleIcons();
  int16_t pair = GetStyleWord(kStyleTrackIconPair);
  LoadIconSlot(0, pair);
  // The pair word names two consecutive ids for slots 0 and 1; a zero word leaves both slots
  // empty.
  LoadIconSlot(1, pair ? int16_t(pair + 1) : 0);
  LoadIconSlot(2, GetStyleWord(kStyleTrackIcon));
  LoadIconSlot(3, GetStyleWord(kStyleButtonIcon));
  LoadIconSlot(4, GetStyleWord(kStyleExtraIcon));
  LoadIconSlot(5, GetStyleWord(kStyleOptionalIcon));
  int16_t family = GetStyleWord(kStyleIconFamilies);
  // A zero family id registers nothing. Otherwise ids family, family + 1 and family + 2 are
  // registered at 16 pixels with regions, and their errors are ignored.
  if (!family) return;
  for (int32_t i = 0; i < kStyleIconFamilyCount; ++i)
    RegisterIconFromResource(int16_t(family + i), kFamilyTypes[i], &gStyleIconFamilies[i], 16, true);
}
