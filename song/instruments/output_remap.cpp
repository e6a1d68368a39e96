#include "song/instruments/output_remap.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"
#include "song/model/window_redraw.h"
#include "song/prefs/preferences_assignments.h"
#include "song/undo/undo_steps.h"

OutputRemapEntry gRemapTable[kMaxRemapEntries];
int32_t gRemapCount = 0;

namespace {

// The kinds whose replacements are remembered as 'pChg' resources: 13-17, 19-21, 23 and 24.
constexpr uint32_t kRememberedKinds = 0x1BBE000;
constexpr uint8_t kPluginInstrumentKind = 20;

bool IsRememberedKind(uint8_t kind) { return (kRememberedKinds >> (kind & 0x3F)) & 1; }
bool IsNamedPortKind(uint8_t kind) { return kind == 6 || kind == kDeviceKindMidiPort || kind == 22; }

void CopyName(ConstStr255Param from, Str255 to) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The replacement remembered for a port name, when its kind's driver has that port.
bool FindRememberedChoice(ConstStr255Param name, uint8_t* kind, uint8_t* port) {
  if (gPrefsResFile < 0 || name[0] == 0) return false;
  int16_t saved = CurResFile();
  UseResFile(gPrefsResFile);
  Handle h = Get1NamedResource(kPortChoiceType, name);
  UseResFile(saved);
  if (!h || GetHandleSize(h) < 2) return false;
  *kind = uint8_t((*h)[0]);
  *port = uint8_t((*h)[1]);
  ReleaseResource(h);
  return true;
}

// A present port of the very name the missing one had (its brackets aside): the device
// plugged in again under another unique ID, so at another place in the table.
bool FindPortOfSameName(ConstStr255Param missing, uint8_t* kind, uint8_t* port) {
  Str255 name;
  CopyName(missing, name);
  if (name[0] >= 2 && name[1] == '[' && name[name[0]] == ']') {
    std::memmove(name + 1, name + 2, size_t(name[0] - 2));
    name[0] = uint8_t(name[0] - 2);
  }
  uint16_t id = 0;
  if (name[0] == 0 || !FindPortByName(name, &id, name[0])) return false;
  const int32_t index = FindPortIndex(id);
  if (!IsPortPresent(index)) return false;
  *kind = kDeviceKindMidiPort;
  *port = uint8_t(index);
  return true;
}

void ProposeReplacement(OutputRemapEntry& e) {
  e.newKind = kNoOutputKind;
  e.newPort = 0;
  if (IsNamedPortKind(e.kind)) {
    if (!FindPortOfSameName(e.name, &e.newKind, &e.newPort)) FindSimilarPort(e.name, &e.newKind, &e.newPort);
    return;
  }
  if (!IsRememberedKind(e.kind)) return;
  if (e.kind == kPluginInstrumentKind) {
    // The plug-in layer numbers its devices afresh: the device that had this number has
    // another now (the pair stays when none had it).
    e.newKind = e.kind;
    const void* device = FindDeviceBySecondId(e.port);
    uint8_t id = device ? GetDeviceId(device) : 0;
    e.newPort = id ? id : e.port;
    return;
  }
  uint8_t kind = gDefaultInstrumentDevice[0], port = gDefaultInstrumentDevice[1];
  FindRememberedChoice(e.name, &kind, &port);
  Str255 ignored;
  e.newKind = kind;
  e.newPort = IsOutputMissing(kind, port, ignored) ? 0 : port;
}

// Byte-occurrence distance between two names; the missing one from its second character on.
int32_t NameDistance(ConstStr255Param missing, ConstStr255Param known) {
  int32_t counts[256] = {};
  for (int32_t i = 2; i <= missing[0]; ++i) ++counts[missing[i]];
  for (int32_t i = 1; i <= known[0]; ++i) --counts[known[i]];
  int32_t d = 0;
  for (int32_t c : counts) d += c < 0 ? -c : c;
  return d;
}

int32_t CheckTrack(void* found) {
  if (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument) return 0;
  Str255 name;
  if (IsOutputMissing(gCurrentTrack[kTrackType], gCurrentTrack[kTrackMidiOutput], name)) *static_cast<bool*>(found) = true;
  return 0;
}

int32_t CollectTrack(void*) {
  // Like the test for missing outputs: a track that plays an instrument is left to it.
  if (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument) return 0;
  Str255 name;
  if (IsOutputMissing(gCurrentTrack[kTrackType], gCurrentTrack[kTrackMidiOutput], name))
    AddPortRemap(gCurrentTrack[kTrackType], gCurrentTrack[kTrackMidiOutput], name);
  return 0;
}

int32_t RemapTrack(void*) {
  if (RemapOutput(&gCurrentTrack[kTrackType], &gCurrentTrack[kTrackMidiOutput])) RefreshCurrentTrackDriver();
  return 0;
}

// Calls each enabled part of every instrument with the instrument's record and the part;
// stops when visit answers true.
template <typename Visit>
bool ForEachInstrumentPart(Visit visit) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* inst = GetInstrumentRecord(i);
    if (!inst) continue;
    for (int32_t p = 0; p < kInstrumentParts; ++p) {
      bool enabled = (inst[kInstPartMask] >> p) & 1;
      if (!enabled && !(p == 0 && inst[kInstPartMask] == 0)) continue;
      if (visit(inst, p)) return true;
    }
  }
  return false;
}

