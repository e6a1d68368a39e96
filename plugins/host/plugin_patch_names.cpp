#include "plugins/host/plugin_patch_names.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/library/plugin_table.h"
#include "sequencer/midi/assignment_table.h"
#include "sequencer/midi/patch_name_lists.h"

namespace {

// Banks a component may name (bank numbers are 14 bits wide).
constexpr int32_t kMaxBanks = 0x4000;
// Program names the host asks a plug-in for: no more than 128 banks of them.
constexpr int32_t kMaxProgramNames = 128 * kPatchNameCount;

AssignmentOutput InstanceOutput(const PluginInstance* p) {
  AssignmentOutput output;
  output.kind = kAsgKindPlugin;
  output.port = p->deviceId;
  output.outputId = p->id;
  const PluginInfo* info = PluginInfoAt(int32_t(p->tableIndex));
  output.pluginUniqueId = info ? info->uniqueId : 0;
  return output;
}

// The instance's name, with the bank number after it when there are several banks.
void ListName(const PluginInstance* p, int32_t bank, bool several, Str255 name) {
  uint8_t length = std::min<uint8_t>(p->name[0], 31);
  name[0] = length;
  std::memcpy(name + 1, p->name + 1, length);
  if (!several) return;
  Str255 number;
  NumToString(bank, number);
  int32_t room = std::min<int32_t>(number[0] + 1, 255 - name[0]);
  name[name[0] + 1] = ' ';
  std::memcpy(name + name[0] + 2, number + 1, size_t(std::max(room - 1, 0)));
  name[0] = uint8_t(name[0] + room);
}

// A list of the program names from first (at most 128); null when the plug-in names none of
// them (it gives no names by number) or memory is short.
Handle ProgramNameList(PluginInstance* p, int32_t first, int32_t count) {
  Handle list = NewPatchNameList();
  bool named = false;
  for (int32_t n = 0; list && n < kPatchNameCount && first + n < count; ++n) {
    char text[256] = {};
    if (GetProgramNameIndexed(p, first + n, text, int32_t(sizeof text)) != noErr) continue;
    Str255 name;
    size_t length = strnlen(text, 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, text, length);
    if (SetPatchName(list, n, name) != noErr) {
      DisposeHandle(list);
      return Handle();
    }
    named = named || length > 0;
  }
  if (list && !named) {
    DisposeHandle(list);
    list = Handle();
  }
  return list;
}

int32_t AddList(PluginInstance* p, Handle list, int32_t bank, bool several) {
  if (!list) return 0;
  Str255 name;
  ListName(p, bank, several, name);
  if (AddAssignmentForNames(list, bank, name, kPluginInstanceListKind, InstanceOutput(p)) >= 0) return 1;
  DisposeHandle(list);
  return 0;
}

int32_t RegisterInstrumentNames(PluginInstance* p) {
  int32_t made = 0;
  for (int32_t bank = 0, banks = 0; bank >= 0 && banks < kMaxBanks; ++banks) {
    int32_t next = bank;
    Handle list = BuildInstrumentNameList(p, &next);
    made += AddList(p, list, bank, true);
    if (next <= bank) break;
    bank = next;
  }
  return made;
}

int32_t RegisterProgramNames(PluginInstance* p) {
  int32_t programs = 0, parameters = 0;
  GetPluginProgramCounts(p, &programs, &parameters);
  // A single program is no choice of patches: the track keeps its numbers.
  if (programs < 2) return 0;
  programs = std::min(programs, kMaxProgramNames);
  int32_t made = 0;
  bool several = programs > kPatchNameCount;
  for (int32_t first = 0; first < programs; first += kPatchNameCount)
    made += AddList(p, ProgramNameList(p, first, programs), several ? first / kPatchNameCount : -1, several);
  return made;
}

}  // namespace

void ForgetInstancePatchNames(uint32_t instance) {
  // Lists kept from an earlier run that no instance played are bound to none (output id 0):
  // those of the instance's device are its own too.
  const PluginInstance* p = GetPluginInstance(instance);
  uint8_t device = p ? p->deviceId : 0;
  for (int32_t n = 0; n < CountAssignmentSlots(); ++n) {
    const uint8_t* r = AssignmentRecord(n);
    if (!r || !IsAssignmentInUse(n) || r[kAsgKind] != kAsgKindPlugin || r[kAsgListKind] != kPluginInstanceListKind)
      continue;
    uint32_t bound = ReadU32BE(r + kAssignmentOutputId);
    if (bound == instance || (bound == 0 && device != 0 && r[kAsgPort] == device)) DisposeInstrumentAssignment(n);
  }
}

int32_t RegisterInstancePatchNames(uint32_t instance) {
  ForgetInstancePatchNames(instance);
  PluginInstance* p = GetPluginInstance(instance);
  if (!p || !p->receivesMidi) return 0;
  int32_t made = RegisterInstrumentNames(p);
  return made ? made : RegisterProgramNames(p);
}

void RegisterChainPatchNames(Handle, uint32_t head, int32_t) {
  for (uint32_t id = head, hops = 0; id && hops < uint32_t(kPluginInstanceSlots); ++hops) {
    PluginInstance* p = GetPluginInstance(id);
    if (!p) return;
    if (p->receivesMidi) {
      RegisterInstancePatchNames(id);
      return;
    }
    id = p->next;
  }
}
