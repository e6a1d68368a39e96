/*
 * Maps the PluginSettings byte image to and from an instance, with every field stored big-endian
 * at a fixed offset that the getters and setters read and write directly. SavePluginSettings
 * zeroes the record and fills it from the instance, asking the plug-in for its current program.
 * LoadPluginSettings writes the fields back, sets the saved program quietly, and decides the MIDI
 * output state last. SetPluginMidiOutputUsed keeps the open flag and the mixer flag in step, and
 * gives a newly used output a routing id that no other instance holds.
 */
#include "plugins/host/plugin_settings.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_programs.h"
#include "sequencer/midi/midi_setup_choices.h"

namespace {

// Field offsets of the settings record.
enum : int32_t {
  kProgramCountAt = 0,
  kParameterCountAt = 4,
  kUserWordAt = 8,
  kOpenFlagsAt = 12,
  kProgramAt = 16,
  kFirstHandleAt = 20,
  kSecondHandleAt = 24,
  kStateFlagsAt = 28,
  // One byte; a sound-bank-taking instance saves kSoundBankKindBank here instead of its own kind.
  kSoundBankKindAt = 29,
  kMidiKindMaskAt = 30,
  kMidiChannelMaskAt = 32,
  kMidiOptionsAt = 34,
  kBankWordAt = 36,
  kOutputRoutingAt = 40,
  // A length byte and up to 31 characters, filling bytes 44 to 75.
  kNameAt = 44,
  // Sixteen bytes, 76 to 91, ending just before the device id.
  kControllerMaskAt = 76,
  kDeviceIdAt = 92,
  kBypassAt = 93,
  kReceivesMidiAt = 94,
  kFlagsAt = 96,
  kColourAt = 100,
  // Two bytes ending at 104, the record's full size.
  kFirstParameterAt = 102,
};

constexpr uint8_t kSoundBankKindBank = 2;
constexpr int32_t kDestinationLabelBytes = 256;
// The highest instance id scanned for routing clashes; ids are scanned from 1.
constexpr int32_t kMaxInstanceIds = 4096;

bool TakesSoundBank(const PluginInstance* instance) {
  return (instance->stateFlags & kPluginStateBankFSSpec) || (instance->moreFlags & kPluginMoreBankFSRef);
}

// Scans ids 1 to 4096 linearly, looking each one up, for every routing tried.
bool RoutingInUse(uint32_t routing, const PluginInstance* except) {
  for (uint32_t id = 1; id <= uint32_t(kMaxInstanceIds); ++id) {
    const PluginInstance* other = GetPluginInstance(id);
    if (other != nullptr && other != except && other->outputRouting == routing) return true;
  }
  return false;
}

// A routing id for the plug-in's MIDI output: the name id of its destination's label (the
// instance's name when no label is built), moved on until no other instance uses it (0 is
// "none").
uint32_t NewOutputRouting(const PluginInstance* instance) {
  char label[kDestinationLabelBytes] = {};
  Str255 name = {0};
  if (BuildDestinationLabel(instance->formatWords[0], instance->formatWords[1], instance->name, label,
                            int32_t(sizeof label))) {
    // Forces the buffer's last byte to zero so strlen stops inside it.
    label[sizeof label - 1] = 0;
    name[0] = uint8_t(std::min<size_t>(std::strlen(label), 255));
    std::memcpy(name + 1, label, name[0]);
  } else {
    name[0] = uint8_t(std::min<int32_t>(instance->name[0], 31));
    std::memcpy(name + 1, instance->name + 1, name[0]);
  }
  uint32_t routing = NameHashId(name, true);
  while (routing == 0 || RoutingInUse(routing, instance)) ++routing;
  return routing;
}

}  // namespace