// Calls visit with the output pair of every record of the instrument assignments in use (a
// record without patch names is free) and its record; stops when visit answers true.
template <typename Visit>
bool ForEachAssignmentOutput(Visit visit) {
  if (!gInstrumentAssignments || !IsValidHandle(gInstrumentAssignments)) return false;
  const int32_t count = int32_t(GetHandleSize(gInstrumentAssignments) / kAssignmentSize);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = reinterpret_cast<uint8_t*>(*gInstrumentAssignments) + i * kAssignmentSize;
    if (ReadU32BE(r + kAssignmentPatchNames) == 0) continue;
    if (visit(&r[kAssignmentKind], &r[kAssignmentPort], r)) return true;
  }
  return false;
}

bool IsAssignmentPortKind(uint8_t kind) { return kind == 6 || kind == kDeviceKindMidiPort; }

// An assignment moved to another MIDI port takes that port's id, so that it keeps matching
// the port when assignments are matched by port id.
void RemapAssignment(uint8_t* kind, uint8_t* port, uint8_t* record) {
  if (!RemapOutput(kind, port) || *kind != kDeviceKindMidiPort) return;
  uint16_t id = 0, state = 0;
  GetPortEntry(*port, &id, &state);
  WriteU32BE(record + kAssignmentOutputId, id);
}

// An instrument part moved to another output sends through that output's procedure and, on a
// MIDI port, keeps the port's id (so that the table built again finds it there), as a part
// whose output is chosen in the instrument window does. True when the part moved.
bool RemapInstrumentPart(uint8_t* record, int32_t part) {
  const uint8_t oldKind = record[kInstDeviceKinds + part];
  if (!RemapOutput(&record[kInstDeviceKinds + part], &record[kInstPorts + part])) return false;
  const uint8_t kind = record[kInstDeviceKinds + part];
  if (kind == kDeviceKindMidiPort || oldKind == kDeviceKindMidiPort) {
    uint16_t id = 0, state = 0;
    if (kind == kDeviceKindMidiPort) GetPortEntry(record[kInstPorts + part], &id, &state);
    WriteU16BE(record + kInstPortValues + 2 * part, id);
  }
  if (kind != kNoOutputKind) record[kInstPartMask] = uint8_t(record[kInstPartMask] | (1u << part));
  ResolveInstrumentParts(record, record[kInstPartMask]);
  return true;
}

int32_t RemapAll(void*) {
  ForEachTrack(RemapTrack, nullptr);
  bool instrumentsMoved = false;
  ForEachInstrumentPart([&](uint8_t* record, int32_t part) {
    instrumentsMoved |= RemapInstrumentPart(record, part);
    return false;
  });
  // The lookups by output follow the instruments to their new outputs.
  if (instrumentsMoved) RebuildInstrumentState();
  ForEachAssignmentOutput([](uint8_t* kind, uint8_t* port, uint8_t* record) {
    RemapAssignment(kind, port, record);
    return false;
  });
  RemapOutput(&gDefaultInstrumentDevice[0], &gDefaultInstrumentDevice[1]);
  RemapJukeboxOutput();
  return 0;
}

void RememberChoices() {
  if (gPrefsResFile < 0) return;
  int16_t saved = CurResFile();
  UseResFile(gPrefsResFile);
  for (int32_t i = 0; i < gRemapCount; ++i) {
    const OutputRemapEntry& e = gRemapTable[i];
    if (!IsRememberedKind(e.kind) || e.name[0] == 0) continue;
    if (Handle old = Get1NamedResource(kPortChoiceType, e.name)) {
      RemoveResource(old);
      DisposeHandle(old);
    }
    Handle h = NewHandle(2);
    if (!h) break;
    (*h)[0] = char(e.newKind);
    (*h)[1] = char(e.newPort);
    AddResource(h, kPortChoiceType, UniqueID(kPortChoiceType), e.name);
    if (ResError() != noErr) break;
  }
  UpdateResFile(gPrefsResFile);
  UseResFile(saved);
}

}  // namespace

void ClearRemapTable() { gRemapCount = 0; }

