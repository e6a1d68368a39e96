// The writer of instrument definition files (the reader is instrument_definitions.cpp).
#include <cstdio>
#include <vector>

#include "base/file_access.h"
#include "base/file_replacement.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/instrument_note_names.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/events/data_events.h"
#include "song/events/seq_event.h"

namespace {

constexpr OSType kTextFileType = FourCC("TEXT");
constexpr OSType kCreator = FourCC("V|ov");

// Appends a Pascal string's bytes, taking the count from s[0] and the text from s + 1, with no
// terminator.
void AddText(std::string* out, ConstStr255Param s) { out->append(reinterpret_cast<const char*>(s + 1), s[0]); }

void AddName(std::string* out, int32_t entry) {
  Str255 name;
  GetAssignmentName(entry, name);
  AddText(out, name);
}

// "n=text" for every non-empty name of the list, then an empty line.
void AddNames(std::string* out, Handle list) {
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 name;
    if (!GetPatchName(list, n, name) || !name[0]) continue;
    *out += std::to_string(n) + "=";
    AddText(out, name);
    *out += "\n";
  }
  *out += "\n";
}

// Slot order here sets the order of both the patch-name lists and the bank lines written for the
// output.
std::vector<int32_t> EntriesOf(const AssignmentOutput& output) {
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i)
    if (IsAssignmentInUse(i) && AssignmentMatchesOutput(i, output)) entries.push_back(i);
  return entries;
}

void AddHexByte(std::string* out, uint8_t b) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", b);
  *out += hex;
}

// The messages as hex: a data event as F0 and its data bytes, other events as status and
// their data bytes below 128. The walk stays within the list.
std::string MessagesAsHex(Handle messages) {
  std::string hex;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*messages);
  uint32_t size = uint32_t(GetHandleSize(messages));
  // Each step takes an event's length bounded by the bytes left. A zero length or an event whose
  // time is 0 ends the walk.
  for (uint32_t at = 0; at < size;) {
    uint32_t length = SeqEventLengthWithin(p + at, size - at);
    if (length == 0 || SeqEventTime(p + at) == 0) break;
    const uint8_t* e = p + at;
    if (SeqEventKind(e) == kKindVariable) {
      uint32_t n = GetDataEventLength(e);
      // A data event whose stated length runs past its own record stops the walk rather than
      // reading beyond it.
      if (n > length - kDataEventOverhead) break;
      AddHexByte(&hex, 0xF0);
      for (uint32_t i = 0; i < n; ++i) AddHexByte(&hex, e[kDataEventData + i]);
    } else {
      AddHexByte(&hex, EventStatus(e));
      // Data bytes of 128 or more are left out. Program change and channel pressure keep only
      // their first data byte, so a program change to 5 on channel 1 gives "C005".
      if (e[kEventData1] < 128) AddHexByte(&hex, e[kEventData1]);
      if (SeqEventKind(e) != kKindProgram && SeqEventKind(e) != kKindChannelPressure && e[kEventData2] < 128)
        AddHexByte(&hex, e[kEventData2]);
    }
    at += length;
  }
  return hex;
}

void AddBankLine(std::string* out, int32_t entry) {
  Handle messages = AssignmentHandle(entry, kAssignmentBankMessages);
  if (!messages) return;
  int32_t bank = ReadBankNumber(messages);
  Str255 name;
  GetAssignmentName(entry, name);
  // A list with a bank number gets "Patch[n]="; any other list's messages are spelled out as MIDIS
  // hex.
  if (bank >= 0) {
    *out += "Patch[" + std::to_string(bank) + "]=";
  } else {
    std::string hex = MessagesAsHex(messages);
    // Hex and name together must fit in 250 characters, so a 20-character name allows 230 hex
    // digits, which is 115 bytes. Longer or empty hex leaves the list without a bank line.
    if (hex.empty() || int32_t(hex.size()) > 250 - name[0]) return;
    *out += "MIDIS[" + hex + "]=";
  }
  AddName(out, entry);
  *out += "\n";
}

// Stream callback for ReplaceFileThroughStream: arg is the text string, and the answer is the file
// error left after writing the block.
OSErr WriteTextToStream(void* arg) {
  const std::string* text = static_cast<const std::string*>(arg);
  WriteBlock(text->data(), uint32_t(text->size()));
  return GetLastFileError();
}

}  // namespace

std::string WriteInstrumentDefinitionText(const AssignmentOutput& output, ConstStr255Param outputName) {
  std::string out = ".Patch Names\n";
  std::vector<int32_t> entries = EntriesOf(output);
  int32_t withControllers = -1;
  for (int32_t entry : entries) {
    out += "[";
    AddName(&out, entry);
    out += "]\n";
    AddNames(&out, AssignmentHandle(entry, kAssignmentPatchNames));
    // Only the first entry with controller names is written. Its list is called "<entry name>
    // Controllers", the same name the Control= line gives below, so a reader can link the two.
    if (withControllers < 0 && AssignmentHandle(entry, kAssignmentControllerNames)) withControllers = entry;
  }
  if (withControllers >= 0) {
    out += ".Controller Names\n[";
    AddName(&out, withControllers);
    out += " Controllers]\n";
    AddNames(&out, AssignmentHandle(withControllers, kAssignmentControllerNames));
  }
  out += ".Note Names\n";
  AppendOutputNoteNames(&out, output);
  out += ".Instrument Definitions\n[";
  AddText(&out, outputName);
  out += "]\n";
  if (withControllers >= 0) {
    out += "Control=";
    AddName(&out, withControllers);
    out += " Controllers\n";
  }
  // Bank lines name each patch list by the same entry name its "[...]" header used above.
  for (int32_t entry : entries) AddBankLine(&out, entry);
  return out;
}

OSErr WriteInstrumentDefinitions(const FSSpec* fileSpec, const AssignmentOutput& output,
                                     ConstStr255Param outputName) {
  std::string text = WriteInstrumentDefinitionText(output, outputName);
  return ReplaceFileThroughStream(fileSpec, WriteTextToStream, &text, kCreator, kTextFileType);
}
