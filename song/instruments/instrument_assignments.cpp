#include "song/instruments/instrument_assignments.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/plugin_hooks.h"
#include "song/prefs/preferences_assignments.h"

Handle gInstrumentAssignments;

namespace {

bool IsRecordInUse(const uint8_t* r) {
  Handle names(ReadU32BE(r + kAssignmentPatchNames));
  return names && IsValidHandle(names);
}

}  // namespace

int32_t RefreshPluginAssignments(int32_t port, uint8_t listKind) {
  Handle t = gInstrumentAssignments;
  if (!t || !IsValidHandle(t)) return 0;
  int32_t count = int32_t(GetHandleSize(t) / kAssignmentSize), bound = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The hook may move memory: the record is found again after it.
    const uint8_t* r = reinterpret_cast<uint8_t*>(*t) + size_t(i) * kAssignmentSize;
    uint8_t kind = r[kAssignmentKind], device = r[kAssignmentPort];
    if ((kind != kDeviceKindPlugin && kind != kDeviceKindReWire) || r[kAssignmentListKind] != listKind ||
        (port != 0 && device != port) || !IsRecordInUse(r))
      continue;
    uint32_t instance = 0, unique = 0;
    bool playing = kind == kDeviceKindPlugin && GetPluginDeviceBinding(device, &instance, &unique);
    uint8_t* w = reinterpret_cast<uint8_t*>(*t) + size_t(i) * kAssignmentSize;
    WriteU32BE(w + kAssignmentOutputId, instance);
    if (unique) WriteU32BE(w + kAssignmentPluginUniqueId, unique);
    if (playing) ++bound;
  }
  return bound;
}
