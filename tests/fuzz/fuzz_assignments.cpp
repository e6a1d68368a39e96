/*
 * Holds the instrument assignment table at one known state for each fuzz input and checks it after
 * a reader runs. A snapshot turns every record in use into bytes with its three handle fields
 * zeroed, each preceded by the contents of that field's block, so two tables compare by content
 * and not by handle ids. ResetFuzzAssignments rebuilds from the built-in definition text only when
 * the snapshot differs from the first one taken. CheckAssignmentReader resets, snapshots, runs the
 * reader, then either demands an unchanged table and handle count or checks names and lists and
 * resets again.
 */
#include "tests/fuzz/fuzz_assignments.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory/memory.h"
#include "sequencer/midi/instrument_definitions.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_assignments.h"
#include "song/prefs/preferences_assignments.h"

const AssignmentOutput kFuzzAssignmentOutput{kAsgKindPortTable, 3, 0x4411, 0};

namespace {

const char kKnownList[] =
    ".Patch Names\n[Fuzz Bank]\n0=One\n1=Two\n.Instrument Definitions\n[Fuzz]\nPatch[0]=Fuzz Bank\n";

std::string gKnownSnapshot;

void AppendHandle(std::string* s, Handle h) {
  s->append("|");
  // A null handle adds only the separator.
  if (h) s->append(HandleData(h), size_t(GetHandleSize(h)));
}

}  // namespace

std::string FuzzAssignmentSnapshot() {
  std::string s;
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i)) continue;
    std::string record(reinterpret_cast<const char*>(AssignmentRecord(i)), kAssignmentSize);
    for (int32_t field : {kAssignmentPatchNames, kAssignmentBankMessages, kAssignmentControllerNames}) {
      // The handle id is blanked here because its block's bytes were already appended in its
      // place.
      record.replace(size_t(field), 4, 4, '\0');
      AppendHandle(&s, AssignmentHandle(i, field));
    }
    s += record;
  }
  return s;
}

void ResetFuzzAssignments() {
  // A refused input leaves the table as it was, so this usually returns without rebuilding.
  if (!gKnownSnapshot.empty() && FuzzAssignmentSnapshot() == gKnownSnapshot) return;
  DisposeAssignmentTableBlock(&gInstrumentAssignments);
  if (ReadInstrumentDefinitionText(reinterpret_cast<const uint8_t*>(kKnownList), std::strlen(kKnownList),
                                   kFuzzAssignmentOutput) != noErr)
    std::abort();
  std::string now = FuzzAssignmentSnapshot();
  // An empty known snapshot would also make every later reset rebuild.
  if (now.empty()) std::abort();
  if (gKnownSnapshot.empty()) gKnownSnapshot = now;
}

void CheckFuzzAssignments() {
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i)) continue;
    Str255 name;
    GetAssignmentName(i, name);
    if (name[0] > kAsgNameMax) std::abort();
    for (int32_t field : {kAssignmentPatchNames, kAssignmentControllerNames}) {
      Handle list = AssignmentHandle(i, field);
      if (!list) continue;
      if (!IsWholePatchNameList(list)) std::abort();
    }
  }
}

void CheckAssignmentReader(OSErr (*read)(const uint8_t* data, size_t size), const uint8_t* data, size_t size) {
  ResetFuzzAssignments();
  std::string before = FuzzAssignmentSnapshot();
  // Compared after a refusal, so that a block the reader made and dropped shows up.
  uint32_t handles = CountLiveHandles();
  if (read(data, size) != noErr) {
    if (FuzzAssignmentSnapshot() != before || CountLiveHandles() != handles) std::abort();
    return;
  }
  CheckFuzzAssignments();
  // Back to the known table within the same input, so that what an input allocates it also
  // frees (libFuzzer looks for leaks after every input that does not).
  ResetFuzzAssignments();
}
