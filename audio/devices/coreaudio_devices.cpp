/*
 * Finds the host's audio devices and chooses the input and output devices the driver uses, then
 * keeps the chosen devices, their channel counts and the settings' names in step.
 * BuildAudioDeviceLists fills the input and output lists from the hardware list. The selection
 * functions pick devices from those lists by index or saved name, falling back to the default
 * devices. The result is stored in gCoreAudioDevices, gCoreAudioSettings and gCoreAudioDriver. The
 * naming functions turn device, channel and user names into length-prefixed strings for menus.
 * CoreAudioInit and SaveCoreAudioDeviceChoice load and store the choice through the settings.
 */
#include "audio/devices/coreaudio_devices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/devices/audio_driver.h"
#include "audio/devices/builtin_synth_output.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/engine/record_inputs.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/null_device.h"
#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/text/cf_string.h"
#include "platform/text/pascal_strings.h"

CoreAudioDevices gCoreAudioDevices;
const float kAudioRateTable[kRateTableCount] = {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f};

namespace {

// Used by GetChannelName only for channel 0 when the device yields no name at all.
constexpr char kUnnamedDevice[] = "Audio Device";

// Writes a length byte, then at most 255 bytes of text; target must have room for the length byte
// plus the text.
void SetPString(StringPtr target, const std::string& text) {
  size_t n = std::min<size_t>(text.size(), 255);
  target[0] = uint8_t(n);
  std::memcpy(target + 1, text.data(), n);
}

std::string PString(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Channel 0's device name; the error is dropped, so an unreadable name comes back as an empty
// string.
std::string DeviceName(AudioDeviceID device, int32_t side) {
  Str255 name;
  GetDevicePascalString(device, 0, side, kAudioDevicePropertyDeviceNameCFString, sizeof name, name);
  return PString(name);
}

// Answers kAudioDeviceUnknown when the hardware query fails.
AudioDeviceID DefaultDevice(AudioHardwarePropertyID property) {
  AudioDeviceID device = kAudioDeviceUnknown;
  UInt32 size = sizeof device;
  if (AudioHardwareGetProperty(property, &size, &device) != 0) return kAudioDeviceUnknown;
  return device;
}

// Whether the last selection of the saved devices found the output device by its saved name.
bool gSavedOutputFound = false;
// The output device name the settings held when the saved devices were chosen (empty: none).
Str255 gSavedOutputName = {0};

// The output pair stays inside the chosen output device.
void KeepOutputPairInside() {
  // Pairs run from 0 to outputChannels / 2 - 1: with 6 channels, pair 3 falls back to 0; with 1
  // channel there are no pairs and the pair is 0.
  if (gCoreAudioDriver.outputPair >= gCoreAudioDevices.outputChannels / 2) gCoreAudioDriver.outputPair = 0;
}

void ChooseOutputDevice(AudioDeviceID device) {
  // The pending-start flag belonged to the old device; left set, StartAudioDevices would take the
  // new device for one already starting and not start it.
  if (device != gCoreAudioDevices.outputDevice) gCoreAudioIO.sides[kSideOut].startPending.store(0);
  gCoreAudioDevices.outputDevice = device;
  // The settings' output name follows every choice, so a later save and the next start find this
  // device.
  SetPString(gCoreAudioSettings.outputName, DeviceName(device, kSideOut));
  // Clamped because the count is kept in a byte.
  gCoreAudioDevices.outputChannels = uint8_t(std::min<uint32_t>(CountDeviceChannels(device, kSideOut, nullptr), 255));
  KeepOutputPairInside();
  MoveBuiltInSynthToOutput(device);
}

void UpdateInputAvailable() {
  // Input is offered only when some device has input channels and the user has not switched input
  // off.
  bool available = !gCoreAudioDevices.inputList.empty() && !gCoreAudioDevices.inputOff;
  gCoreAudioDriver.flags = uint8_t(available ? gCoreAudioDriver.flags | kDriverFlagInputAvailable
                                             : gCoreAudioDriver.flags & ~kDriverFlagInputAvailable);
}

void ForgetInputDevice() {
  gCoreAudioDevices.inputDevice = kAudioDeviceUnknown;
  gCoreAudioDevices.inputChannels = 0;
}

}  // namespace

int16_t MapCoreAudioError(OSStatus err) {
  switch (err) {
    case 0: return 0;
    case kAudioHardwareBadStreamError: return 106;
    case kAudioHardwareBadDeviceError: return 117;
    case kAudioHardwareIllegalOperationError: return 118;
    default: return -230;
  }
}

// Two-step query: the size first, then the configuration into a byte buffer of that size.
uint32_t CountDeviceChannels(AudioDeviceID device, int32_t side, OSStatus* err) {
  UInt32 size = 0;
  OSStatus result = AudioDeviceGetPropertyInfo(device, 0, IsInputSide(side), kAudioDevicePropertyStreamConfiguration,
                                               &size, nullptr);
  uint32_t channels = 0;
  // A reply too small for the list header and one buffer counts as no channels, with the query's
  // result passed on.
  if (result == 0 && size >= sizeof(AudioBufferList)) {
    std::vector<uint8_t> bytes(size);
    auto* list = reinterpret_cast<AudioBufferList*>(bytes.data());
    result = AudioDeviceGetProperty(device, 0, IsInputSide(side), kAudioDevicePropertyStreamConfiguration, &size, list);
    // The number of whole AudioBuffer entries the returned bytes hold, so the loop stops there
    // even if mNumberBuffers claims more.
    UInt32 fit = UInt32((size - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer));
    for (UInt32 b = 0; result == 0 && b < list->mNumberBuffers && b < fit; ++b) {
      channels += list->mBuffers[b].mNumberChannels;
    }
  }
  if (err) *err = result;
  // Any failure counts as zero channels.
  return result == 0 ? channels : 0;
}

OSStatus GetDevicePascalString(AudioDeviceID device, uint32_t channel, int32_t side, AudioDevicePropertyID property,
                               int32_t size, StringPtr buffer) {
  if (size <= 0) return kAudioHardwareBadPropertySizeError;
  // Cleared first, so every later early return leaves an empty string.
  buffer[0] = 0;
  CFStringRef text = nullptr;
  UInt32 bytes = sizeof text;
  OSStatus err = AudioDeviceGetProperty(device, channel, IsInputSide(side), property, &bytes, &text);
  // A missing string with no error returns 0 and an empty name.
  if (err != 0 || text == nullptr) return err;
  char utf8[256] = {0};
  CFStringGetCString(text, utf8, sizeof utf8, kCFStringEncodingUTF8);
  CFRelease(text);
  std::string s = utf8;
  // Keeps the length byte plus text within size bytes: size 256 allows 255 bytes of text.
  if (s.size() > size_t(size - 1)) s.resize(size_t(size - 1));
  SetPString(buffer, s);
  return 0;
}

void BuildAudioDeviceLists() {
  // Each call rebuilds both lists from scratch; a device with both sides lands in both.
  gCoreAudioDevices.inputList.clear();
  gCoreAudioDevices.outputList.clear();
  UInt32 size = 0;
  if (AudioHardwareGetPropertyInfo(kAudioHardwarePropertyDevices, &size, nullptr) == 0 && size > 0) {
    std::vector<AudioDeviceID> all(size / sizeof(AudioDeviceID));
    if (AudioHardwareGetProperty(kAudioHardwarePropertyDevices, &size, all.data()) == 0) {
      // Shrinks to the count actually returned, in case the hardware list changed between the two
      // queries.
      all.resize(size / sizeof(AudioDeviceID));
      for (AudioDeviceID device : all) {
        if (CountDeviceChannels(device, kSideOut, nullptr) > 0) gCoreAudioDevices.outputList.push_back(device);
        if (CountDeviceChannels(device, kSideIn, nullptr) > 0) gCoreAudioDevices.inputList.push_back(device);
      }
    }
  }
  // The input-available flag follows the new input list.
  UpdateInputAvailable();
}

int16_t SelectAudioDeviceByIndex(int32_t index, StringPtr nameOut, int32_t mode) {
  // An index outside the list returns 0 and leaves nameOut untouched.
  if (index < 0 || size_t(index) >= gCoreAudioDevices.inputList.size()) return 0;
  AudioDeviceID device = gCoreAudioDevices.inputList[size_t(index)];
  GetDevicePascalString(device, 0, kSideIn, kAudioDevicePropertyDeviceNameCFString, 256, nameOut);
  // Mode 0, or a device with no name, only reports the name and changes nothing.
  if (mode == 0 || nameOut[0] == 0) return 0;
  // memmove, because nameOut may overlap the stored input name.
  std::memmove(gCoreAudioDevices.inputName, nameOut, size_t(nameOut[0]) + 1);
  // The IO layer already runs a different input device, so it is stopped with force before the
  // switch.
  if (gCoreAudioIO.inputDevice.load() != kAudioDeviceUnknown && gCoreAudioIO.inputDevice.load() != device) {
    StopCoreAudioOutput(1, 0);
  }
  // Choosing an input device switches input back on, both now and in the settings.
  if (gCoreAudioDevices.inputOff) {
    gCoreAudioDevices.inputOff = 0;
    gCoreAudioSettings.inputOff = 0;
    UpdateInputAvailable();
  }
  gCoreAudioDevices.inputDevice = device;
  gCoreAudioDevices.inputChannels = uint8_t(std::min<uint32_t>(CountDeviceChannels(device, kSideIn, nullptr), 255));
  gCoreAudioDevices.useAllInputStreams = 1;
  if (mode & 2) {
    AudioDeviceID output = kAudioDeviceUnknown;
    for (AudioDeviceID candidate : gCoreAudioDevices.outputList) {
      // When several output devices share the name, the last one in the list wins.
      if (DeviceName(candidate, kSideOut) == PString(nameOut)) output = candidate;
    }
    if (output == kAudioDeviceUnknown) output = DefaultDevice(kAudioHardwarePropertyDefaultOutputDevice);
    // With no name match and no default device, the output device stays as it was.
    if (output != kAudioDeviceUnknown) ChooseOutputDevice(output);
  }
  return 0;
}

int16_t SelectSavedInputDevice(ConstStr255Param name) {
  if (gCoreAudioDevices.inputList.empty()) return fnfErr;
  for (size_t i = 0; i < gCoreAudioDevices.inputList.size(); ++i) {
    Str255 found;
    // Each device is named with mode 0 first; only the matching index is selected, with mode 1.
    SelectAudioDeviceByIndex(int32_t(i), found, 0);
    if (found[0] != 0 && PLstrcmp(found, name) == 0) return SelectAudioDeviceByIndex(int32_t(i), found, 1);
  }
  return fnfErr;
}

namespace {

// Step 2 of choosing the saved devices: the default input device stands in for a missing one.
int16_t SelectInputOrDefault(StringPtr inputName) {
  int16_t err = SelectSavedInputDevice(inputName);
  // Errors other than not-found, and the keep-missing option, return unchanged.
  if (err != fnfErr || (gCoreAudioDevices.optionWord & kOptionKeepMissingInput)) return err;
  AudioDeviceID device = DefaultDevice(kAudioHardwarePropertyDefaultInputDevice);
  auto at = std::find(gCoreAudioDevices.inputList.begin(), gCoreAudioDevices.inputList.end(), device);
  // A default input device that has no input channels in the list leaves nothing selected.
  if (at == gCoreAudioDevices.inputList.end()) return err;
  Str255 name;
  SelectAudioDeviceByIndex(int32_t(at - gCoreAudioDevices.inputList.begin()), name, 1);
  // The default's name replaces the caller's name, so the start-up string then names the device
  // actually used; fnfErr is still returned.
  std::memmove(inputName, name, size_t(name[0]) + 1);
  return err;
}

// Input on or off as the settings say; the name is kept aside while it is off.
void FollowInputOff(StringPtr inputName) {
  gCoreAudioDevices.inputOff = gCoreAudioSettings.inputOff;
  if (gCoreAudioDevices.inputOff) {
    // The name is kept aside only when a device was actually selected.
    if (gCoreAudioDevices.inputDevice != kAudioDeviceUnknown) {
      std::memcpy(gCoreAudioDevices.inputNameAside, inputName, size_t(inputName[0]) + 1);
    }
    ForgetInputDevice();
  } else if (gCoreAudioDevices.inputNameAside[0] != 0) {
    SelectSavedInputDevice(gCoreAudioDevices.inputNameAside);
    gCoreAudioDevices.inputNameAside[0] = 0;
  }
  UpdateInputAvailable();
}

}  // namespace

OSStatus SelectSavedAudioDevices(StringPtr inputName) {
  // The saved pair comes from the first channel: firstChannel 4 gives pair 2.
  int32_t savedPair = gCoreAudioSettings.firstChannel / 2;
  BuildAudioDeviceLists();
  // Copied before ChooseOutputDevice overwrites the settings' name, so the missing name can still
  // be reported.
  std::memcpy(gSavedOutputName, gCoreAudioSettings.outputName, sizeof gSavedOutputName);
  int16_t inputErr = SelectInputOrDefault(inputName);
  OSStatus nameErr = kAudioHardwareBadDeviceError;
  for (AudioDeviceID device : gCoreAudioDevices.outputList) {
    Str255 name;
    OSStatus err = GetDevicePascalString(device, 0, kSideOut, kAudioDevicePropertyDeviceNameCFString, 256, name);
    // Devices whose name cannot be read are passed over; the first name match is chosen.
    if (err != 0 || PLstrcmp(name, gCoreAudioSettings.outputName) != 0) continue;
    ChooseOutputDevice(device);
    nameErr = 0;
    break;
  }
  gSavedOutputFound = nameErr == 0;
  FollowInputOff(inputName);
  // When no name matched, CountOutputPairs chooses the default output device (or the first listed
  // one) and gives its pair count.
  int32_t pairs = CountOutputPairs();
  // The saved pair survives only if the device has it: pair 2 on a 4-channel device becomes 0.
  gCoreAudioDriver.outputPair = uint8_t(savedPair < pairs ? savedPair : 0);
  // A real input error outranks the output result; a missing input alone does not.
  if (inputErr != 0 && inputErr != fnfErr) return inputErr;
  return nameErr;
}

bool OutputFellBackToNullDevice() {
  AudioDeviceID null = GetNullAudioDevice();
  return null != kAudioDeviceUnknown && gCoreAudioDevices.outputDevice == null && !gSavedOutputFound &&
         !NullDeviceIsWanted();
}

void GetMissingSavedOutputName(StringPtr name) {
  name[0] = 0;
  // Copies the name saved before selection, including its length byte.
  if (!gSavedOutputFound) std::memcpy(name, gSavedOutputName, size_t(gSavedOutputName[0]) + 1);
}

int32_t CountInputDevices() {
  // Rebuilt on each call, so the count follows the current hardware.
  BuildAudioDeviceLists();
  return int32_t(gCoreAudioDevices.inputList.size());
}

int32_t CountOutputPairs() {
  // With no output chosen, the default device is used when it is listed, else the first listed
  // device.
  if (gCoreAudioDevices.outputDevice == kAudioDeviceUnknown && !gCoreAudioDevices.outputList.empty()) {
    AudioDeviceID device = DefaultDevice(kAudioHardwarePropertyDefaultOutputDevice);
    if (std::find(gCoreAudioDevices.outputList.begin(), gCoreAudioDevices.outputList.end(), device) ==
        gCoreAudioDevices.outputList.end()) {
      device = gCoreAudioDevices.outputList.front();
    }
    ChooseOutputDevice(device);
  }
  if (gCoreAudioDevices.outputDevice == kAudioDeviceUnknown) return 0;
  // The channel count is read again each time, so changes on the device are picked up.
  gCoreAudioDevices.outputChannels =
      uint8_t(std::min<uint32_t>(CountDeviceChannels(gCoreAudioDevices.outputDevice, kSideOut, nullptr), 255));
  KeepOutputPairInside();
  // An odd last channel makes no pair: 5 channels give 2 pairs.
  return gCoreAudioDevices.outputChannels / 2;
}

int32_t CountInputChannels() {
  if (gCoreAudioDevices.inputDevice == kAudioDeviceUnknown) return 0;
  // Unlike inputChannels, this count is not clamped to 255.
  return int32_t(CountDeviceChannels(gCoreAudioDevices.inputDevice, kSideIn, nullptr));
}

bool IsAggregateInputDevice() {
  UInt32 transport = 0, size = sizeof transport;
  // Any failure of the transport query, including on an unknown input device, answers false.
  if (AudioDeviceGetProperty(gCoreAudioDevices.inputDevice, 0, true, kAudioDevicePropertyTransportType, &size,
                             &transport) != 0)
    return false;
  return transport == kAudioDeviceTransportTypeAggregate || transport == kAudioDeviceTransportTypeAutoAggregate;
}

void GetChannelName(int32_t channel, bool isInput, int32_t* mode, StringPtr name) {
  int32_t side = isInput ? kSideIn : kSideOut;
  AudioDeviceID device = isInput ? gCoreAudioDevices.inputDevice : gCoreAudioDevices.outputDevice;
  OSStatus err = kAudioHardwareUnknownPropertyError;
  name[0] = 0;
  // Mode 1 asks for the channel name, mode 2 for the category name; any other mode goes straight
  // to the device name.
  if (*mode == 1 || *mode == 2) {
    AudioDevicePropertyID property =
        *mode == 1 ? kAudioDevicePropertyChannelNameCFString : kAudioDevicePropertyChannelCategoryNameCFString;
    err = GetDevicePascalString(device, uint32_t(channel), side, property, 256, name);
  }
  // *mode is set to 0 to tell the caller that the device name was used instead.
  if (err != 0 || name[0] == 0) {
    *mode = 0;
    GetDevicePascalString(device, 0, side, kAudioDevicePropertyDeviceNameCFString, 256, name);
  }
  if (name[0] == 0 && channel == 0) SetPString(name, kUnnamedDevice);
  // An output channel beyond the device's count is shown in brackets: channel 3 on a 2-channel
  // device gives "[name]".
  if (!isInput && channel >= gCoreAudioDevices.outputChannels) SetPString(name, std::string("[").append(PString(name)).append("]"));
}

bool UserChannelName(Handle list, int32_t n, StringPtr name) {
  name[0] = 0;
  if (!list || n < 0) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*list);
  Size size = GetHandleSize(list);
  // The first two bytes hold a big-endian count; n must be below it.
  if (!bytes || size < 2 || n >= ReadU16BE(bytes)) return false;
  Size at = 2;
  // Each name takes one length byte plus its text: for n = 1 with a first name of 3 bytes, at
  // moves from 2 to 6.
  for (int32_t i = 0; i < n && at < size; ++i) at += 1 + bytes[at];
  // The name's length byte and text must lie wholly inside the handle.
  if (at >= size || at + 1 + bytes[at] > size) return false;
  std::memcpy(name, bytes + at, size_t(bytes[at]) + 1);
  return true;
}

