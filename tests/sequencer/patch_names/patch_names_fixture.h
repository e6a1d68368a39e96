// Shared pieces of the patch-name tests: a clean assignment table per test and readable
// views of the assignments of one output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_assignments.h"

namespace patch_names_test {

inline std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

inline std::string HandleBytes(Handle h) {
  if (!h) return {};
  return std::string(HandleData(h), size_t(GetHandleSize(h)));
}

// What a list holds, as the user meets it.
struct ListView {
  std::string name;
  uint16_t listId = 0;
  std::string bankLabel;
  uint8_t kind = 0;
  std::map<int32_t, std::string> names;
  std::string bankMessages;     // the bytes of the bank-select list
  std::map<int32_t, std::string> controllers;
  std::string namedControllers;  // the 16-byte set
  bool operator==(const ListView&) const = default;
};

inline std::map<int32_t, std::string> NamesOf(Handle list) {
  std::map<int32_t, std::string> names;
  for (int32_t n = 0; n < kPatchNameCount; ++n) {
    Str255 name;
    if (GetPatchName(list, n, name) && name[0]) names[n] = Text(name);
  }
  return names;
}

inline std::map<std::string, ListView> ListsOf(const AssignmentOutput& output) {
  std::map<std::string, ListView> lists;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i) || !AssignmentMatchesOutput(i, output)) continue;
    const uint8_t* r = AssignmentRecord(i);
    ListView v;
    Str255 text;
    GetAssignmentName(i, text);
    v.name = Text(text);
    v.listId = ReadU16BE(r + kAsgListId);
    GetAssignmentBankLabel(i, text);
    v.bankLabel = Text(text);
    v.kind = r[kAsgListKind];
    v.names = NamesOf(AssignmentHandle(i, kAssignmentPatchNames));
    v.bankMessages = HandleBytes(AssignmentHandle(i, kAssignmentBankMessages));
    v.controllers = NamesOf(AssignmentHandle(i, kAssignmentControllerNames));
    v.namedControllers = std::string(reinterpret_cast<const char*>(r + kAsgNamedControllers), 16);
    lists[v.name] = v;
  }
  return lists;
}

// The whole table with the bytes of every block it holds, handle ids left out: equal
// snapshots mean nothing changed.
inline std::string TableSnapshot() {
  std::string s;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    std::string record(reinterpret_cast<const char*>(AssignmentRecord(i)), kAssignmentSize);
    for (int32_t field : {kAssignmentPatchNames, kAssignmentBankMessages, kAssignmentControllerNames}) {
      record.replace(size_t(field), 4, 4, '\0');
      s.append("|").append(HandleBytes(AssignmentHandle(i, field)));
    }
    s += record;
  }
  return s;
}

#ifdef MIDNAM_BANKS_SCRIPT
// What an independent XML reader (the script) finds in MIDI name documents: per file, per
// bank name, the bank number (-1 none) and the named programs.
struct ExpectedBank {
  int32_t bank = -1;
  std::map<int32_t, std::string> names;
};
using ExpectedFile = std::map<std::string, ExpectedBank>;

inline std::string FromHex(const std::string& hex) {
  std::string out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The banks of every document as the script's XML reader finds them.
inline std::map<std::string, ExpectedFile> ReadWithScript(const std::vector<std::string>& paths) {
  std::string command = "python3 " MIDNAM_BANKS_SCRIPT;
  for (const std::string& p : paths) command += " '" + p + "'";
  std::map<std::string, ExpectedFile> files;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return files;
  std::string all;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) all.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(all);
  std::string line, file, bank;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, a, b;
    words >> tag >> a >> b;
    if (tag == "F") file = line.substr(2), files[file];
    else if (tag == "B") bank = FromHex(a), files[file][bank].bank = std::stoi(b);
    else if (tag == "P") files[file][bank].names[std::stoi(a)] = FromHex(b);
  }
  return files;
}
#endif

class PatchNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { DisposeAssignmentTableBlock(&gInstrumentAssignments); }
  void TearDown() override { DisposeAssignmentTableBlock(&gInstrumentAssignments); }
  AssignmentOutput port_{kAsgKindPortTable, 3, 0x4411, 0};
};

}  // namespace patch_names_test
