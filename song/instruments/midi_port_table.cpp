/*
 * Reads the entries of the gPortTable handle by index or port id. From them it gives port ids,
 * names, presence and the lowest channel in each port's mask, and it saves the table as a
 * resource. Every lookup is bounded by EntriesInTable, so an index past the usable entries reads
 * as empty or zero.
 */
#include "song/instruments/midi_port_table.h"

#include <algorithm>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/bmid_resources.h"

Handle gPortTable;
uint8_t gPortCount = 0;

namespace {
// Takes the smaller of gPortCount and the number of whole entries the handle holds, so a count
// larger than the block is never trusted; a null or invalid handle gives 0.
int32_t EntriesInTable() {
  if (!gPortTable || !IsValidHandle(gPortTable)) return 0;
  return std::min<int32_t>(gPortCount, int32_t(GetHandleSize(gPortTable) / kPortEntrySize));
}
}  // namespace

// A miss also returns 0, the same as the first entry's index, so only *found tells the two apart.
int32_t FindPortIndexById(uint16_t id, bool* found) {
  *found = false;
  for (int32_t i = 0; i < EntriesInTable(); ++i) {
    if (ReadU16BE(*gPortTable + i * kPortEntrySize) != id) continue;
    *found = true;
    return i;
  }
  return 0;
}

int32_t FindPortIndex(uint16_t id) {
  bool found = false;
  return FindPortIndexById(id, &found);
}

bool FindPortByName(ConstStr255Param name, uint16_t* id, int32_t length) {
  *id = 0;
  // The prefix length is clamped to both the name's length and 31. A length of 0 matches the first
  // entry.
  length = std::clamp<int32_t>(length, 0, std::min<int32_t>(name[0], kPortEntryNameSize - 1));
  for (int32_t i = 0; i < EntriesInTable(); ++i) {
    Str255 entry;
    GetPortEntryName(i, entry);
    if (entry[0] < length || !std::equal(name + 1, name + 1 + length, entry + 1)) continue;
    uint16_t second = 0;
    GetPortEntry(i, id, &second);
    return true;
  }
  return false;
}

// A port is absent when its id is 0, its state is 0xFFFF, or its name begins with '['. An empty
// name counts as present.
bool IsPortPresent(int32_t port) {
  uint16_t id = 0, state = 0;
  GetPortEntry(port, &id, &state);
  if (id == 0 || state == kPortStateAbsentValue) return false;
  Str255 name;
  GetPortEntryName(port, name);
  return name[0] == 0 || name[1] != '[';
}

uint8_t GetPortMaskChannel(int32_t port) {
  if (port < 0 || port >= EntriesInTable()) return kDefaultPortChannel;
  uint16_t mask = ReadU16BE(*gPortTable + port * kPortEntrySize + kPortEntryChannelMask);
  // The count of trailing zeros gives the lowest set bit: mask 0x0006 gives channel 1.
  return mask ? uint8_t(__builtin_ctz(mask)) : kDefaultPortChannel;
}

void GetPortEntry(int32_t port, uint16_t* first, uint16_t* second) {
  *first = *second = 0;
  if (port < 0 || port >= EntriesInTable()) return;
  const char* p = *gPortTable + port * kPortEntrySize;
  *first = ReadU16BE(p);
  *second = ReadU16BE(p + 2);
}

void GetPortEntryName(int32_t port, Str255 name) {
  name[0] = 0;
  if (port < 0 || port >= EntriesInTable()) return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*gPortTable) + port * kPortEntrySize + kPortEntryName;
  // The length byte is clamped to 31, so the copy never reads past the entry's 32-byte name field.
  uint8_t n = std::min<uint8_t>(p[0], kPortEntryNameSize - 1);
  std::copy(p, p + n + 1, name);
  name[0] = n;
}

// n is 1-based, so it is shifted down by one to reach the 0-based entry.
void GetPortName(int32_t n, Str255 name) {
  GetPortEntryName(n - 1, name);
  if (name[0] == 0) CopyCStringToPascal("[MIDI Output]", name);
}

OSErr SavePortTable() {
  if (!gPortTable) return noErr;
  static const unsigned char kName[] = "\003OMS";
  return WriteBMIDResource(&gPortTable, kPortTableResId, kName, true);
}
