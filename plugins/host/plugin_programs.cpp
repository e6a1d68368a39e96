/*
 * Reads and changes a hosted plug-in's current program for both plug-in kinds. An instance with a
 * VST effect goes through the VST dispatcher; any other goes through Audio Unit properties and its
 * cached factory presets. Program names reach callers as C strings and reach the settings record
 * as length-prefixed names of at most 31 characters. GetProgramRecord and NextProgramRecord walk
 * the big-endian program list handle record by record, checking each record's bounds before use.
 * RefreshPluginProgram runs when the instance's refresh bits are set, copies the current program
 * and name into the settings, and may reopen the insert; BuildInstrumentNameList packs one bank of
 * a MIDI-receiving Audio Unit's instrument names into a handle.
 */
#include "plugins/host/plugin_programs.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/audiounit/audio_unit.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/core_foundation.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_categories.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_table.h"

namespace {

// Returned by GetProgramNameIndexed when the instance is null or no name is found for the index.
constexpr OSErr kUnsupportedErr = -4;
constexpr int32_t kVstNameBytes = 256;
constexpr int32_t kPresetNameBytes = 256;
// Room for 31 characters and a terminator, the most the instance's length-prefixed current preset
// name takes.
constexpr int32_t kCurrentPresetNameBytes = 32;
// Name slots per bank: instrument numbers from wanted*256 to wanted*256+127 get a slot, and the
// rest of each 256-number bank is skipped.
constexpr int32_t kInstrumentNames = 128;
constexpr int32_t kInstrumentNameLimit = 256;

// An instance counts as VST when it holds an effect pointer; otherwise its unit field is used as
// an Audio Unit.
bool IsVst(const PluginInstance* instance) { return instance->effect != nullptr; }

// A null target or a capacity of 0 or less writes nothing; otherwise the whole capacity is passed
// to CopyVstString as its limit.
void CopyText(char* to, int32_t capacity, const char* from) {
  if (to != nullptr && capacity > 0) CopyVstString(to, from, size_t(capacity));
}

// The unit's factory preset at an index, from the instance's cache (kept by
// RefreshFactoryPresets when the unit opens and when it announces new presets): its number
// and name; false when there is none.
bool FactoryPresetAt(PluginInstance* instance, int32_t index, int32_t* number, Str255 name) {
  // A cached entry with a negative number counts as no preset, even when the lookup itself
  // succeeded.
  return GetFactoryPreset(instance, index, number, name) == noErr && *number >= 0;
}

// Converts the preset's CFString name to UTF-8 in a 256-byte buffer, then copies it through the
// smaller of capacity and limit; a preset with no name gives an empty string. For example,
// capacity 256 with limit 32 copies through a 32-byte limit.
void PresetName(const AUPreset& preset, char* name, int32_t capacity, int32_t limit) {
  char buffer[kPresetNameBytes] = {};
  if (preset.presetName)
    CFStringGetCString(preset.presetName, buffer, sizeof buffer, kCFStringEncodingUTF8);
  CopyText(name, capacity < limit ? capacity : limit, buffer);
}

// The cached preset's name (length-prefixed) as a C string.
void CachedPresetName(const Str255 preset, char* name, int32_t capacity) {
  char buffer[kPresetNameBytes] = {};
  // The length byte is clipped to 255 so the buffer keeps its final zero byte as a terminator.
  std::memcpy(buffer, preset + 1, std::min<size_t>(preset[0], sizeof buffer - 1));
  CopyText(name, capacity < kPresetNameBytes ? capacity : kPresetNameBytes, buffer);
}

// The program list's record count (header word 0) and parameter count of a record.
int32_t ProgramListCount(Handle list) {
  // A handle smaller than the header counts as an empty list, so no count is read past its end.
  return GetHandleSize(list) >= kProgramListHeader ? int32_t(ReadU32BE(*list)) : 0;
}

// A record has a fixed part of kProgramRecordBase bytes, whose word at +4 is its value count,
// followed by that many 4-byte values. True only when the fixed part and all the values lie inside
// the handle.
bool RecordFits(Handle list, int32_t offset) {
  Size size = GetHandleSize(list);
  if (offset < kProgramListHeader || offset + kProgramRecordBase > size) return false;
  uint32_t count = ReadU32BE(*list + offset + 4);
  // The count is compared by dividing the remaining space by 4, so a huge count cannot overflow a
  // multiplied sum.
  return count <= uint32_t(size - offset - kProgramRecordBase) / 4;
}

// Reads the program's name into the settings: the indexed name, else the current one.
void ReadProgramName(PluginInstance* instance, int32_t program, PluginSettings* settings) {
  char name[kVstNameBytes] = {};
  if (GetProgramNameIndexed(instance, program, name, sizeof name) != noErr)
    GetProgramName(instance, name, sizeof name);
  Str31 pascal = {};
  // Clipped to 31 characters, the most a Str31 holds.
  size_t length = strnlen(name, 31);
  pascal[0] = uint8_t(length);
  std::memcpy(pascal + 1, name, length);
  SetSettingsName(settings, pascal);
}

// Packs the 128 names as the list handle: u16 count, then length-prefixed names.
Handle PackInstrumentNames(const std::string (&names)[kInstrumentNames], int32_t count) {
  // The size counts the 2-byte count, then one length byte plus the text for every one of the 128
  // slots, empty ones included. For example, names "A" and "Bc" with 126 empty slots give 2 + 2 +
  // 3 + 126 = 133 bytes.
  Size size = 2;
  for (const std::string& name : names) size += Size(name.size()) + 1;
  Handle list = NewHandleClear(size);
  if (!list) return Handle();
  uint8_t* at = reinterpret_cast<uint8_t*>(*list);
  WriteU16BE(at, uint16_t(count));
  at += 2;
  for (const std::string& name : names) {
    *at++ = uint8_t(name.size());
    std::memcpy(at, name.data(), name.size());
    at += name.size();
  }
  return list;
}

// Reads instrument i's number and name through the music device properties; false when either read
// fails, which ends the caller's scan.
bool ReadInstrument(AudioUnit unit, uint32_t i, int32_t* number, std::string* name) {
  uint32_t size = sizeof *number;
  if (AudioUnitGetProperty(unit, kMusicDeviceProperty_InstrumentNumber, kAudioUnitScope_Global, i,
                           number, &size) != noErr)
    return false;
  char text[kInstrumentNameLimit] = {};
  size = sizeof text;
  if (AudioUnitGetProperty(unit, kMusicDeviceProperty_InstrumentName, kAudioUnitScope_Global, i,
                           text, &size) != noErr)
    return false;
  // strnlen keeps the read inside the buffer; a name filling all 256 bytes with no terminator is
  // refused.
  size_t length = strnlen(text, sizeof text);
  if (length >= 256) return false;
  name->assign(text, length > 255 ? 255 : length);
  return true;
}

}  // namespace