bool IsPortInRemapTable(uint8_t kind, uint8_t port) {
  for (int32_t i = 0; i < gRemapCount; ++i)
    if (gRemapTable[i].kind == kind && gRemapTable[i].port == port) return true;
  return false;
}

bool RemapOutput(uint8_t* kind, uint8_t* port) {
  for (int32_t i = 0; i < gRemapCount; ++i) {
    const OutputRemapEntry& e = gRemapTable[i];
    if (e.kind != *kind || e.port != *port) continue;
    if (e.newKind == *kind && e.newPort == *port) return false;
    *kind = e.newKind;
    *port = e.newPort;
    SetSongModified();
    return true;
  }
  return false;
}

void AddPortRemap(uint8_t kind, uint8_t port, ConstStr255Param name) {
  if (gRemapCount >= kMaxRemapEntries || IsPortInRemapTable(kind, port)) return;
  OutputRemapEntry& e = gRemapTable[gRemapCount];
  e.kind = kind;
  e.port = port;
  if (name && name[0]) CopyName(name, e.name);
  else CopyName(BuildOutputKindName(kind, port), e.name);
  ProposeReplacement(e);
  ++gRemapCount;
}

bool FindSimilarPort(ConstStr255Param name, uint8_t* kind, uint8_t* port) {
  int32_t best = -1, bestDistance = name[0] - 1;
  for (int32_t i = 0; i < gPortCount; ++i) {
    if (!IsPortPresent(i)) continue;
    Str255 known;
    GetPortEntryName(i, known);
    int32_t d = NameDistance(name, known);
    if (d == 0) {
      best = i;
      break;
    }
    if (d < bestDistance) best = i, bestDistance = d;
  }
  if (best < 0) return false;
  *kind = kDeviceKindMidiPort;
  *port = uint8_t(best);
  return true;
}

bool IsOutputMissing(uint8_t kind, uint8_t port, Str255 name) {
  name[0] = 0;
  if (kind == kDeviceKindMidiPort) {
    // A port the table does not list is not set up rather than missing: there is nothing
    // to remap it from.
    if (port < gPortCount) GetPortEntryName(port, name);
    if (name[0] == 0) CopyName(BuildOutputKindName(kind, port), name);
    return port < gPortCount && !IsPortPresent(port);
  }
  CopyName(BuildOutputKindName(kind, port), name);
  return IsUnservedOutputKind(kind) || (name[0] > 0 && name[1] == '[');
}

bool AnyOutputMissing() {
  bool found = false;
  if (gCurrentSong) ForEachTrack(CheckTrack, &found);
  if (found) return true;
  return ForEachInstrumentPart([](const uint8_t* record, int32_t part) {
    Str255 name;
    return IsOutputMissing(record[kInstDeviceKinds + part], record[kInstPorts + part], name);
  });
}

int32_t CollectMissingOutputs() {
  ClearRemapTable();
  if (gCurrentSong) ForEachTrack(CollectTrack, nullptr);
  ForEachInstrumentPart([](const uint8_t* record, int32_t part) {
    const uint8_t kind = record[kInstDeviceKinds + part], port = record[kInstPorts + part];
    Str255 name;
    if (IsOutputMissing(kind, port, name)) AddPortRemap(kind, port, name);
    return false;
  });
  ForEachAssignmentOutput([](uint8_t* kind, uint8_t* port, uint8_t*) {
    Str255 name;
    if (IsAssignmentPortKind(*kind) && IsOutputMissing(*kind, *port, name)) AddPortRemap(*kind, *port, name);
    return false;
  });
  return gRemapCount;
}

void ApplyOutputRemapping(bool remember) {
  if (gCurrentSong) RunUndoableEditClearingScope(RemapAll);
  else RemapAll(nullptr);
  if (remember) RememberChoices();
  InvalidateTrackWindow();
  InvalidateInstrumentWindow();
  InvalidateEditorWindow();
}

int32_t CountReplacementChoices() {
  int32_t n = 1;
  for (int32_t i = 0; i < gPortCount; ++i) n += IsPortPresent(i) ? 1 : 0;
  return n;
}

void GetReplacementChoice(int32_t n, uint8_t* kind, uint8_t* port) {
  *kind = kNoOutputKind;
  *port = 0;
  for (int32_t i = 0; i < gPortCount && n > 0; ++i) {
    if (!IsPortPresent(i) || --n > 0) continue;
    *kind = kDeviceKindMidiPort;
    *port = uint8_t(i);
  }
}

void GetReplacementName(uint8_t kind, uint8_t port, Str255 name) {
  name[0] = 0;
  if (kind == kDeviceKindMidiPort) GetPortEntryName(port, name);
  if (name[0] == 0) CopyName(BuildOutputKindName(kind, port), name);
}
