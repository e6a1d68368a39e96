/*
 * Reads, writes and checks handle-held name lists, laid out as a big-endian u16 count followed by
 * length-prefixed names. NameOffset walks the names from offset 2 and is the bounds check that
 * GetPatchName, SetPatchName and IsWholePatchNameList all go through before they touch a name's
 * bytes.
 */
#include "sequencer/midi/patch_name_lists.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"

namespace {

// The byte offset of name n, or -1 when the list does not hold names 0..n whole.
int32_t NameOffset(Handle list, int32_t n) {
  if (!list || !IsValidHandle(list) || n < 0) return -1;
  Size size = GetHandleSize(list);
  if (size < 2) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*list);
  if (n >= ReadU16BE(p)) return -1;
  Size at = 2;
  for (int32_t i = 0; i < n; ++i) {
    if (at >= size) return -1;
    // Each name takes its length byte plus that many bytes: with names of length 3 and 0, name 2
    // starts at 2 + 4 + 1 = 7.
    at += 1 + p[at];
  }
  // The name found must also end inside the handle, so copying 1 + p[at] bytes from it stays
  // within the list.
  return at < size && at + 1 + p[at] <= size ? int32_t(at) : -1;
}

}  // namespace

Handle NewPatchNameList() {
  // NewHandleClear zeroes the bytes, so each of the 128 names is a single 0 length byte: 130 bytes
  // in all.
  Handle list = NewHandleClear(2 + kPatchNameCount);
  if (list) WriteU16BE(reinterpret_cast<uint8_t*>(*list), kPatchNameCount);
  return list;
}

bool GetPatchName(Handle list, int32_t n, StringPtr out) {
  out[0] = 0;
  int32_t at = NameOffset(list, n);
  if (at < 0) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*list) + at;
  std::memcpy(out, p, size_t(p[0]) + 1);
  return true;
}

OSErr SetPatchName(Handle list, int32_t n, ConstStr255Param name) {
  int32_t at = NameOffset(list, n);
  if (at < 0) return paramErr;
  uint8_t old = reinterpret_cast<const uint8_t*>(*list)[at];
  // Munger swaps the old 1 + old bytes at the offset for 1 + name[0] bytes and resizes the handle;
  // a negative result means nothing was replaced.
  int32_t got = Munger(list, at, nullptr, 1 + old, name, 1 + name[0]);
  if (got >= 0) return noErr;
  return MemError() != noErr ? MemError() : OSErr(memFullErr);
}

bool IsWholePatchNameList(Handle list) {
  if (!list || !IsValidHandle(list) || GetHandleSize(list) < 2) return false;
  int32_t count = ReadU16BE(reinterpret_cast<const uint8_t*>(*list));
  // With no names, the list is whole only when nothing follows the count.
  if (count == 0) return GetHandleSize(list) == 2;
  int32_t last = NameOffset(list, count - 1);
  if (last < 0) return false;
  return last + 1 + reinterpret_cast<const uint8_t*>(*list)[last] == GetHandleSize(list);
}