// For VST, returns the dispatcher's program index. For an Audio Unit, returns the current preset's
// number, or -1 when the property cannot be read; the preset number and its name, clipped to 31
// characters, are cached in the instance as a side effect.
int32_t GetCurrentProgram(PluginInstance* instance) {
  if (instance == nullptr) return -1;
  if (IsVst(instance)) return int32_t(CallVstDispatcher(instance, kEffGetProgram, 0, 0, nullptr, 0));
  AUPreset preset{-1, nullptr};
  uint32_t size = sizeof preset;
  if (AudioUnitGetProperty(instance->unit, kAudioUnitProperty_CurrentPreset,
                           kAudioUnitScope_Global, 0, &preset, &size) != noErr)
    return -1;
  instance->currentPresetNumber = preset.presetNumber;
  char name[kCurrentPresetNameBytes] = {};
  PresetName(preset, name, sizeof name, kCurrentPresetNameBytes);
  instance->currentPresetName[0] = uint8_t(strnlen(name, 31));
  std::memcpy(instance->currentPresetName + 1, name, instance->currentPresetName[0]);
  return preset.presetNumber;
}

// A VST program is changed between begin and end calls, in that order. For an Audio Unit, program
// is an index into the cached factory presets, and the preset's number, not the index, becomes
// current; an index with no preset changes nothing.
void SetProgram(PluginInstance* instance, int32_t program) {
  if (instance == nullptr) return;
  if (IsVst(instance)) {
    CallVstDispatcher(instance, kEffBeginSetProgram, 0, 0, nullptr, 0);
    CallVstDispatcher(instance, kEffSetProgram, 0, program, nullptr, 0);
    CallVstDispatcher(instance, kEffEndSetProgram, 0, 0, nullptr, 0);
    return;
  }
  AUPreset preset{0, nullptr};
  Str255 name;
  if (FactoryPresetAt(instance, program, &preset.presetNumber, name))
    AudioUnitSetProperty(instance->unit, kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global,
                         0, &preset, sizeof preset);
}

