#include "sequencer/midi/midi_port_build.h"

#include <algorithm>
#include <cstring>

#include "platform/coremidi/midi_services.h"
#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/quickdraw_random.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_layout.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/window_redraw.h"

namespace {

constexpr int32_t kListBytes = 8192;        // room for the 128 entries of a new list
constexpr int32_t kMaxConnections = 32;     // external devices one destination names

uint8_t* EntryAt(Handle table, int32_t i) { return reinterpret_cast<uint8_t*>(*table) + i * kPortEntrySize; }

int32_t EntriesIn(Handle table) { return table ? int32_t(GetHandleSize(table) / kPortEntrySize) : 0; }

bool IdInUse(Handle table, int32_t count, uint16_t id, int32_t except) {
  for (int32_t i = 0; i < count; ++i)
    if (i != except && ReadU16BE(EntryAt(table, i) + kPortId) == id) return true;
  return false;
}

// The device's id when it fits a positive 16-bit number, else its low 16 bits; redrawn while
// it is 0 or another entry has it.
uint16_t NewPortId(Handle table, int32_t count, uint32_t uniqueId, int32_t self) {
  uint16_t id = uint16_t(uniqueId & 0xFFFF);
  if (int32_t(uniqueId) > 0 && int32_t(uniqueId) <= 0x7FFF) id = uint16_t(uniqueId);
  while (id == 0 || IdInUse(table, count, id, self)) id = uint16_t(Random());
  return id;
}

// The unique IDs of the external devices a destination is connected to; none when it names
// none (the destination then stands for itself).
int32_t ConnectedIds(MIDIEndpointRef dest, uint32_t* ids) {
  CFDataRef data = nullptr;
  if (MIDIObjectGetDataProperty(dest, kMIDIPropertyConnectionUniqueID, &data) != noErr || !data) return 0;
  int32_t n = 0;
  const UInt8* bytes = CFDataGetBytePtr(data);
  for (CFIndex at = 0; bytes && at + 4 <= CFDataGetLength(data) && n < kMaxConnections; at += 4)
    if (uint32_t id = ReadU32BE(bytes + at)) ids[n++] = id;
  CFRelease(data);
  return n;
}

// The channels an object receives: its receive-channels property, none when it has none (its
// destination is then added by the second pass, for all channels).
uint16_t ReceiveMask(MIDIObjectRef object) {
  SInt32 mask = 0;
  if (MIDIObjectGetIntegerProperty(object, kMIDIPropertyReceiveChannels, &mask) != noErr) return 0;
  return uint16_t(mask);
}

bool ListHasUniqueId(Handle list, int32_t count, uint32_t uid) {
  for (int32_t i = 0; i < count; ++i)
    if (ReadU32BE(EntryAt(list, i) + kPortUniqueId) == uid) return true;
  return false;
}

void FillEntry(Handle list, int32_t at, MIDIEndpointRef dest, int32_t index, MIDIObjectRef named,
               uint32_t deviceId, uint16_t mask) {
  uint8_t* e = EntryAt(list, at);
  std::memset(e, 0, kPortEntrySize);
  GetEndpointDisplayName(named, e + kPortName, kPortNameSize);
  uint32_t destId = GetEndpointUniqueID(dest);
  if (deviceId != destId) WriteU32BE(e + kPortDeviceId, deviceId);
  WriteU32BE(e + kPortUniqueId, destId);
  WriteU16BE(e + kPortId, NewPortId(list, at, deviceId ? deviceId : destId, at));
  WriteU16BE(e + kPortState, kPortStateFound);
  WriteU16BE(e + kPortChannelMask, mask);
  WriteU32BE(e + kPortEndpoint, dest);
  e[kPortDestIndex] = uint8_t(index);
  e[kPortKind] = kPortKindDestination;
}

// First pass: one entry per external device a destination is connected to, or for the
// destination itself; the second adds the destinations whose devices gave no channels.
int32_t AddDeviceEntries(Handle list) {
  int32_t count = 0;
  const ItemCount destinations = MIDIGetNumberOfDestinations();
  for (ItemCount d = 0; d < destinations && count < kMaxPorts; ++d) {
    MIDIEndpointRef dest = MIDIGetDestination(d);
    uint32_t ids[kMaxConnections];
    int32_t n = ConnectedIds(dest, ids);
    if (n == 0) ids[n++] = GetEndpointUniqueID(dest);
    for (int32_t k = 0; k < n && count < kMaxPorts; ++k) {
      MIDIObjectRef object = 0;
      MIDIObjectType type;
      if (MIDIObjectFindByUniqueID(MIDIUniqueID(ids[k]), &object, &type) != noErr || !object) continue;
      uint16_t mask = ReceiveMask(object);
      if (mask) FillEntry(list, count++, dest, int32_t(d), object, ids[k], mask);
    }
  }
  for (ItemCount d = 0; d < destinations && count < kMaxPorts; ++d) {
    MIDIEndpointRef dest = MIDIGetDestination(d);
    if (!ListHasUniqueId(list, count, GetEndpointUniqueID(dest)))
      FillEntry(list, count++, dest, int32_t(d), dest, GetEndpointUniqueID(dest), 0xFFFF);
  }
  return count;
}

// The key an entry is matched by between two builds: its device, else its destination.
uint32_t MatchKey(const uint8_t* e) {
  uint32_t device = ReadU32BE(e + kPortDeviceId);
  return device ? device : ReadU32BE(e + kPortUniqueId);
}

bool HasEndpoint(const uint8_t* e) { return ReadU32BE(e + kPortEndpoint) != 0; }

int32_t FindOldEntry(int32_t count, uint32_t key) {
  for (int32_t i = 0; i < count; ++i)
    if (ReadU32BE(EntryAt(gPortTable, i) + kPortUniqueId) && MatchKey(EntryAt(gPortTable, i)) == key) return i;
  return -1;
}

void MarkAllAbsent(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(gPortTable, i);
    if (HasEndpoint(e)) e[kPortFlags] |= kPortFlagAbsent;
    WriteU16BE(e + kPortState, kPortStateAbsent);
    WriteU32BE(e + kPortEndpoint, 0);
  }
}

