/*
 * Keeps the instrument assignment table: one handle of fixed-size records, each with an output, a
 * channel mask, a list id, a name, a bank label and three handles, for patch names, bank messages
 * and controller names. A record is in use while its patch-names handle is set.
 * AddInstrumentAssignment reuses a record with none of the three handles, or grows the table by
 * one; DisposeInstrumentAssignment frees the handles and zeroes the record. Lookups run over the
 * records in table order, matching by channel bit, list id, name and AssignmentMatchesOutput. The
 * bank-message helpers write and read the controller events that other code sends and compares.
 */
#include "sequencer/midi/assignment_table.h"

#include <cstring>
#include <vector>

#include "base/untitled_name.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/quickdraw_random.h"
#include "platform/text/pascal_strings.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_assignments.h"
#include "song/model/editor_hooks.h"

// When set, port-kind outputs match by their stored output id in place of port number.
bool gMatchAssignmentsByPortId = false;

namespace {

// The handles a record owns; disposal and duplication go over all three.
constexpr int32_t kHandleFields[3] = {kAssignmentPatchNames, kAssignmentBankMessages,
                                      kAssignmentControllerNames};

bool HasChannel(const uint8_t* r, int32_t channel) {
  // Bit n of the mask is channel n: mask 0x0005 holds channels 0 and 2, and a channel outside
  // 0..15 holds none.
  return channel >= 0 && channel < 16 && (ReadU16BE(r + kAsgChannelMask) >> channel) & 1;
}

bool SameName(const uint8_t* r, ConstStr255Param name) {
  // The name is cut as SetAssignmentName stores it, so a name longer than the field still matches
  // its stored form.
  int32_t n = name[0] > kAsgNameMax ? kAsgNameMax : name[0];
  return r[kAsgName] == n && std::memcmp(r + kAsgName + 1, name + 1, size_t(n)) == 0;  // n <= 31
}

bool IsListIdTaken(uint16_t id) {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && ReadU16BE(AssignmentRecord(i) + kAsgListId) == id) return true;
  return false;
}

// s cut to max characters into a field of size bytes, the rest of the field cleared.
void StoreCut(uint8_t* field, size_t size, int32_t max, ConstStr255Param s) {
  int32_t len = s[0] > max ? max : s[0];
  std::memset(field, 0, size);
  field[0] = uint8_t(len);
  std::memcpy(field + 1, s + 1, size_t(len));
}

Handle CopyOf(Handle h) {
  if (!h) return Handle();
  Handle copy = h;
  // HandToHand replaces copy with the new handle and leaves h in place; a failure gives a null
  // handle.
  return HandToHand(&copy) == noErr ? copy : Handle();
}

}  // namespace

bool IsAssignmentPortKind(uint8_t kind) {
  return kind == kAsgKindMidiPort || kind == kAsgKindPortTable || kind == kAsgKindPortOther;
}

int32_t CountAssignmentSlots() {
  Handle t = gInstrumentAssignments;
  // No table, or an invalid one, counts as no records.
  return t && IsValidHandle(t) ? int32_t(GetHandleSize(t) / kAssignmentSize) : 0;
}

uint8_t* AssignmentRecord(int32_t n) {
  if (n < 0 || n >= CountAssignmentSlots()) return nullptr;
  return reinterpret_cast<uint8_t*>(*gInstrumentAssignments) + size_t(n) * kAssignmentSize;
}

Handle AssignmentHandle(int32_t n, int32_t field) {
  uint8_t* r = AssignmentRecord(n);
  if (!r) return Handle();
  // The field holds a handle's 32-bit id; an id that names no valid handle reads as none.
  Handle h(ReadU32BE(r + field));
  return h && IsValidHandle(h) ? h : Handle();
}

void SetAssignmentHandle(int32_t n, int32_t field, Handle h) {
  if (uint8_t* r = AssignmentRecord(n)) WriteU32BE(r + field, h.id);
}

// Only the patch-names handle makes a record in use; a record holding just bank messages or
// controller names is not in use, yet AddInstrumentAssignment does not reuse it.
bool IsAssignmentInUse(int32_t n) { return bool(AssignmentHandle(n, kAssignmentPatchNames)); }