uint32_t GetSettingsProgramCount(const PluginSettings* s) { return ReadU32BE(s->bytes + kProgramCountAt); }
void SetSettingsProgramCount(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kProgramCountAt, v); }
uint32_t GetSettingsParameterCount(const PluginSettings* s) { return ReadU32BE(s->bytes + kParameterCountAt); }
void SetSettingsParameterCount(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kParameterCountAt, v); }
uint32_t GetSettingsUserWord(const PluginSettings* s) { return ReadU32BE(s->bytes + kUserWordAt); }
void SetSettingsUserWord(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kUserWordAt, v); }
uint32_t GetSettingsOpenFlags(const PluginSettings* s) { return ReadU32BE(s->bytes + kOpenFlagsAt); }
void SetSettingsOpenFlags(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kOpenFlagsAt, v); }
int32_t GetSettingsProgram(const PluginSettings* s) { return ReadI32BE(s->bytes + kProgramAt); }
void SetSettingsProgram(PluginSettings* s, int32_t v) { WriteI32BE(s->bytes + kProgramAt, v); }
uint8_t GetSettingsStateFlags(const PluginSettings* s) { return s->bytes[kStateFlagsAt]; }
uint8_t GetSettingsSoundBankKind(const PluginSettings* s) { return s->bytes[kSoundBankKindAt]; }
int16_t GetSettingsMidiKindMask(const PluginSettings* s) { return ReadI16BE(s->bytes + kMidiKindMaskAt); }
uint16_t GetSettingsMidiChannelMask(const PluginSettings* s) { return ReadU16BE(s->bytes + kMidiChannelMaskAt); }
uint16_t GetSettingsMidiOptions(const PluginSettings* s) { return ReadU16BE(s->bytes + kMidiOptionsAt); }
uint32_t GetSettingsBankWord(const PluginSettings* s) { return ReadU32BE(s->bytes + kBankWordAt); }
uint32_t GetSettingsOutputRouting(const PluginSettings* s) { return ReadU32BE(s->bytes + kOutputRoutingAt); }
void SetSettingsOutputRouting(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kOutputRoutingAt, v); }

void GetSettingsName(const PluginSettings* s, Str31 name) {
  // The length is clipped to 31, so at most 32 bytes land in the Str31.
  uint8_t length = s->bytes[kNameAt] > 31 ? 31 : s->bytes[kNameAt];
  name[0] = length;
  std::memcpy(name + 1, s->bytes + kNameAt + 1, length);
}

void SetSettingsName(PluginSettings* s, ConstStr31Param name) {
  uint8_t length = name[0] > 31 ? 31 : name[0];
  // The whole 32-byte field is cleared first, so a shorter name leaves no bytes of an older one
  // behind.
  std::memset(s->bytes + kNameAt, 0, 32);
  s->bytes[kNameAt] = length;
  std::memcpy(s->bytes + kNameAt + 1, name + 1, length);
}

void GetSettingsControllerMask(const PluginSettings* s, uint8_t mask[16]) {
  std::memcpy(mask, s->bytes + kControllerMaskAt, 16);
}

uint8_t GetSettingsDeviceId(const PluginSettings* s) { return s->bytes[kDeviceIdAt]; }
uint8_t GetSettingsBypass(const PluginSettings* s) { return s->bytes[kBypassAt]; }
void SetSettingsBypass(PluginSettings* s, uint8_t v) { s->bytes[kBypassAt] = v; }
uint8_t GetSettingsReceivesMidi(const PluginSettings* s) { return s->bytes[kReceivesMidiAt]; }
void SetSettingsReceivesMidi(PluginSettings* s, uint8_t v) { s->bytes[kReceivesMidiAt] = v; }

uint32_t GetSettingsFlags(const PluginSettings* s) { return ReadU32BE(s->bytes + kFlagsAt); }
void SetSettingsFlags(PluginSettings* s, uint32_t v) { WriteU32BE(s->bytes + kFlagsAt, v); }
uint8_t GetSettingsColour(const PluginSettings* s) { return s->bytes[kColourAt]; }
void SetSettingsColour(PluginSettings* s, uint8_t v) { s->bytes[kColourAt] = v; }
uint16_t GetSettingsFirstParameter(const PluginSettings* s) { return ReadU16BE(s->bytes + kFirstParameterAt); }
void SetSettingsFirstParameter(PluginSettings* s, uint16_t v) { WriteU16BE(s->bytes + kFirstParameterAt, v); }

// The record is reset to zeros, so the handle fields, byte 95 and anything not written stay zero;
// a null instance gives an all-zero record.
void SavePluginSettings(PluginInstance* instance, PluginSettings* settings) {
  *settings = PluginSettings();
  if (instance == nullptr) return;
  uint8_t* b = settings->bytes;
  WriteU32BE(b + kProgramCountAt, instance->programCount);
  WriteU32BE(b + kParameterCountAt, instance->parameterCount);
  WriteU32BE(b + kUserWordAt, instance->userWord);
  WriteU32BE(b + kOpenFlagsAt, instance->openFlags);
  // For an Audio Unit, this query also updates the instance's cached preset number and name.
  WriteI32BE(b + kProgramAt, GetCurrentProgram(instance));
  b[kStateFlagsAt] = uint8_t(GetPluginStateFlags(instance));
  b[kSoundBankKindAt] = TakesSoundBank(instance) ? kSoundBankKindBank : instance->soundBankKind;
  WriteI16BE(b + kMidiKindMaskAt, instance->midiKindMask);
  WriteU16BE(b + kMidiChannelMaskAt, instance->midiChannelMask);
  WriteU16BE(b + kMidiOptionsAt, instance->midiOptions);
  WriteU32BE(b + kBankWordAt, instance->bankWord);
  WriteU32BE(b + kOutputRoutingAt, instance->outputRouting);
  SetSettingsName(settings, instance->name);
  std::memcpy(b + kControllerMaskAt, instance->controllerMask, 16);
  b[kDeviceIdAt] = instance->deviceId;
  // The bypass and receives-MIDI bytes are filled by SaveBypassState rather than here.
  SaveBypassState(instance, settings);
  WriteU32BE(b + kFlagsAt, instance->mixerFlags);
  b[kColourAt] = instance->colourIndex;
  WriteU16BE(b + kFirstParameterAt, instance->firstVisibleParameter);
}