// Raises the no-refresh bit around the change so RefreshPluginProgram ignores it, then puts the
// bit back as it was, so a caller that had already set it keeps it set.
void SetProgramQuietly(PluginInstance* instance, int32_t program) {
  if (instance == nullptr) return;
  uint16_t quiet = instance->stateFlags & kPluginStateNoRefresh;
  instance->stateFlags |= kPluginStateNoRefresh;
  SetProgram(instance, program);
  instance->stateFlags = uint16_t((instance->stateFlags & ~kPluginStateNoRefresh) | quiet);
}

// The output is emptied first, so on every failure the caller reads an empty name. A VST plug-in
// gets program as the index and -1 as the category; an Audio Unit's name comes from the cached
// factory preset at that index.
OSErr GetProgramNameIndexed(PluginInstance* instance, int32_t program, char* name,
                            int32_t capacity) {
  CopyText(name, capacity, "");
  if (instance == nullptr) return kUnsupportedErr;
  if (IsVst(instance)) {
    char buffer[kVstNameBytes] = {};
    // A zero dispatcher result is taken to mean there is no name for that index.
    if (!CallVstDispatcher(instance, kEffGetProgramNameIndexed, program, -1, buffer, 0))
      return kUnsupportedErr;
    CopyText(name, capacity, buffer);
    return noErr;
  }
  int32_t number = -1;
  Str255 preset;
  if (!FactoryPresetAt(instance, program, &number, preset)) return kUnsupportedErr;
  CachedPresetName(preset, name, capacity);
  return noErr;
}

// The output is emptied first. An Audio Unit whose current preset cannot be read leaves it empty,
// and a readable name is cut to 32 bytes.
void GetProgramName(PluginInstance* instance, char* name, int32_t capacity) {
  CopyText(name, capacity, "");
  if (instance == nullptr) return;
  if (IsVst(instance)) {
    char buffer[kVstNameBytes] = {};
    CallVstDispatcher(instance, kEffGetProgramName, 0, 0, buffer, 0);
    CopyText(name, capacity, buffer);
    return;
  }
  AUPreset preset{-1, nullptr};
  uint32_t size = sizeof preset;
  if (AudioUnitGetProperty(instance->unit, kAudioUnitProperty_CurrentPreset,
                           kAudioUnitScope_Global, 0, &preset, &size) == noErr)
    PresetName(preset, name, capacity, kCurrentPresetNameBytes);
}

// Only VST plug-ins take a name. The name is limited to kVstMaxProgNameLen, and the no-refresh bit
// is held during the call and restored afterwards, as in SetProgramQuietly.
void SetProgramName(PluginInstance* instance, const char* name) {
  if (instance == nullptr || !IsVst(instance) || name == nullptr) return;
  char buffer[kVstNameBytes] = {};
  CopyVstString(buffer, name, kVstMaxProgNameLen);
  uint16_t quiet = instance->stateFlags & kPluginStateNoRefresh;
  instance->stateFlags |= kPluginStateNoRefresh;
  CallVstDispatcher(instance, kEffSetProgramName, 0, 0, buffer, 0);
  instance->stateFlags = uint16_t((instance->stateFlags & ~kPluginStateNoRefresh) | quiet);
}

// Finds a record's offset by stepping program times from the first record after the header; for
// example, program 2 steps twice. Returns -1 for a null handle, an index outside the list's count,
// or a walk that leaves the handle.
int32_t GetProgramRecord(Handle list, int32_t program) {
  if (!list || program < 0 || program >= ProgramListCount(list)) return -1;
  int32_t offset = kProgramListHeader;
  for (int32_t n = 0; n < program && offset >= 0; ++n) offset = NextProgramRecord(list, offset);
  return offset >= 0 && RecordFits(list, offset) ? offset : -1;
}

int32_t NextProgramRecord(Handle list, int32_t offset) {
  if (!list || !RecordFits(list, offset)) return -1;
  // The next record starts after this one's fixed part and its 4-byte values; for example, a count
  // of 3 moves on kProgramRecordBase + 12 bytes. Returns -1 when no full record fits there, which
  // ends GetProgramRecord's walk.
  int32_t next = offset + kProgramRecordBase + 4 * int32_t(ReadU32BE(*list + offset + 4));
  return RecordFits(list, next) ? next : -1;
}