bool AssignmentMatchesOutput(int32_t n, const AssignmentOutput& output) {
  const uint8_t* r = AssignmentRecord(n);
  if (!r) return false;
  if (output.kind == kAsgKindPlugin) {
    uint8_t listKind = r[kAsgListKind];
    // Lists of a plug-in instance match only that instance's output id; other plug-in lists match
    // any output of the same plug-in by its nonzero unique ID.
    if (listKind == kListPluginInstance || listKind == kListPluginInstanceAlt)
      return r[kAsgKind] == kAsgKindPlugin && ReadU32BE(r + kAssignmentOutputId) == output.outputId;
    uint32_t unique = ReadU32BE(r + kAsgPluginUniqueId);
    return unique != 0 && unique == output.pluginUniqueId;
  }
  if (gMatchAssignmentsByPortId && IsAssignmentPortKind(output.kind) && r[kAsgKind] == output.kind)
    return ReadU32BE(r + kAssignmentOutputId) == output.outputId;
  // By default an output matches by port number and kind.
  return r[kAsgPort] == output.port && r[kAsgKind] == output.kind;
}

int32_t CountAssignmentsForOutput(const AssignmentOutput& output, int32_t channel) {
  int32_t n = 0;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && (channel < 0 || HasChannel(AssignmentRecord(i), channel)) && AssignmentMatchesOutput(i, output))
      ++n;
  return n;
}

int32_t CountNamedAssignments() {
  int32_t n = 0;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i)) ++n;
  return n;
}

void SetAssignmentOutput(int32_t n, const AssignmentOutput& output) {
  uint8_t* r = AssignmentRecord(n);
  if (!r) return;
  r[kAsgPort] = output.port;
  r[kAsgKind] = output.kind;
  // The unique ID is written only for plug-in outputs; the output id is written for every kind.
  if (output.kind == kAsgKindPlugin) WriteU32BE(r + kAsgPluginUniqueId, output.pluginUniqueId);
  WriteU32BE(r + kAssignmentOutputId, output.outputId);
}

int32_t FindInstrumentAssignment(const AssignmentOutput& output, int32_t channel, uint16_t listId) {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    const uint8_t* r = AssignmentRecord(i);
    if (IsAssignmentInUse(i) && ReadU16BE(r + kAsgListId) == listId && HasChannel(r, channel) &&
        AssignmentMatchesOutput(i, output))
      return i;
  }
  return -1;
}

int32_t FindNextAssignment(const AssignmentOutput& output, int32_t channel, int32_t start) {
  int32_t count = CountAssignmentSlots();
  // An out-of-range start is taken as 0, which puts slot 0 last; a start of count - 1 checks the
  // table from slot 0 in order. With no records the loop does not run and -1 is returned.
  if (start < 0 || start >= count) start = 0;
  for (int32_t k = 1; k <= count; ++k) {
    int32_t i = (start + k) % count;
    if (IsAssignmentInUse(i) && HasChannel(AssignmentRecord(i), channel) && AssignmentMatchesOutput(i, output))
      return i;
  }
  return -1;
}

int32_t FindAssignmentByName(const AssignmentOutput& output, ConstStr255Param name) {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && AssignmentMatchesOutput(i, output) && SameName(AssignmentRecord(i), name))
      return i;
  return -1;
}

void GetAssignmentName(int32_t n, StringPtr name) {
  name[0] = 0;
  if (const uint8_t* r = AssignmentRecord(n)) CopyPString(r + kAsgName, name, kAsgNameMax);
}

void GetAssignmentBankLabel(int32_t n, StringPtr label) {
  label[0] = 0;
  if (const uint8_t* r = AssignmentRecord(n)) CopyPString(r + kAsgBankLabel, label, kAsgBankLabelMax);
}

void SetAssignmentName(int32_t n, ConstStr255Param name) {
  uint8_t* r = AssignmentRecord(n);
  if (!r) return;
  StoreCut(r + kAsgName, 32, kAsgNameMax, name);
  uint8_t sum = 0;
  // The checksum is the byte sum of the stored characters modulo 256: "AB" gives 65 + 66 = 131.
  for (int32_t i = 1; i <= r[kAsgName]; ++i) sum = uint8_t(sum + name[i]);
  r[kAsgChecksum] = sum;
}

