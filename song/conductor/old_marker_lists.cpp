/*
 * Turns marker lists in the early layout into today's records and patches the end of lists already
 * in today's form. ReadOldMarkerList moves a cursor through the source with ReadOldMarker, which
 * checks each record's bounds. AppendMarker copies each kept marker into a byte vector, which then
 * gets its count and end word and is copied into a new handle. FixOldMarkerListEnd edits a handle
 * in place, walking today's records with RecordOffset.
 */
#include "song/conductor/old_marker_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/markers.h"

namespace {

constexpr uint32_t kOldEndTick = 0xFFFFFFFF;
constexpr uint8_t kOldFlagWithTime = 1;
constexpr uint8_t kOldMarkerKind = 1;
// It also caps the count: a count of more records than the bytes could hold is rejected before any
// record is read.
constexpr uint32_t kOldMarkerLeast = 6;  // tick, flag byte and an empty name

struct OldMarker {
  uint32_t tick = 0;
  bool locked = false;
  uint32_t time = 0;
  const uint8_t* name = nullptr;  // length byte, then the characters
};

// The marker at *at, moving *at past it; false when it runs past length.
bool ReadOldMarker(const uint8_t* bytes, uint32_t length, uint32_t* at, OldMarker* m) {
  // *at only moves when every check passes, and it never exceeds length, so length - p cannot
  // wrap.
  uint32_t p = *at;
  if (length - p < kOldMarkerLeast) return false;
  m->tick = ReadU32BE(bytes + p);
  uint8_t flag = bytes[p + 4];
  p += 5;
  if (flag == kOldFlagWithTime) {
    if (length - p < 5 + 1) return false;
    m->locked = bytes[p] != 0;
    m->time = ReadU32BE(bytes + p + 1);
    p += 5;
  }
  // For example a length byte of 3 takes 4 bytes, and one of 4 takes 6.
  uint32_t name = (uint32_t(bytes[p]) + 2) & ~1u;  // the length byte and the characters, even
  // Only the unpadded name must fit; a missing last pad byte is accepted and the cursor is clamped
  // to length.
  if (length - p < uint32_t(bytes[p]) + 1) return false;
  m->name = bytes + p;
  *at = std::min(p + name, length);
  return true;
}

void AppendMarker(std::vector<uint8_t>* list, const OldMarker& m) {
  size_t at = list->size();
  list->resize(at + size_t(MarkerRecordSizeFor(m.name[0], kOldMarkerKind)), 0);
  uint8_t* r = list->data() + at;
  WriteU32BE(r + kMarkerTickOffset, m.tick);
  r[kMarkerKindOffset] = kOldMarkerKind;
  r[kMarkerFlagsOffset] = m.locked ? kMarkerLockedToTime : 0;
  WriteU32BE(r + kMarkerTimeOffset, m.time);
  std::memcpy(r + kMarkerNameOffset, m.name, size_t(m.name[0]) + 1);
}

// The offset of today's record n of a list, 0 when a record before it does not fit.
uint32_t RecordOffset(const uint8_t* base, uint32_t size, uint32_t n) {
  uint32_t at = kMarkerListHeader;
  for (uint32_t i = 0; i < n; ++i) {
    if (size - at < uint32_t(kMarkerPlainNameOffset) + 1) return 0;
    int32_t nameAt = base[at + kMarkerKindOffset] ? kMarkerNameOffset : kMarkerPlainNameOffset;
    if (size - at < uint32_t(nameAt) + 1) return 0;
    uint32_t record = uint32_t(MarkerRecordSizeFor(base[at + uint32_t(nameAt)], base[at + kMarkerKindOffset]));
    if (size - at < record) return 0;
    at += record;
  }
  return at;
}

}  // namespace

OSErr ReadOldMarkerList(const uint8_t* bytes, uint32_t length, Handle* out) {
  if (!bytes || length < kMarkerListHeader) return paramErr;
  uint32_t count = ReadU32BE(bytes);
  if (count > (length - kMarkerListHeader) / kOldMarkerLeast) return paramErr;
  std::vector<uint8_t> list(kMarkerListHeader, 0);
  uint32_t at = kMarkerListHeader, kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    OldMarker m;
    if (!ReadOldMarker(bytes, length, &at, &m)) return paramErr;
    // Only a last record can be the end marker; an earlier record at that tick stays a marker.
    if (m.tick == kOldEndTick && i + 1 == count) break;  // the list's end, no marker
    AppendMarker(&list, m);
    ++kept;
  }
  WriteU32BE(list.data(), kept);
  list.resize(list.size() + 4);
  WriteU32BE(list.data() + list.size() - 4, kMarkerEndTick);
  Handle h = NewHandle(Size(list.size()));
  if (!h) return memFullErr;
  std::memcpy(*h, list.data(), list.size());
  *out = h;
  return noErr;
}

void FixOldMarkerListEnd(Handle list, uint16_t version) {
  if (version >= kFirstMarkerEndVersion || !list || !IsValidHandle(list)) return;
  uint32_t size = uint32_t(GetHandleSize(list));
  if (size < kMarkerListHeader) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(*list);
  uint32_t count = ReadU32BE(base);
  if (count > size / kOldMarkerLeast) return;
  uint32_t end = RecordOffset(base, size, count);
  if (end == 0 || size - end < 4) return;
  // When the end word and the last record both hold the old end tick, both steps run.
  if (ReadU32BE(base + end) == kOldEndTick) WriteU32BE(base + end, kMarkerEndTick);
  if (count == 0) return;
  uint32_t last = RecordOffset(base, size, count - 1);
  if (last == 0 || ReadU32BE(base + last + kMarkerTickOffset) != kOldEndTick) return;
  // Drop the last record: the count goes down by one, the new end word goes at the record's start,
  // and the handle is cut just after it.
  WriteU32BE(base, count - 1);
  WriteU32BE(base + last, kMarkerEndTick);
  SetHandleSize(list, Size(last + 4));
}