void BracketAbsentNames(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(gPortTable, i);
    if (!HasEndpoint(e) && ReadU32BE(e + kPortUniqueId)) BracketName(e + kPortName, kPortNameSize);
  }
}

// A free slot for a new device: one never used first, so that an absent device keeps its
// entry (and its id) while there is room; then an absent one. -1 when the table is full.
int32_t FreeSlot(int32_t* count) {
  if (*count < kMaxPorts) return (*count)++;
  for (int32_t i = 0; i < *count; ++i)
    if (!HasEndpoint(EntryAt(gPortTable, i))) return i;
  return -1;
}

// Present ports first: an absent entry swaps places with a later present entry of its device.
void MovePresentFirst(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(gPortTable, i);
    if (HasEndpoint(e) || e[kPortName] == 0 || e[kPortName + 1] != '[') continue;
    for (int32_t j = i + 1; j < count; ++j) {
      uint8_t* later = EntryAt(gPortTable, j);
      if (!HasEndpoint(later) || MatchKey(later) != MatchKey(e)) continue;
      uint8_t swap[kPortEntrySize];
      std::memcpy(swap, e, kPortEntrySize);
      std::memcpy(e, later, kPortEntrySize);
      std::memcpy(later, swap, kPortEntrySize);
      break;
    }
  }
}

void MergeNewList(Handle list, int32_t newCount, int32_t* count) {
  MarkAllAbsent(*count);
  for (int32_t n = 0; n < newCount; ++n) {
    const uint8_t* fresh = EntryAt(list, n);
    int32_t slot = FindOldEntry(*count, MatchKey(fresh));
    uint16_t id = slot >= 0 ? ReadU16BE(EntryAt(gPortTable, slot) + kPortId) : 0;
    uint8_t used = slot >= 0 ? EntryAt(gPortTable, slot)[kPortFlags] & kPortFlagUsed : 0;
    if (slot < 0 && (slot = FreeSlot(count)) < 0) break;
    uint8_t* e = EntryAt(gPortTable, slot);
    std::memcpy(e, fresh, kPortEntrySize);
    e[kPortFlags] = used;
    if (id == 0) id = IdInUse(gPortTable, *count, ReadU16BE(e + kPortId), slot) ? 0 : ReadU16BE(e + kPortId);
    if (id == 0) id = NewPortId(gPortTable, *count, MatchKey(e), slot);
    WriteU16BE(e + kPortId, id);
  }
  BracketAbsentNames(*count);
  MovePresentFirst(*count);
}