void GetOutputPairName(int32_t pair, StringPtr name) {
  // A user name is taken as it is, with no pair numbers added.
  if (UserChannelName(gCoreAudioDevices.userOutputNames, pair, name)) return;
  int32_t mode = 2;
  // Asks for the category name of the pair's first channel, numbered from 1.
  GetChannelName(2 * pair + 1, false, &mode, name);
  // Devices with at most two channels keep the plain name; otherwise pair 1 gets " 3+4".
  if (gCoreAudioDevices.outputChannels < 3) return;
  SetPString(name, PString(name) + " " + std::to_string(2 * pair + 1) + "+" + std::to_string(2 * pair + 2));
}

void GetInputPairName(int32_t channel, int32_t mode, StringPtr name) {
  Str255 first, second;
  bool haveFirst = UserChannelName(gCoreAudioDevices.userInputNames, channel, first);
  // The second name is looked up only when the first exists.
  bool haveSecond = haveFirst && UserChannelName(gCoreAudioDevices.userInputNames, channel + 1, second);
  if (haveFirst && mode == 0) return SetPString(name, PString(first));
  if (haveSecond && mode == 1) return SetPString(name, PString(second));
  if (haveSecond && mode == 2) return SetPString(name, PString(first) + " + " + PString(second));
  int32_t nameMode = 1;
  // Channel names are numbered from 1, hence channel + 1.
  GetChannelName(channel + 1, true, &nameMode, name);
  // Mode 0 numbers the left channel, 1 the right and 2 both: channel 2 in mode 2 gives "3+4".
  std::string number = mode == 0   ? std::to_string(channel + 1)
                       : mode == 1 ? std::to_string(channel + 2)
                                   : std::to_string(channel + 1) + "+" + std::to_string(channel + 2);
  SetPString(name, PString(name) + " " + number);
}