void LoadPluginSettings(PluginInstance* instance, const PluginSettings* settings) {
  if (instance == nullptr || settings == nullptr) return;
  const uint8_t* b = settings->bytes;
  instance->userWord = ReadU32BE(b + kUserWordAt);
  // The open flags come back but for those that say how this run calls the plug-in (a VST
  // one, through glue): a MIDI output used stays used.
  constexpr uint32_t kOwnOpenFlags = kPluginOpenVst | kPluginOpenGlue;
  instance->openFlags = (ReadU32BE(b + kOpenFlagsAt) & ~kOwnOpenFlags) | (instance->openFlags & kOwnOpenFlags);
  int32_t program = ReadI32BE(b + kProgramAt);
  // The program is set only when it lies inside the instance's program count, and with refresh
  // suppressed so no settings refresh or reopen follows.
  if (program >= 0 && uint32_t(program) < instance->programCount) SetProgramQuietly(instance, program);
  // -1 is stored without being set on the plug-in; values below -1 leave the program word
  // unchanged.
  if (program >= -1) instance->programWord = program;
  instance->soundBankKind = b[kSoundBankKindAt];
  instance->midiKindMask = ReadI16BE(b + kMidiKindMaskAt);
  instance->midiChannelMask = ReadU16BE(b + kMidiChannelMaskAt);
  instance->midiOptions = ReadU16BE(b + kMidiOptionsAt);
  instance->bankWord = ReadU32BE(b + kBankWordAt);
  instance->outputRouting = ReadU32BE(b + kOutputRoutingAt);
  // An empty saved name keeps the instance's current name.
  if (b[kNameAt] != 0) GetSettingsName(settings, instance->name);
  std::memcpy(instance->controllerMask, b + kControllerMaskAt, 16);
  instance->deviceId = b[kDeviceIdAt];
  instance->mixerFlags = ReadU32BE(b + kFlagsAt);
  instance->colourIndex = b[kColourAt];
  instance->firstVisibleParameter = ReadU16BE(b + kFirstParameterAt);
  // The mixer's menu item and the song keep the choice in the flags word: either word says
  // the output is used, and both say it after.
  bool midiOutput = (instance->openFlags & kPluginOpenMidiOutput) || (instance->mixerFlags & kPluginFlagDisplayOption);
  // Called after the name and routing word are loaded, so a routing id built here starts from the
  // restored values and an existing routing is kept.
  SetPluginMidiOutputUsed(instance, midiOutput);
}

// The render reads the open flag (audioMasterProcessEvents) while the main thread switches
// it: the routing word is in place before the flag says the output is used.
void SetPluginMidiOutputUsed(PluginInstance* instance, bool used) {
  if (instance == nullptr) return;
  bool registered = false;
  // A routing id is made only when the output becomes used and has none, so a loaded or earlier
  // routing is kept.
  if (used && instance->outputRouting == 0) {
    std::atomic_ref<uint32_t>(instance->outputRouting).store(NewOutputRouting(instance), std::memory_order_relaxed);
    registered = true;
  }
  std::atomic_ref<uint32_t> open(instance->openFlags);
  if (used) open.fetch_or(kPluginOpenMidiOutput, std::memory_order_release);
  else open.fetch_and(~uint32_t(kPluginOpenMidiOutput), std::memory_order_release);
  instance->mixerFlags = used ? instance->mixerFlags | kPluginFlagDisplayOption : instance->mixerFlags & ~kPluginFlagDisplayOption;
  // The new routing is registered only after both flags say the output is used.
  if (registered) RegisterPluginMidiOutput(instance->id, instance->outputRouting);
}
