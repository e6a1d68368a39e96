#include "application/app/startup_record.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/bmid_resources.h"
#include "base/fatal_stop.h"
#include "base/modifier_keys.h"
#include "base/resource_files.h"

namespace {

const unsigned char kStartupRecordName[] = "\x10Start-up record";

// The record of the current resource file, detached; null when missing or of another size
// (damaged set then).
Handle TakeRecordOfCurrentFile(bool* damaged) {
  Handle h = Get1Resource(kSettingsResType, kStartupRecordId);
  if (!h) return nullptr;
  DetachResource(h);
  if (GetHandleSize(h) == kStartupRecordSize) return h;
  DisposeHandle(h);
  *damaged = true;
  return nullptr;
}

// The preferences file's record, else the application's; damaged when the preferences file
// holds one of another size.
Handle ReadStartupRecord(bool* damaged) {
  Handle h = UsePrefsResFile() == noErr ? TakeRecordOfCurrentFile(damaged) : nullptr;
  UseAppResFile();
  bool appDamaged = false;
  if (!h) h = TakeRecordOfCurrentFile(&appDamaged);
  return h;
}

void WriteLaunchMarker(Handle record, uint32_t marker) {
  WriteU32BE(*record + kLaunchMarkerOffset, marker);
  WriteBMIDResource(&record, kStartupRecordId, kStartupRecordName, true);
  UseAppResFile();
}

}  // namespace

void CheckStartupRecord() {
  bool damaged = false;
  Handle record = ReadStartupRecord(&damaged);
  if (!record) FatalResourceStop(kStartupRecordId);
  if (IsShiftModifierDown()) WriteLaunchMarker(record, 0);
  if (damaged || ReadU32BE(*record + kLaunchMarkerOffset) != 1) WriteLaunchMarker(record, 1);
  DisposeHandle(record);
}