int16_t CoreAudioInit(char* startupString) {
  gCoreAudioDriver.driverId = kDriverIdCoreAudio;
  gCoreAudioDriver.sampleRate = 44100.0f;
  gCoreAudioDriver.sampleBits = 32;
  gCoreAudioDriver.flags = 0;
  LoadCoreAudioSettings();
  gAudioBufferFrames.store(int32_t(gCoreAudioSettings.bufferFrames));
  SetAudioMode(gCoreAudioSettings.audioMode);
  // Set before selection; BuildAudioDeviceLists recomputes the input flag from the device list.
  gCoreAudioDriver.flags |= kDriverFlagInputAvailable | kDriverFlagActive;
  auto* startup = reinterpret_cast<StringPtr>(startupString);
  // The start-up string is read as a length-prefixed name and copied with its length byte.
  if (startup) std::memcpy(gCoreAudioDevices.inputName, startup, size_t(startup[0]) + 1);
  // Both devices are cleared so that selection starts from the saved names.
  gCoreAudioDevices.inputDevice = kAudioDeviceUnknown;
  gCoreAudioDevices.outputDevice = kAudioDeviceUnknown;
  SelectSavedAudioDevices(gCoreAudioDevices.inputName);
  // The chosen input's name, which may be the default device's, goes back into the start-up
  // string.
  if (startup) std::memcpy(startup, gCoreAudioDevices.inputName, size_t(gCoreAudioDevices.inputName[0]) + 1);
  // Input that is switched off counts as found.
  bool found = gCoreAudioSettings.inputOff || gCoreAudioDevices.inputDevice != kAudioDeviceUnknown;
  return found ? 0 : kNoInputDeviceFound;
}

