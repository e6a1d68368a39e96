/*
 * Reads and writes fixed fields of an insert rack block as big-endian words at constant offsets:
 * the automation point list handle, the sample rate and the engine channel id. It also creates a
 * zeroed rack for an empty cell. Every accessor goes through RackFieldBytes, so a null or invalid
 * handle, or one shorter than kRackRecordBytes, reads as empty (a null handle, 0, or the default
 * rate), and writes to it are dropped.
 */
#include "song/instruments/rack_automation_fields.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/memory_reserve.h"
#include "song/instruments/plugin_records.h"
#include "song/instruments/rack_sharing.h"

namespace {

uint8_t* RackFieldBytes(Handle rack) {
  if (!RackHasAutomationFields(rack)) return nullptr;
  return reinterpret_cast<uint8_t*>(HandleData(rack));
}

}  // namespace

bool RackHasAutomationFields(Handle rack) {
  return rack && IsValidHandle(rack) && GetHandleSize(rack) >= kRackRecordBytes;
}

Handle GetRackAutomationList(Handle rack) {
  uint8_t* p = RackFieldBytes(rack);
  return p ? Handle(ReadU32BE(p + kRackAutomationList)) : Handle();
}

void SetRackAutomationList(Handle rack, Handle list) {
  if (uint8_t* p = RackFieldBytes(rack)) WriteU32BE(p + kRackAutomationList, list.id);
}

OSErr DuplicateRackPointList(Handle rack) {
  Handle list = GetRackAutomationList(rack);
  if (!list) return noErr;
  // The cell is cleared before copying, so a failed copy leaves the rack with no list instead of
  // one shared with the original. An invalid list is dropped the same way.
  SetRackAutomationList(rack, Handle());
  if (!IsValidHandle(list)) return noErr;
  Handle copy;
  OSErr err = DuplicateHandleWithReserve(list, &copy);
  if (err == noErr) SetRackAutomationList(rack, copy);
  return err;
}

void DisposeRackPointList(Handle rack) {
  Handle list = GetRackAutomationList(rack);
  if (!list) return;
  // The cell is cleared before the dispose so the rack never names a freed handle.
  SetRackAutomationList(rack, Handle());
  if (IsValidHandle(list)) DisposeHandle(list);
}

float GetRackSampleRate(Handle rack) {
  uint8_t* p = RackFieldBytes(rack);
  float rate = p ? ReadF32BE(p + kRackSampleRate) : 0.0f;
  // A stored rate that is not above zero, including a fresh rack's 0 and NaN, reads as
  // kDefaultPluginRate.
  return rate > 0.0f ? rate : kDefaultPluginRate;
}

void SetRackSampleRate(Handle rack, float rate) {
  if (uint8_t* p = RackFieldBytes(rack)) WriteF32BE(p + kRackSampleRate, rate);
}

uint32_t GetRackEngineChannelId(Handle rack) {
  uint8_t* p = RackFieldBytes(rack);
  return p ? ReadU32BE(p + kRackEngineChannel) : 0;
}

void SetRackEngineChannelId(Handle rack, uint32_t id) {
  if (uint8_t* p = RackFieldBytes(rack)) WriteU32BE(p + kRackEngineChannel, id);
}

// A rack already in cell is returned untouched, and rate and markChanged are ignored. Otherwise a
// zero-filled block gets the rate, is optionally flagged changed, and has its id written into the
// cell.
Handle EnsureInsertRack(uint8_t* cell, float rate, bool markChanged, OSErr* err) {
  *err = noErr;
  Handle rack(ReadU32BE(cell));
  if (rack) return rack;
  rack = NewHandleClearWithReserve(kRackRecordBytes);
  if (!rack) {
    *err = MemError() != noErr ? MemError() : OSErr(memFullErr);
    return Handle();
  }
  SetRackSampleRate(rack, rate);
  if (markChanged) reinterpret_cast<uint8_t*>(HandleData(rack))[kRackFlags] |= kRackFlagChanged;
  WriteU32BE(cell, rack.id);
  return rack;
}
