/*
 * Reads, rebuilds and edits controller-name lists and favourites masks. ReadListEntry walks the
 * length-prefixed names from byte 2 without passing the handle's size, and ListWithName builds a
 * fresh 128-name list from its results with one name swapped in. The favourite functions use bit n
 * & 7 of byte n >> 3.
 */
#include "editors/lanes/controller_name_list.h"

#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"

void ReadListEntry(Handle list, int32_t n, StringPtr out, int maxLength) {
  out[0] = 0;
  if (!list || !IsValidHandle(list) || n < 0) return;
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  Size size = GetHandleSize(list);
  // The count is read as signed 16-bit; n at or past it gives an empty entry.
  if (size < 2 || n >= int16_t(ReadU16BE(p))) return;
  Size at = 2;
  // Each step skips a length byte and its name: names of 3 and 5 bytes put entry 2 at 2 + 4 + 6 =
  // 12.
  for (int32_t i = 0; i < n && at < size; ++i) at += 1 + p[at];
  if (at >= size || at + 1 + p[at] > size) return;
  CopyPString(p + at, out, maxLength);
}

Handle ListWithName(Handle list, int32_t n, ConstStr255Param name) {
  std::vector<uint8_t> bytes(2);
  WriteU16BE(bytes.data(), uint16_t(kControllerCount));
  for (int32_t k = 0; k < kControllerCount; ++k) {
    Str255 entry;
    if (k == n) std::memcpy(entry, name, size_t(name[0]) + 1);
    else ReadListEntry(list, k, entry, 255);
    bytes.insert(bytes.end(), entry, entry + entry[0] + 1);
  }
  Handle h = NewHandle(Size(bytes.size()));
  if (h) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

bool IsFavourite(const uint8_t mask[kFavouritesMaskSize], int32_t n) {
  return n >= 0 && n < kControllerCount && ((mask[n >> 3] >> (n & 7)) & 1);
}

void ChangeFavourite(uint8_t mask[kFavouritesMaskSize], int32_t n, int32_t op) {
  if (n < 0 || n >= kControllerCount) return;
  uint8_t bit = uint8_t(1 << (n & 7));
  if (op == kToggleFavourite) mask[n >> 3] ^= bit;
  else if (op == kSetFavourite) mask[n >> 3] |= bit;
  else if (op == kClearFavourite) mask[n >> 3] &= uint8_t(~bit);
}