OSErr SaveCoreAudioDeviceChoice(char* startupString) {
  gCoreAudioSettings.bufferFrames = uint32_t(gAudioBufferFrames.load());
  gCoreAudioSettings.inputOff = gCoreAudioDevices.inputOff;
  gCoreAudioSettings.audioMode = GetAudioMode();
  // The channels are rewritten only when the pair changed: pair 1 gives channels 2 and 3.
  if (gCoreAudioSettings.firstChannel / 2 != gCoreAudioDriver.outputPair) {
    gCoreAudioSettings.firstChannel = 2 * gCoreAudioDriver.outputPair;
    gCoreAudioSettings.secondChannel = gCoreAudioSettings.firstChannel + 1;
  }
  // With no output device chosen, the saved name stays, so the same device can be found again
  // later.
  if (gCoreAudioDevices.outputDevice != kAudioDeviceUnknown) {
    SetPString(gCoreAudioSettings.outputName, DeviceName(gCoreAudioDevices.outputDevice, kSideOut));
  }
  // A null start-up string skips the copy-back; DriverSelectInputDevice saves this way.
  if (startupString) {
    std::memcpy(startupString, gCoreAudioDevices.inputName, size_t(gCoreAudioDevices.inputName[0]) + 1);
  }
  return SaveCoreAudioSettings();
}
