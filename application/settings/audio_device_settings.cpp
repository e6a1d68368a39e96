/*
 * Loads, defaults and saves per-device audio settings records in the preferences resource file,
 * and loads the device's user channel-name lists. Each routine switches to the preferences file,
 * works on resources there, and switches back to the application's file on every path. A loaded
 * record starts zeroed, takes as many bytes as the resource holds up to 128, and then gets
 * ApplyAudioDeviceDefaults. Saving writes the engine's buffer size and rate into the record and
 * replaces every earlier resource of that name with one new resource.
 */
#include "application/settings/audio_device_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/devices/coreaudio_devices.h"
#include "base/resource_files.h"
#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"

void ApplyAudioDeviceDefaults(AudioDeviceRecord* record, int32_t engineFrames, float engineRate) {
  uint8_t* r = record->bytes;
  if (ReadU32BE(r + kAdpEngineA) == 0 && ReadU32BE(r + kAdpEngineB) == 0) WriteU32BE(r + kAdpEngineB, 1);
  WriteU32BE(r + kAdpBlockFrames, 1024);
  // Read as signed, so a stored 0xFFFFFFFF (-1) is also replaced by engineFrames.
  if (int32_t(ReadU32BE(r + kAdpBufferFrames)) < 8) WriteU32BE(r + kAdpBufferFrames, uint32_t(engineFrames));
  float rate = ReadF32BE(r + kAdpSampleRate);
  // The negated test also catches a NaN rate.
  if (!(rate > 0.0f)) WriteF32BE(r + kAdpSampleRate, engineRate);
}

void LoadAudioDeviceSettings(ConstStr255Param deviceName, AudioDeviceRecord* record, int32_t engineFrames,
                             float engineRate) {
  *record = AudioDeviceRecord{};
  if (UsePrefsResFile() == noErr && gPrefsResFile != -1) {
    if (Handle h = Get1NamedResource(kAudioDeviceSettingsType, deviceName)) {
      // A 40-byte resource fills bytes 0..39 and leaves the rest zero; a longer one is cut at 128
      // bytes.
      Size size = std::clamp<Size>(GetHandleSize(h), 0, kAudioDeviceRecordSize);
      if (*h) std::memcpy(record->bytes, *h, size_t(size));
      ReleaseResource(h);
    }
  }
  UseAppResFile();
  ApplyAudioDeviceDefaults(record, engineFrames, engineRate);
}

namespace {

constexpr ResType kInputNamesType = FourCC("aIsN");
constexpr ResType kOutputNamesType = FourCC("aOsN");

// The list of that id, detached from the preferences file, in place of *list.
void LoadNameList(ResType type, int16_t id, Handle* list) {
  // The caller's pointer owns the list, so the previous list is disposed before it is replaced.
  if (*list) DisposeHandle(*list);
  *list = nullptr;
  if (id == 0) return;
  if (Handle h = Get1Resource(type, id)) {
    // Detached so the handle outlives the resource map and belongs to the list it is stored in.
    DetachResource(h);
    *list = h;
  }
}

}  // namespace

void LoadDeviceChannelNames(AudioDeviceRecord* record, bool optionKeyDown) {
  uint8_t* r = record->bytes;
  if (optionKeyDown) {
    WriteI16BE(r + kAdpInputNamesId, 0);
    WriteI16BE(r + kAdpOutputNamesId, 0);
  }
  // Without the preferences file both ids are treated as 0, so both lists end up empty.
  bool prefs = UsePrefsResFile() == noErr && gPrefsResFile != -1;
  LoadNameList(kInputNamesType, prefs ? ReadI16BE(r + kAdpInputNamesId) : 0, &gCoreAudioDevices.userInputNames);
  LoadNameList(kOutputNamesType, prefs ? ReadI16BE(r + kAdpOutputNamesId) : 0, &gCoreAudioDevices.userOutputNames);
  UseAppResFile();
}

OSErr SaveAudioDeviceSettings(ConstStr255Param deviceName, AudioDeviceRecord* record, int32_t engineFrames,
                              float engineRate) {
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return fnfErr;
  }
  WriteU32BE(record->bytes + kAdpBufferFrames, uint32_t(engineFrames));
  WriteF32BE(record->bytes + kAdpSampleRate, engineRate);
  // The device's earlier record goes, so that each device keeps one.
  while (Handle old = Get1NamedResource(kAudioDeviceSettingsType, deviceName)) {
    RemoveResource(old);
    if (ResError() != noErr) break;
    DisposeHandle(old);
  }
  OSErr err = memFullErr;
  // If this allocation fails, the function answers memFullErr and adds nothing.
  Handle h = NewHandle(kAudioDeviceRecordSize);
  if (h) {
    std::memcpy(*h, record->bytes, kAudioDeviceRecordSize);
    AddResource(h, kAudioDeviceSettingsType, UniqueID(kAudioDeviceSettingsType), deviceName);
    err = ResError();
    if (err == noErr) {
      WriteResource(h);
      err = ResError();
      // Detached after writing, so DisposeHandle frees only the memory and the file keeps the
      // resource.
      DetachResource(h);
    }
    DisposeHandle(h);
  }
  UseAppResFile();
  return err;
}

std::string FormatSampleRate(float rate) {
  char text[32];
  // 44100 prints "44100"; 44100.5 prints "44100.50".
  if (rate != std::floor(rate)) std::snprintf(text, sizeof text, "%.2f", double(rate));
  else std::snprintf(text, sizeof text, "%.0f", double(rate));
  return text;
}