namespace {

// Whether the program list names the program otherwise than the instance is named.
bool ListNamesProgramOtherwise(const PluginInstance* instance, int32_t program) {
  Handle list = instance->programList;
  if (!list || !IsValidHandle(list)) return false;
  int32_t offset = GetProgramRecord(list, program);
  if (offset < 0) return false;
  const uint8_t* name = reinterpret_cast<const uint8_t*>(*list) + offset + kProgramRecordNameAt;
  // Compares at most 31 characters, as the instance name holds. A null or invalid list, or a
  // missing record, counts as no difference.
  uint8_t length = std::min<uint8_t>(name[0], 31);
  return length != instance->name[0] || std::memcmp(name + 1, instance->name + 1, length) != 0;
}

// A program chosen in the plug-in itself that its program list names: the insert is opened
// again with settings that carry the program, and a MIDI-receiving plug-in's patch names are
// registered again.
void ReopenWithProgram(PluginInstance* instance, PluginSettings* settings, int32_t program) {
  // The settings are refilled from the instance first, then the program is written over them so
  // the reopened insert receives it.
  SavePluginSettings(instance, settings);
  SetSettingsProgram(settings, program);
  ReopenPluginInsert(instance->id, settings->bytes, int32_t(sizeof settings->bytes));
  if (instance->receivesMidi) RegisterPluginPatchNames(instance->id);
}

}  // namespace

// Does nothing unless a refresh kind is set and the no-refresh bit is clear. Past those checks,
// the kind bits are cleared on every path, so each request is handled once.
void RefreshPluginProgram(PluginInstance* instance, PluginSettings* settings) {
  if (instance == nullptr || settings == nullptr) return;
  int32_t kind = instance->stateFlags & kPluginStateRefreshMask;
  if (kind == 0 || (instance->stateFlags & kPluginStateNoRefresh)) return;
  int32_t program = GetCurrentProgram(instance);
  // An Audio Unit always updates. A VST plug-in updates only when its program differs from the
  // settings' program or lies at or past the settings' program count.
  if (!IsVst(instance) || program >= int32_t(GetSettingsProgramCount(settings)) ||
      program != GetSettingsProgram(settings)) {
    SetSettingsProgram(settings, program);
    ReadProgramName(instance, program, settings);
    // Reopens only for refresh kind 2 or more, when no render channel is set and the list names
    // the program differently from the instance.
    if (kind >= 2 && GetPluginRenderChannel() == nullptr && ListNamesProgramOtherwise(instance, program))
      ReopenWithProgram(instance, settings, program);
    RequestPluginWindowRefresh(kRefreshMainEditor | kRefreshMixer);
  }
  instance->stateFlags &= uint16_t(~kPluginStateRefreshMask);
}

// Sets the category only for a VST plug-in that reports at least one program category and whose
// plug-in category maps to a non-zero value, then asks the plug-in chooser to redraw.
void GuessVstCategory(PluginInfo* info, PluginInstance* instance) {
  if (info == nullptr || instance == nullptr || !IsVst(instance)) return;
  if (CallVstDispatcher(instance, kEffGetNumProgramCategories, 0, 0, nullptr, 0) <= 0) return;
  uint32_t category = CategoryOfVst(CallVstDispatcher(instance, kEffGetPlugCategory, 0, 0, nullptr, 0));
  if (category == 0) return;
  info->category = category;
  RequestPluginWindowRefresh(kRefreshPluginChooser);
}

// On entry, bank selects which bank of 256 instrument numbers to list (0 when bank is null). On
// return, it holds the lowest higher bank seen, or -1 when there is none or on an early return.
// For example, with wanted 1, instrument 300 goes to slot 44 and instrument 520 sets the returned
// bank to 2.
Handle BuildInstrumentNameList(PluginInstance* instance, int32_t* bank) {
  int32_t wanted = bank ? *bank : 0;
  if (bank) *bank = -1;
  if (instance == nullptr || IsVst(instance) || !instance->receivesMidi) return Handle();
  uint32_t count = 0, size = sizeof count;
  if (AudioUnitGetProperty(instance->unit, kMusicDeviceProperty_InstrumentCount,
                           kAudioUnitScope_Global, 0, &count, &size) != noErr)
    return Handle();
  std::string names[kInstrumentNames];
  int32_t highest = -1, nextBank = -1;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    std::string name;
    // A failed read stops the scan, but the names gathered so far are still packed.
    if (!ReadInstrument(instance->unit, i, &number, &name)) break;
    int32_t slot = number - wanted * 256;
    if (slot >= 0 && slot < kInstrumentNames) {
      names[slot] = name;
      if (slot > highest) highest = slot;
    } else if (number / 256 > wanted && (nextBank < 0 || number / 256 < nextBank)) {
      nextBank = number / 256;
    }
  }
  if (bank) *bank = nextBank;
  // Null when no instrument fell into the bank; otherwise the written count is the highest slot
  // used plus one.
  return highest < 0 ? Handle() : PackInstrumentNames(names, highest + 1);
}