// No destination at all: every entry is absent; entries whose device is still known take its
// name again, the others are bracketed.
void MarkTableWithoutDestinations(int32_t count) {
  MarkAllAbsent(count);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = EntryAt(gPortTable, i);
    MIDIObjectRef object = 0;
    MIDIObjectType type;
    uint32_t device = ReadU32BE(e + kPortDeviceId);
    if (device && MIDIObjectFindByUniqueID(MIDIUniqueID(device), &object, &type) == noErr && object)
      GetEndpointDisplayName(object, e + kPortName, kPortNameSize);
    else if (ReadU32BE(e + kPortUniqueId))
      BracketName(e + kPortName, kPortNameSize);
  }
}

bool EnsureTableRoom() {
  if (!gPortTable) {
    gPortTable = NewHandleClear(kMaxPorts * kPortEntrySize);
    gPortCount = 0;
    return gPortTable != nullptr;
  }
  if (GetHandleSize(gPortTable) >= kMaxPorts * kPortEntrySize) return true;
  SetHandleSize(gPortTable, kMaxPorts * kPortEntrySize);
  return MemError() == noErr;
}

}  // namespace

void BracketName(uint8_t* name, int32_t size) {
  if (size < 3 || (name[0] > 0 && name[1] == '[')) return;
  int32_t n = std::min<int32_t>({name[0], size - 3, 30});  // room for both brackets and the length
  std::memmove(name + 2, name + 1, size_t(n));
  name[1] = '[';
  name[n + 2] = ']';
  name[0] = uint8_t(n + 2);
}

int32_t CountPresentPorts() {
  if (!gPortTable) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < std::min<int32_t>(gPortCount, EntriesIn(gPortTable)); ++i)
    if (HasEndpoint(EntryAt(gPortTable, i))) ++n;
  return n;
}

OSErr FindFirstPresentPort(uint8_t* kind, uint8_t* port) {
  const int32_t count = gPortTable ? std::min<int32_t>(gPortCount, EntriesIn(gPortTable)) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!HasEndpoint(EntryAt(gPortTable, i))) continue;
    *kind = kDeviceKindMidiPort;
    *port = uint8_t(i);
    return noErr;
  }
  return fnfErr;
}

int32_t FindPresentPortByUniqueId(uint32_t uniqueId) {
  if (!gPortTable || uniqueId == 0) return -1;
  const int32_t count = std::min<int32_t>(gPortCount, EntriesIn(gPortTable));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = EntryAt(gPortTable, i);
    if (ReadU32BE(e + kPortUniqueId) == uniqueId && HasEndpoint(e)) return i;
  }
  return -1;
}

void BuildPortTable(bool refresh) {
  const SInt32 seed = GetQDGlobalsRandomSeed();
  Handle list = NewHandleClear(kListBytes);
  if (list && EnsureTableRoom()) {
    const int32_t newCount = AddDeviceEntries(list);
    int32_t count = std::min<int32_t>(gPortCount, kMaxPorts);
    if (count == 0) {
      std::memcpy(*gPortTable, *list, size_t(newCount * kPortEntrySize));
      count = newCount;
    } else if (newCount == 0) {
      MarkTableWithoutDestinations(count);
    } else {
      MergeNewList(list, newCount, &count);
    }
    gPortCount = uint8_t(count);
  }
  if (list) DisposeHandle(list);
  SetQDGlobalsRandomSeed(seed);
  gMidiDriver.presentPorts = CountPresentPorts();
  RefreshAssignmentDriverKinds();
  if (refresh) {
    InvalidateInstrumentWindow();
    InvalidateTrackWindow();
  }
}

void ScanMidiPorts(int32_t flag) { BuildPortTable(flag != 0); }

bool AdoptPortTable(Handle table, int32_t count) {
  if (!table) return false;
  if (!gPortTable) gPortTable = NewHandleClear(kMaxPorts * kPortEntrySize);
  if (!gPortTable) return false;
  if (GetHandleSize(gPortTable) < kMaxPorts * kPortEntrySize) SetHandleSize(gPortTable, kMaxPorts * kPortEntrySize);
  if (MemError() != noErr) return false;
  count = std::clamp<int32_t>(count, 0, std::min<int32_t>(kMaxPorts, int32_t(GetHandleSize(table) / kPortEntrySize)));
  std::memset(*gPortTable, 0, size_t(kMaxPorts * kPortEntrySize));
  int32_t used = 0;
  while (used < count && ReadU32BE(EntryAt(table, used) + kPortUniqueId) != 0) ++used;
  std::memcpy(*gPortTable, *table, size_t(used * kPortEntrySize));
  for (int32_t i = 0; i < used; ++i) WriteU32BE(EntryAt(gPortTable, i) + kPortEndpoint, 0);
  gPortCount = uint8_t(used);
  return true;
}
