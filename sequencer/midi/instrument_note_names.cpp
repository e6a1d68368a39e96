#include "sequencer/midi/instrument_note_names.h"

#include <cstring>
#include <vector>

#include "base/resource_files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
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

namespace {

// A set that storing a list's names replaced: a copy, its name, and its device-set entry's
// device.
struct ReplacedDrumSet {
  Handle copy = Handle();
  Str255 name = {};
  bool hadEntry = false;
  uint32_t key = 0, uniqueId = 0;
};

// A copy of the set stored under name, unless this import stored that name itself; false
// when memory ran out.
bool KeepReplacedSet(ConstStr255Param name, const std::vector<const unsigned char*>& stored,
                     std::vector<ReplacedDrumSet>* replaced) {
  for (const unsigned char* s : stored)
    if (PLstrcmp(s, name) == 0) return true;
  Handle old = Get1NamedResource(kDrumSetResType, name);
  if (!old) return true;
  ReplacedDrumSet r;
  r.copy = old;
  if (HandToHand(&r.copy) != noErr || !r.copy) return false;
  std::memcpy(r.name, name, size_t(name[0]) + 1);
  int16_t id = 0;
  Str255 oldName;
  GetDrumSetName(old, oldName, &id);
  DeviceSetEntry entry = id ? FindDeviceSetEntry(id, 0, 0) : DeviceSetEntry();
  if (entry.offset >= 0) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(entry.table)) + entry.offset;
    r.hadEntry = true;
    r.key = ReadU32BE(e + kDeviceSetKey);
    r.uniqueId = ReadU32BE(e + kDeviceSetUniqueId);
  }
  replaced->push_back(r);
  return true;
}

// Takes back what a failed store did: the sets stored under the names go, the sets they
// replaced come back with their devices.
void TakeBackDrumSets(const std::vector<const unsigned char*>& stored, std::vector<ReplacedDrumSet>* replaced) {
  for (auto name = stored.rbegin(); name != stored.rend(); ++name)
    if (Handle set = Get1NamedResource(kDrumSetResType, *name)) RemoveDrumSet(set);
  for (ReplacedDrumSet& r : *replaced) {
    int16_t id = UniqueID(kDrumSetResType);
    AddResource(r.copy, kDrumSetResType, id, r.name);
    if (ResError() != noErr) continue;
    Handle set = r.copy;  // the file's now
    r.copy = Handle();
    SetDrumSetAttributes(set);
    WriteResource(set);
    if (r.hadEntry) AddDeviceSetEntry(id, r.key, r.uniqueId);
  }
}

}  // namespace

OSErr KeepNoteNamesAsDrumSets(const NoteNameList* lists, int32_t count, const AssignmentOutput& output) {
  if (gPrefsResFile < 0 || count <= 0) return noErr;
  int16_t savedFile = CurResFile();
  UseResFile(gPrefsResFile);
  // Every set is made before any is stored.
  std::vector<Handle> built(static_cast<size_t>(count));
  OSErr err = noErr;
  for (int32_t i = 0; i < count && err == noErr; ++i) {
    Handle list = lists[i].names;
    if (list && lists[i].name[0]) err = BuildDrumSetFromNames(ListNoteName, &list, &built[size_t(i)]);
  }
  uint32_t key = 0, uniqueId = 0;
  OutputIdentity(output, &key, &uniqueId);
  int16_t savedCurrent = gCurrentDrumSetIndex;
  std::vector<const unsigned char*> stored;
  std::vector<ReplacedDrumSet> replaced;
  for (int32_t i = 0; i < count && err == noErr; ++i) {
    if (!built[size_t(i)]) continue;
    const unsigned char* name = lists[i].name;
    if (!KeepReplacedSet(name, stored, &replaced)) {
      err = memFullErr;
      break;
    }
    stored.push_back(name);  // a failed store may have added it all the same
    int16_t id = 0;
    err = StoreDrumSet(name, built[size_t(i)], &id);
    if (err == noErr) {
      // The entry names the output the file was read for, not the current track's.
      RemoveDeviceSetEntry(id);
      err = AddDeviceSetEntry(id, key, uniqueId);
    }
  }
  if (err != noErr) {
    TakeBackDrumSets(stored, &replaced);
    gCurrentDrumSetIndex = savedCurrent;
  }
  for (Handle set : built)
    if (set) DisposeHandle(set);
  for (ReplacedDrumSet& r : replaced)
    if (r.copy) DisposeHandle(r.copy);
  UseResFile(savedFile);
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
