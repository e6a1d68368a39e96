#include "sequencer/midi/instrument_note_names.h"

#include "base/resource_files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_set_store.h"
#include "song/prefs/drum_sets.h"

namespace {

constexpr int32_t kSetNameNumbers = 6;  // the name number of note 0

void OutputIdentity(const AssignmentOutput& output, uint32_t* key, uint32_t* uniqueId) {
  GetOutputIdentity(output.kind, output.port, key, uniqueId);
  if (output.kind == kAsgKindPlugin && output.pluginUniqueId) *uniqueId = output.pluginUniqueId;
}

// A note's name in a note-name list.
bool ListNoteName(void* list, int32_t note, Str255 out) { return GetPatchName(*static_cast<Handle*>(list), note, out); }

// The name of a note of the set (its standard or custom name); false when it has none.
bool SetNoteName(Handle set, Handle standard, int32_t note, Str255 out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(set));
  uint8_t number = bytes[kSetNameNumbers + note];
  out[0] = 0;
  if (number == 0) return false;
  if (number < kFirstCustomDrumName) return GetStandardDrumName(standard, number, out);
  return NthCustomDrumName(bytes + kDrumSetHeaderBytes, bytes + GetHandleSize(set),
                           uint8_t(number - kFirstCustomDrumName), out);
}

}  // namespace

OSErr KeepNoteNamesAsDrumSet(Handle list, ConstStr255Param name, const AssignmentOutput& output) {
  if (!list || !name[0] || gPrefsResFile < 0) return noErr;
  int16_t saved = CurResFile();
  UseResFile(gPrefsResFile);
  int16_t id = 0;
  OSErr err = CreateDrumSetFromNames(ListNoteName, &list, name, &id);
  if (err == noErr) {
    // The entry names the output the file was read for, not the current track's.
    uint32_t key = 0, uniqueId = 0;
    OutputIdentity(output, &key, &uniqueId);
    RemoveDeviceSetEntry(id);
    err = AddDeviceSetEntry(id, key, uniqueId);
  }
  UseResFile(saved);
  return err;
}

namespace {

// The first set of the output: its name and the names of its notes as a list.
void AppendSetNoteNames(ConstStr255Param setName, Handle set, void* context, bool* stop) {
  if (!IsWellFormedDrumSet(reinterpret_cast<const uint8_t*>(HandleData(set)), GetHandleSize(set))) return;
  auto* out = static_cast<std::string*>(context);
  Handle standard = GetResource(FourCC("DRUM"), 128);
  out->append("[").append(reinterpret_cast<const char*>(setName + 1), setName[0]).append("]\n");
  for (int32_t note = 0; note < kPatchNameCount; ++note) {
    Str255 name;
    if (!SetNoteName(set, standard, note, name)) continue;
    *out += std::to_string(note) + "=" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\n";
  }
  *out += "\n";
  *stop = true;
}

}  // namespace

void AppendOutputNoteNames(std::string* out, const AssignmentOutput& output) {
  if (gPrefsResFile < 0) return;
  uint32_t key = 0, uniqueId = 0;
  OutputIdentity(output, &key, &uniqueId);
  int16_t saved = CurResFile();
  UseResFile(gPrefsResFile);
  // The device's own key half: 0 would take every set.
  if (uint16_t key16 = uint16_t(key & 0xFFFF); key16 || output.kind == kAsgKindPlugin)
    ForEachDrumSetOfDevice(key16, uniqueId, AppendSetNoteNames, out);
  UseResFile(saved);
}