void SetAssignmentBankLabel(int32_t n, ConstStr255Param label) {
  if (uint8_t* r = AssignmentRecord(n)) StoreCut(r + kAsgBankLabel, 6, kAsgBankLabelMax, label);
}

uint16_t MakeListIdFromName(ConstStr255Param name) {
  uint16_t id = 0;
  if (name[0] > 0) {
    // The first character's low 7 bits fill the top 7 bits and the other characters are added:
    // "Pi" gives 80 x 512 = 0xA000, plus 105, 0xA069.
    id = uint16_t((name[1] * 512) & 0xFE00);
    for (int32_t i = 2; i <= name[0]; ++i) id = uint16_t(id + name[i]);
  }
  // An empty name, or one whose sum wraps to 0, takes a random id.
  if (id == 0) id = uint16_t(Random());
  // The ids in use, once: a table of lists whose names give one id stays quick.
  std::vector<bool> taken(0x10000, false);
  // Id 0 is marked taken so the search below passes over it.
  taken[0] = true;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i)) taken[ReadU16BE(AssignmentRecord(i) + kAsgListId)] = true;
  // Taken ids are passed by counting up, wrapping past 0xFFFF; the guard bounds the search to one
  // pass over all ids.
  for (int32_t guard = 0; taken[id] && guard < 0x10000; ++guard) ++id;
  return id;
}

int32_t AddInstrumentAssignment(const AssignmentOutput& output, uint16_t channelMask,
                                ConstStr255Param name, uint16_t listId) {
  int32_t n = 0;
  // A record is reused only when none of its three handles is set.
  while (n < CountAssignmentSlots() && (IsAssignmentInUse(n) || AssignmentHandle(n, kAssignmentBankMessages) ||
                                        AssignmentHandle(n, kAssignmentControllerNames)))
    ++n;
  if (n == CountAssignmentSlots()) {
    // The table grows one record at a time up to kMaxAssignments; a failed allocation returns -1
    // with the table unchanged.
    if (n >= kMaxAssignments) return -1;
    if (!gInstrumentAssignments) {
      gInstrumentAssignments = NewHandleClear(kAssignmentSize);
      if (!gInstrumentAssignments) return -1;
    } else {
      SetHandleSize(gInstrumentAssignments, Size(n + 1) * kAssignmentSize);
      if (MemError() != noErr) return -1;
    }
  }
  uint8_t* r = AssignmentRecord(n);
  std::memset(r, 0, kAssignmentSize);
  WriteU16BE(r + kAsgChannelMask, channelMask);
  // 0xFFFF marks the bank number as not set.
  WriteU16BE(r + kAsgBankNumber, 0xFFFF);
  r[kAsgCreated] = 1;
  SetAssignmentOutput(n, output);
  SetAssignmentName(n, name[0] ? name : GetUntitledName());
  // A given list id is kept when free; otherwise one is made from the name, skipping ids in use.
  uint16_t id = listId && !IsListIdTaken(listId) ? listId : MakeListIdFromName(name);
  WriteU16BE(AssignmentRecord(n) + kAsgListId, id);
  return n;
}

int32_t AddAssignmentForNames(Handle list, int32_t bank, ConstStr255Param name, uint8_t listKind,
                              const AssignmentOutput& output) {
  if (!list) return -1;
  // Bank messages are made before the record, so a failed add can dispose them and leave nothing
  // behind.
  Handle messages = bank >= 0 ? NewBankMessages(bank, 0) : Handle();
  if (bank >= 0 && !messages) return -1;
  int32_t n = AddInstrumentAssignment(output, 0xFFFF, name);
  if (n < 0) {
    if (messages) DisposeHandle(messages);
    return -1;
  }
  // From here the record holds list and messages, and DisposeInstrumentAssignment frees them.
  SetAssignmentHandle(n, kAssignmentPatchNames, list);
  SetAssignmentHandle(n, kAssignmentBankMessages, messages);
  Str255 label;
  if (bank >= 0) NumToString(bank, label);
  else std::memcpy(label, name, size_t(name[0]) + 1);
  SetAssignmentBankLabel(n, label);
  AssignmentRecord(n)[kAsgListKind] = listKind;
  return n;
}

