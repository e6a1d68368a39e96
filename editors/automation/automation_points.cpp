/*
 * Implements the point-list operations the header declares: value bits, list references, finding
 * the end record, target comparison and point insertion. InsertAutomationPoint clamps the time and
 * checks that the list has an end record. It then starts at the first record of the point's time
 * and steps past the points of that time; on the way it overwrites or refuses a point with the
 * same target. Otherwise it grows or creates the handle at that offset and copies the point in.
 * When the handle is new, it is stored back through the reference, so a rack's list or a plain
 * cell sees the result.
 */
#include "editors/automation/automation_points.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"

namespace {

constexpr int32_t kKindOffset = 12;
// Kinds above this never count as the same target, so their points are never merged or refused.
constexpr uint8_t kLastComparableKind = 5;

// Positions past the last allowed time collapse onto kLastPointTime instead of wrapping around in
// 32 bits.
uint32_t SaturatedPointTime(uint64_t position) {
  return uint32_t(std::min<uint64_t>(position, kLastPointTime));
}

// The first record after the points of `time` from `at` (the end record at the latest).
uint8_t* SkipPointsOfTime(uint8_t* at, uint8_t* end, uint32_t time, const uint8_t* point, int32_t mode,
                          OSErr* found) {
  *found = 1;
  // The loop stops at the first record with another time. Because the list's end record has a time
  // at or above kAutomationEndOfPoints, it stops there as well.
  for (; at < end && AutomationView{at}.Time() == time; at += kAutomationRecordSize) {
    if (!IsSamePointTarget(at, point)) continue;
    if (mode == kRefuseSamePoint) {
      *found = kDuplicatePointErr;
    } else {
      // Replace mode overwrites the matching point in place, so the list keeps its size.
      std::memcpy(at, point, kAutomationRecordSize);
      *found = noErr;
    }
    break;
  }
  return at;
}

}  // namespace

float AutomationPoint::Value() const {
  // The float is moved bit for bit through memcpy, which avoids reading one type's bytes through
  // another.
  uint32_t bits = View().Value32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void AutomationPoint::SetValue(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  View().SetValue32(bits);
}

bool IsListRefEmpty(const AutomationListRef& ref) { return !ref.rack && ref.cell == nullptr; }

Handle GetReferencedPointList(const AutomationListRef& ref) {
  if (ref.rack) return GetRackAutomationList(ref.rack);
  return ref.cell ? *ref.cell : Handle();
}

void StoreReferencedPointList(const AutomationListRef& ref, Handle list) {
  if (ref.rack) SetRackAutomationList(ref.rack, list);
  else if (ref.cell) *ref.cell = list;
}

int32_t PointListEndIndex(Handle list) {
  if (!list || !IsValidHandle(list)) return -1;
  Size size = GetHandleSize(list);
  // An empty handle, or a size that is not a whole number of records, is reported as malformed.
  if (size <= 0 || size % kAutomationRecordSize != 0) return -1;
  int32_t count = int32_t(size / kAutomationRecordSize);
  for (int32_t i = 0; i < count; ++i)
    if (AutomationView{PointRecordAt(list, i)}.Time() >= kAutomationEndOfPoints) return i;
  return -1;
}

uint8_t* PointRecordAt(Handle list, int32_t i) {
  return reinterpret_cast<uint8_t*>(HandleData(list)) + size_t(i) * kAutomationRecordSize;
}

bool IsSamePointTarget(const uint8_t* a, const uint8_t* b) {
  AutomationView x{const_cast<uint8_t*>(a)}, y{const_cast<uint8_t*>(b)};
  uint8_t kind = x.Kind();
  // Kinds 0..2 fall to the default and match on kind alone.
  if (kind != y.Kind() || kind > kLastComparableKind) return false;
  switch (kind) {
    case kAutomationParameter: return x.Index() == y.Index() && x.PluginIndex() == y.PluginIndex();
    case kAutomationSendLevel:
    case kAutomationSendPan: return x.Index() == y.Index();
    default: return true;
  }
}

OSErr InsertAutomationPoint(const AutomationListRef& ref, const AutomationPoint& point, int32_t mode) {
  AutomationPoint p = point;
  // Clamping here keeps a stored point from ever reading as an end record.
  p.SetTime(std::min(p.Time(), kLastPointTime));
  Handle list = GetReferencedPointList(ref);
  // With no list yet, the point becomes record 0 of the list that InsertAutomationRecord makes.
  int32_t offset = 0;
  if (list) {
    int32_t endIndex = PointListEndIndex(list);
    if (endIndex < 0) return kBadPointListErr;
    uint8_t* base = PointRecordAt(list, 0);
    uint8_t* end = PointRecordAt(list, endIndex);
    OSErr found;
    uint8_t* at = SkipPointsOfTime(FindAutomationRecord(list, p.Time()), end, p.Time(), p.bytes, mode, &found);
    // A result of 0 means the point replaced one in place, and a negative result means it was
    // refused; in both cases nothing is inserted. Only 1 goes on to insert.
    if (found <= 0) return found;
    // The slot position is passed as a byte offset, because growing the handle may move its block.
    offset = int32_t(at - base);
  }
  Handle grown = list;
  uint8_t* slot = nullptr;
  OSErr err = InsertAutomationRecord(&grown, &slot, &offset);
  if (err != noErr) {
    // On failure a handle made here is freed, while a list that already existed is left as it was.
    if (grown && grown != list) DisposeHandle(grown);
    return err;
  }
  std::memcpy(slot, p.bytes, kAutomationRecordSize);
  // Only a new handle needs storing; growing an existing one keeps the same handle.
  if (grown != list) StoreReferencedPointList(ref, grown);
  return noErr;
}

OSErr AddAutomationPoint(const AutomationListRef& ref, uint64_t position, int32_t levelOrPlugin, int16_t pan,
                         uint8_t kind, int16_t target) {
  AutomationPoint p;
  p.SetTime(SaturatedPointTime(position));
  // For kind 3 the plug-in index fills bytes +8..+11, so level and pan are not written.
  if (kind == kAutomationParameter) {
    p.SetPluginIndex(levelOrPlugin);
  } else {
    p.SetLevel(uint16_t(levelOrPlugin));
    p.SetPan(pan);
  }
  p.SetKind(kind);
  p.SetTarget(target);
  return InsertAutomationPoint(ref, p, kReplaceSamePoint);
}

OSErr AddTrackAutomationPoint(uint64_t position, int32_t levelOrPlugin, int16_t pan, uint8_t kind, int16_t target) {
  Handle rack = GetTrackInsertRack();
  if (!RackHasAutomationFields(rack)) return kNoTrackRackErr;
  return AddAutomationPoint(AutomationListRef{rack}, position, levelOrPlugin, pan, kind, target);
}
