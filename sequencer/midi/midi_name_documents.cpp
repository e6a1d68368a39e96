#include "sequencer/midi/midi_name_documents.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/file_access.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/mac_roman.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_assignments.h"

namespace {

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An attribute as a Mac Roman Pascal string of at most 255 characters; false when absent.
bool Attribute(const xmlNode* node, const char* name, StringPtr out) {
  out[0] = 0;
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return false;
  UTF8ToPString(reinterpret_cast<const char*>(value), out, 255);
  xmlFree(value);
  return true;
}

// A number attribute from its first 15 characters; false when absent, not a number or
// outside 0..max.
bool NumberAttribute(const xmlNode* node, const char* name, int32_t max, int32_t* out) {
  Str255 text;
  if (!Attribute(node, name, text)) return false;
  int32_t length = text[0] > 15 ? 15 : text[0], i = 1;
  while (i <= length && text[i] == ' ') ++i;
  if (i > length) return false;
  int64_t n = 0;
  for (; i <= length && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  while (i <= length && text[i] == ' ') ++i;
  if (i <= length || n > max) return false;
  *out = int32_t(n);
  return true;
}

using NameArray = std::array<std::string, kPatchNameCount>;

struct Walk {
  const AssignmentOutput& output;
  int32_t current = -1;
  OSErr err = noErr;
  // Lists named by PatchNameList that are no bank of the output: kept here for the banks
  // that use them by name (UsesPatchNameList).
  std::map<std::string, NameArray> namedLists;
  NameArray* pending = nullptr;
  std::vector<std::pair<std::string, std::string>> uses;  // bank name, list name
};

std::string Key(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A new assignment of the output for a bank: an empty list of 128 patch names, the bank label
// from the name; an assignment of that name is replaced (its list id kept). memFullErr when
// memory runs out (the walk then stops adding lists).
OSErr NewPatchBankAssignment(Walk& w, ConstStr255Param name) {
  w.pending = nullptr;
  std::string bank = Key(name).substr(0, kAsgNameMax);
  std::erase_if(w.uses, [&](const auto& use) { return use.first == bank; });
  uint16_t listId = 0;
  int32_t old = FindAssignmentByName(w.output, name);
  if (old >= 0) {
    listId = ReadU16BE(AssignmentRecord(old) + kAsgListId);
    DisposeInstrumentAssignment(old);
  }
  w.current = AddInstrumentAssignment(w.output, 0xFFFF, name, listId);
  Handle list = w.current >= 0 ? NewPatchNameList() : Handle();
  if (!list) {
    if (w.current >= 0) DisposeInstrumentAssignment(w.current);
    w.current = -1;
    return w.err = memFullErr;
  }
  SetAssignmentHandle(w.current, kAssignmentPatchNames, list);
  SetAssignmentBankLabel(w.current, name);
  AssignmentRecord(w.current)[kAsgListKind] = kListPatchBank;
  return noErr;
}

void ReadMidiCommands(Walk& w, const xmlNode* commands) {
  if (w.current < 0 || AssignmentHandle(w.current, kAssignmentBankMessages)) return;
  int32_t bank = 0;
  bool any = false;
  for (const xmlNode* c = commands->children; c; c = c->next) {
    int32_t control = 0, value = 0;
    if (!IsElement(c, "ControlChange") || !NumberAttribute(c, "Control", 127, &control) ||
        !NumberAttribute(c, "Value", 127, &value))
      continue;
    if (control == 0) bank = (bank & 127) | (value << 7);
    else if (control == 32) bank = (bank & ~127) | value;
    else continue;
    any = true;
  }
  if (!any) return;
  Handle messages = NewBankMessages(bank, 0);
  if (!messages) {
    w.err = memFullErr;
    return;
  }
  SetAssignmentHandle(w.current, kAssignmentBankMessages, messages);
}

// The program of a Patch: its ProgramChange, else the ProgramChange Number of its
// PatchMIDICommands.
bool PatchProgram(const xmlNode* patch, int32_t* program) {
  if (NumberAttribute(patch, "ProgramChange", 127, program)) return true;
  for (const xmlNode* c = patch->children; c; c = c->next) {
    if (!IsElement(c, "PatchMIDICommands")) continue;
    for (const xmlNode* m = c->children; m; m = m->next)
      if (IsElement(m, "ProgramChange") && NumberAttribute(m, "Number", 127, program)) return true;
  }
  return false;
}

void SelectPatchNameList(Walk& w, ConstStr255Param name) {
  w.current = FindAssignmentByName(w.output, name);
  w.pending = w.current < 0 ? &w.namedLists[Key(name)] : nullptr;
}

void SetPatch(Walk& w, const xmlNode* node, ConstStr255Param name) {
  int32_t program = 0;
  if (!PatchProgram(node, &program)) return;
  if (w.current >= 0) {
    OSErr err = SetPatchName(AssignmentHandle(w.current, kAssignmentPatchNames), program, name);
    if (err != noErr) w.err = err;
  } else if (w.pending) {
    (*w.pending)[size_t(program)] = Key(name);
  }
}

void VisitElement(Walk& w, const xmlNode* node) {
  Str255 name;
  bool named = Attribute(node, "Name", name);
  if (IsElement(node, "PatchBank") && named) {
    NewPatchBankAssignment(w, name);
  } else if (IsElement(node, "PatchNameList") && named) {
    SelectPatchNameList(w, name);
  } else if (IsElement(node, "UsesPatchNameList") && named && w.current >= 0) {
    Str255 bank;
    GetAssignmentName(w.current, bank);
    w.uses.push_back({Key(bank), Key(name)});
  } else if (IsElement(node, "Patch") && named) {
    SetPatch(w, node, name);
  }
}

// Banks that use a list by name take its names, from the lists kept in the walk or from an
// assignment of that name.
OSErr ResolveUsedLists(Walk& w) {
  for (const auto& [bankName, listName] : w.uses) {
    Str255 bank, list;
    CopyCStringToPascal(bankName.c_str(), bank);
    CopyCStringToPascal(listName.c_str(), list);
    int32_t entry = FindAssignmentByName(w.output, bank);
    if (entry < 0) continue;
    auto kept = w.namedLists.find(listName);
    int32_t source = kept == w.namedLists.end() ? FindAssignmentByName(w.output, list) : -1;
    for (int32_t n = 0; n < kPatchNameCount; ++n) {
      Str255 text;
      if (kept != w.namedLists.end()) CopyCStringToPascal(kept->second[size_t(n)].c_str(), text);
      else GetPatchName(AssignmentHandle(source, kAssignmentPatchNames), n, text);
      if (!text[0]) continue;
      OSErr err = SetPatchName(AssignmentHandle(entry, kAssignmentPatchNames), n, text);
      if (err != noErr) return err;
    }
  }
  return noErr;
}

// Depth-first over every element, without recursion: the document's depth never reaches the
// stack. MIDICommands is read whole and not descended into.
void WalkMidiNameNode(Walk& w, const xmlNode* root) {
  const xmlNode* node = root;
  while (node && w.err == noErr) {
    bool descend = true;
    if (node->type == XML_ELEMENT_NODE) {
      if (IsElement(node, "MIDICommands")) {
        ReadMidiCommands(w, node);
        descend = false;
      } else {
        VisitElement(w, node);
      }
    }
    if (descend && node->children) {
      node = node->children;
      continue;
    }
    while (node && node != root && !node->next) node = node->parent;
    if (!node || node == root) break;
    node = node->next;
  }
}

// The text begins with the XML declaration (after a byte-order mark and white space).
bool HasDeclaration(const uint8_t* text, size_t size) {
  size_t at = 0;
  if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) at = 3;
  while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  return size - at >= 5 && std::memcmp(text + at, "<?xml", 5) == 0;
}

}  // namespace

OSErr ReadMidiNameDocumentText(const uint8_t* text, size_t size, const AssignmentOutput& output) {
  if (size > kMaxMidiNameDocumentBytes || !HasDeclaration(text, size)) return kNotMidiNameDocumentErr;
  // No network, no external entities or document types are loaded; the parser's own depth
  // and size limits stay on.
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(text), int(size), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root || !IsElement(root, "MIDINameDocument")) {
    if (doc) xmlFreeDoc(doc);
    return kNotMidiNameDocumentErr;
  }
  Handle saved = gInstrumentAssignments;
  Handle work;
  OSErr err = DuplicateAssignmentTable(saved, &work);
  if (err == noErr) {
    gInstrumentAssignments = work;
    Walk w{output, -1, noErr, {}, nullptr, {}};
    WalkMidiNameNode(w, root);
    err = w.err != noErr ? w.err : ResolveUsedLists(w);
    if (err != noErr) {
      DisposeAssignmentTableBlock(&gInstrumentAssignments);
      gInstrumentAssignments = saved;
    } else {
      DisposeAssignmentTableBlock(&saved);
    }
  }
  xmlFreeDoc(doc);
  return err;
}

OSErr ReadMidiNameDocument(const FSSpec* fileSpec, const AssignmentOutput& output) {
  std::vector<uint8_t> text;
  OSErr err = ReadWholeFileBytes(fileSpec, kMaxMidiNameDocumentBytes, kNotMidiNameDocumentErr, &text);
  if (err != noErr) return err;
  return ReadMidiNameDocumentText(text.data(), text.size(), output);
}