void DisposeInstrumentAssignment(int32_t n) {
  uint8_t* r = AssignmentRecord(n);
  if (!r) return;
  for (int32_t field : kHandleFields) {
    Handle h = AssignmentHandle(n, field);
    // Controller names are forgotten before their handle is disposed.
    if (field == kAssignmentControllerNames) ForgetControllerNames(h);
    if (h) DisposeHandle(h);
  }
  // Zeroing clears all three handle fields, so the record can be reused.
  std::memset(AssignmentRecord(n), 0, kAssignmentSize);
}

OSErr DuplicateAssignmentTable(Handle table, Handle* copy) {
  *copy = Handle();
  // A missing or empty table is no error and gives a null copy.
  if (!table || !IsValidHandle(table) || GetHandleSize(table) == 0) return noErr;
  Handle t = CopyOf(table);
  if (!t) return memFullErr;
  int32_t count = int32_t(GetHandleSize(t) / kAssignmentSize);
  OSErr err = noErr;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = reinterpret_cast<uint8_t*>(*t) + size_t(i) * kAssignmentSize;
    for (int32_t field : kHandleFields) {
      Handle h(ReadU32BE(r + field));
      // After the first failed copy, err stops further copies and later fields are written as 0,
      // so disposing the partial copy frees only handles it made and none of the source table's.
      Handle c = err == noErr && h && IsValidHandle(h) ? CopyOf(h) : Handle();
      if (h && IsValidHandle(h) && !c) err = memFullErr;
      WriteU32BE(reinterpret_cast<uint8_t*>(*t) + size_t(i) * kAssignmentSize + field, c.id);
    }
  }
  if (err != noErr) {
    DisposeAssignmentTableBlock(&t);
    return err;
  }
  *copy = t;
  return noErr;
}

Handle NewBankMessages(int32_t bank, int32_t method) {
  uint8_t events[2 * kShortEventSize + kEndRecordSize] = {};
  int32_t n = 0;
  auto add = [&](uint8_t status, uint8_t d1, uint8_t d2) {
    // Each event gets time 1, since a zero time ends the messages.
    FillShortEvent(events + n, 1, status, d1, d2);
    n += kShortEventSize;
  };
  // Bank 130 gives high 1 and low 2.
  uint8_t high = uint8_t((bank >> 7) & 127), low = uint8_t(bank & 127);
  // Method 1 sends only CC 0 with the low bits, method 2 only CC 32, method 3 a program change of
  // bank + 100 capped at 127; any other sends CC 0 high, then CC 32 low.
  switch (method) {
    case 1: add(kKindController, 0, low); break;
    case 2: add(kKindController, 32, high ? high : low); break;
    case 3: add(kKindProgram, uint8_t(bank + 100 > 127 ? 127 : bank + 100), 0); break;
    default:
      add(kKindController, 0, high);
      add(kKindController, 32, low);
  }
  Handle h;
  // The zeroed end record after the events ends any walk over the block.
  if (PtrToHand(events, &h, n + kEndRecordSize) != noErr) return Handle();
  return h;
}

int32_t ReadBankNumber(Handle messages) {
  if (!messages || !IsValidHandle(messages)) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*messages);
  uint32_t size = uint32_t(GetHandleSize(messages));
  int32_t msb = -1, lsb = -1;
  // Walks fixed-size events up to the first zero time or the end of the block.
  for (uint32_t at = 0; at + kShortEventSize <= size && SeqEventTime(p + at) != 0; at += kShortEventSize) {
    // Any event other than CC 0 or CC 32 gives -1, so messages from methods 1, 2 and 3 of
    // NewBankMessages read as no bank number.
    if (SeqEventKind(p + at) != kKindController) return -1;
    uint8_t controller = p[at + kEventData1];
    if (controller == 0) msb = p[at + kEventData2] & 127;
    else if (controller == 32) lsb = p[at + kEventData2] & 127;
    else return -1;
  }
  // Both controllers are needed: CC 0 = 1 and CC 32 = 2 give 1 x 128 + 2 = 130.
  if (msb < 0 || lsb < 0) return -1;
  return msb * 128 + lsb;
}
