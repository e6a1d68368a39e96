/*
 * Re-binds the fixed-size records of gInstrumentAssignments to the current plug-in instances and
 * the MIDI port table. A record counts only while its patch-names word names a valid handle; all
 * others are skipped. Plug-in and ReWire records are bound by RefreshPluginAssignments. Every
 * other kind of record is handled by RefreshAssignmentDriverKinds, which normalises its kind and
 * port and keeps port records tied to their port ids.
 */
#include "song/instruments/instrument_assignments.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/plugin_hooks.h"
#include "song/prefs/preferences_assignments.h"

Handle gInstrumentAssignments;

namespace {

bool IsRecordInUse(const uint8_t* r) {
  Handle names(ReadU32BE(r + kAssignmentPatchNames));
  return names && IsValidHandle(names);
}

// The output kinds of records that name a port of the table: 6, 18 and 22.
bool IsPortKind(uint8_t kind) { return kind == 6 || kind == kDeviceKindMidiPort || kind == 22; }

uint8_t* RecordAt(Handle t, int32_t i) { return reinterpret_cast<uint8_t*>(*t) + size_t(i) * kAssignmentSize; }

// A null or invalid handle gives 0 records, and trailing bytes short of a record are ignored.
int32_t CountRecords(Handle t) { return t && IsValidHandle(t) ? int32_t(GetHandleSize(t) / kAssignmentSize) : 0; }

// A port record's port from its id, or its id from its port.
void FollowPortId(uint8_t* r, uint8_t* port) {
  uint32_t id = ReadU32BE(r + kAssignmentOutputId);
  bool found = false;
  // Only ids from 1 to 0xFFFF are looked up, since port ids are 16-bit.
  int32_t at = id && id <= 0xFFFF ? FindPortIndexById(uint16_t(id), &found) : 0;
  if (found) {
    *port = uint8_t(at);
    return;
  }
  // An id that the table does not hold leaves both the port and the id as they were.
  if (id) return;
  uint16_t portId = 0, state = 0;
  GetPortEntry(*port, &portId, &state);
  // When the entry at the port has id 0, the record stays without an id.
  if (portId) WriteU32BE(r + kAssignmentOutputId, portId);
}

}  // namespace

int32_t RefreshPluginAssignments(int32_t port, uint8_t listKind) {
  Handle t = gInstrumentAssignments;
  int32_t count = CountRecords(t), bound = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The hook may move memory: the record is found again after it.
    const uint8_t* r = RecordAt(t, i);
    uint8_t kind = r[kAssignmentKind], device = r[kAssignmentPort];
    if ((kind != kDeviceKindPlugin && kind != kDeviceKindReWire) || r[kAssignmentListKind] != listKind ||
        (port != 0 && device != port) || !IsRecordInUse(r))
      continue;
    uint32_t instance = 0, unique = 0;
    // A ReWire record never counts as playing, and its instance stays 0, so its output id is
    // cleared.
    bool playing = kind == kDeviceKindPlugin && GetPluginDeviceBinding(device, &instance, &unique);
    uint8_t* w = RecordAt(t, i);
    WriteU32BE(w + kAssignmentOutputId, instance);
    // The unique ID is only written when it is nonzero, so an earlier one stays otherwise.
    if (unique) WriteU32BE(w + kAssignmentPluginUniqueId, unique);
    if (playing) ++bound;
  }
  return bound;
}

void RefreshAssignmentDriverKinds() {
  Handle t = gInstrumentAssignments;
  for (int32_t i = 0; i < CountRecords(t); ++i) {
    uint8_t* r = RecordAt(t, i);
    uint8_t kind = r[kAssignmentKind], port = r[kAssignmentPort];
    if (kind == kDeviceKindPlugin || kind == kDeviceKindReWire || !IsRecordInUse(r)) continue;
    // The pair is normalised before the port-kind test, so that test sees the normalised kind.
    NormalizeKindPair(&kind, &port);
    if (IsPortKind(kind)) FollowPortId(r, &port);
    r[kAssignmentKind] = kind;
    r[kAssignmentPort] = port;
  }
}
