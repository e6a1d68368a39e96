/*
 * Implements the Sound Manager audio driver as a table of entry points in gSoundManagerDriver,
 * filled during static initialization, together with the Sound Input Manager device handling it
 * uses for recording. Many entries are stubs answering 0, their argument or -4. The working ones
 * arm inputs, set channels, name input devices and set the input gain. gSoundInputDevice,
 * gSavedInputName and gSoundInputPlayThrough are shared: ReopenSoundInputDevice and
 * SoundManagerArmInput open a device by the saved name, and ConfigureSoundInput writes
 * play-through and gain to whichever device is open. Init copies the start-up input name and loads
 * the settings that these later calls use.
 */
#include "audio/devices/sound_manager_driver.h"

#include <cstring>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/engine/record_input_commits.h"
#include "audio/engine/record_inputs.h"
#include "base/app_strings.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/soundinput/sound_input.h"
#include "sequencer/clock/transport_clock.h"

SoundManagerSettings gSoundManagerSettings;
long gSoundInputDevice = 0;
int32_t gSoundInputPlayThrough = 0;
AudioDriverOps gSoundManagerDriver;

namespace {

// Index of the output pair's name among the device list strings.
constexpr int16_t kSoundInputPairName = 13;
constexpr int32_t kUnimplemented = -4;
// 44100 as 16.16 fixed point, the format the sample rate selector takes.
constexpr uint32_t kRate44100Fixed = 0xAC440000u;
constexpr OSType kBestQuality = FourCC("best");
constexpr uint16_t kStartupKeyCode = 0;

// Count the device-count entries report; Init resets it to 0.
int32_t gStoredDeviceCount = 0;
// Pascal string naming the input device to open, empty when none is saved.
Str255 gSavedInputName = {0};

void LoadSoundManagerSettings() {
  gSoundManagerSettings = SoundManagerSettings();
  // Without an open preferences file the defaults stay; the application file is made current again
  // on every path.
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return;
  }
  // Get1Resource searches only the current file, which is the preferences file here.
  Handle h = Get1Resource(kSettingsResType, kSoundManagerSettingsResId);
  if (h && *h) {
    ReadSoundManagerSettingsImage(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)), &gSoundManagerSettings);
    ReleaseResource(h);
  }
  UseAppResFile();
}

int16_t SoundManagerInit(char* startupString) {
  gSoundManagerDriver.flags = 0;
  gSoundManagerDriver.driverId = kDriverIdSoundManager;
  gSoundManagerDriver.sampleBits = 16;
  gSoundManagerDriver.outputPair = 0;
  gSoundManagerDriver.sampleRate = 44100.0f;
  gSavedInputName[0] = 0;
  // startupString is a Pascal string whose first byte is its length, so length + 1 bytes are
  // copied.
  if (startupString) std::memcpy(gSavedInputName, startupString, size_t(uint8_t(startupString[0])) + 1);
  LoadSoundManagerSettings();
  gStoredDeviceCount = 0;
  return 0;
}

void ConfigureSoundInput() {
  // Automatic gain and the level meter are turned off, and play-through gets the value last read
  // from the device.
  int32_t off = 0, playThrough = gSoundInputPlayThrough;
  SPBSetDeviceInfo(gSoundInputDevice, siAGCOnOff, &off);
  SPBSetDeviceInfo(gSoundInputDevice, siLevelMeterOnOff, &off);
  SPBSetDeviceInfo(gSoundInputDevice, siPlayThruOnOff, &playThrough);
  SetSoundInputGain(gSoundManagerSettings.inputLevel);
}

int32_t CountInputDevicesSM() { return gStoredDeviceCount; }
// One output pair whenever any device is counted.
int32_t CountOutputPairsSM() { return gStoredDeviceCount > 0 ? 1 : 0; }
void ReadInputLevelsSM(void* input, uint16_t* left, uint16_t* right) {
  ReadInputLevels(static_cast<AudioInput*>(input), left, right);
}
int32_t GetBufferFramesSM() { return int32_t(gSoundManagerSettings.bufferFrames); }
// Changing the device format and opening an output channel both answer -4.
int16_t ApplyDeviceFormatSM(int32_t) { return kUnimplemented; }
int16_t OpenSM(EngineChannel*) { return kUnimplemented; }
int32_t NothingSM() { return 0; }
int16_t StartSM() { return 0; }
// Answers its mode argument unchanged.
int16_t StopSM(int32_t mode) { return int16_t(mode); }
void GetSampleRatesSM(void* record) {
  // The record's list handle is cleared: the driver lists no rates of its own.
  if (record) static_cast<AudioRateRecord*>(record)->rates = Handle();
}
int16_t GetSampleFormatsSM(void* record) { return SPBGetDeviceInfo(gSoundInputDevice, siSampleRateAvailable, record); }
int32_t GetIOLatencySM(void*) { return 0; }
int32_t RunSettingsDialogSM(void*) { return 0; }
int32_t PassValueSM(int32_t value) { return value; }
int16_t ArmRecordInputSM(void* input) { return SoundManagerArmInput(static_cast<AudioInput*>(input)); }
int16_t SetRecordInputChannelsSM(void* input, int32_t channel, int32_t stereo) {
  // Device channels 0 and 1 are passed as the pair used for a negative channel.
  AssignRecordInputChannels(static_cast<AudioInput*>(input), channel, stereo ? 2 : 1, 0, 1);
  return 0;
}
int32_t SoundManagerSetPlayRate(int32_t) { return 0; }  // no sound channel exists
int32_t CloseSM() { return 0; }
// index is zero-based while SPBGetIndexedDevice counts from 1; the icon handle it returns is
// disposed, and the name is copied as a Pascal string.
int16_t GetSoundInputDeviceName(int32_t index, char* nameOut, int32_t) {
  Str255 name = {0};
  Handle icon;
  OSErr err = SPBGetIndexedDevice(int16_t(index + 1), name, &icon);
  if (icon) DisposeHandle(icon);
  if (err != noErr) return kNoSoundInputDevice;
  if (nameOut) std::memcpy(nameOut, name, size_t(name[0]) + 1);
  return 0;
}
void GetOutputPairNameSM(int32_t, char* nameOut) {
  // The text is loaded before its length is read: as arguments of one call, the compiler may
  // read the length first.
  StringPtr name = LoadDeviceListString(kSoundInputPairName);
  std::memcpy(nameOut, name, size_t(name[0]) + 1);
}

// Runs once through gSoundManagerDriverFilled; Init later resets the flags and format fields.
bool FillSoundManagerDriver(AudioDriverOps& d) {
  d.Init = SoundManagerInit;
  d.CountInputDevices = CountInputDevicesSM;
  d.CountOutputPairs = CountOutputPairsSM;
  d.ReadInputLevels = ReadInputLevelsSM;
  d.GetBufferFrames = GetBufferFramesSM;
  d.ApplyDeviceFormat = ApplyDeviceFormatSM;
  d.Open = OpenSM;
  d.Nothing7 = NothingSM;
  d.Start = StartSM;
  d.Stop = StopSM;
  d.GetSampleRates = GetSampleRatesSM;
  d.GetSampleFormats = GetSampleFormatsSM;
  d.GetIOLatency = GetIOLatencySM;
  d.RunSettingsDialog = RunSettingsDialogSM;
  d.PassValue14 = PassValueSM;
  d.ArmRecordInput = ArmRecordInputSM;
  d.SetRecordInputChannels = SetRecordInputChannelsSM;
  d.SetPlayRate = SoundManagerSetPlayRate;
  d.Close = CloseSM;
  d.SelectInputDevice = GetSoundInputDeviceName;
  d.GetOutputPairName = GetOutputPairNameSM;
  d.driverId = kDriverIdSoundManager;
  d.sampleBits = 16;
  return true;
}

}  // namespace

// The table is filled during this file's static initialization.
static const bool gSoundManagerDriverFilled = FillSoundManagerDriver(gSoundManagerDriver);

AudioDriverOps* GetSoundManagerDriver() { return &gSoundManagerDriver; }

bool ReadSoundManagerSettingsImage(const uint8_t* image, int32_t size, SoundManagerSettings* settings) {
  if (!image || size < 0 || size > kSoundManagerSettingsSize) return false;
  uint8_t full[kSoundManagerSettingsSize] = {};
  WriteU32BE(full, settings->bufferFrames);
  WriteU16BE(full + 4, uint16_t(settings->inputLevel));
  full[6] = settings->extra[0];
  full[7] = settings->extra[1];
  // The current fields pre-fill the 8 bytes, so a short image changes only its leading bytes.
  std::memcpy(full, image, size_t(size));
  uint32_t frames = ReadU32BE(full);
  settings->bufferFrames = frames == 0 ? 1024 : frames;
  // The level is taken as stored, without clamping.
  settings->inputLevel = int16_t(ReadU16BE(full + 4));
  settings->extra[0] = full[6];
  settings->extra[1] = full[7];
  return true;
}

int32_t SoundInputGainForLevel(int32_t level) {
  // Level 50 gives (50 x 131072 + 100) / 200 = 32768, plus 32768 = 65536, which is 1.0. Level 100
  // gives 98304 (1.5), and level 0 gives 32768 (0.5).
  int64_t scaled = (int64_t(level) * 65536 * 2 + 100) / 200;  // level x 65536 / 100, rounded
  return int32_t(scaled) + 32768;
}

void SetSoundInputGain(int32_t level) {
  // With no device open, no gain is written.
  if (!gSoundInputDevice) return;
  int32_t gain = SoundInputGainForLevel(level);
  SPBSetDeviceInfo(gSoundInputDevice, siInputGain, &gain);
  // The same gain is written through both the mono and the stereo gain selectors.
  SPBSetDeviceInfo(gSoundInputDevice, siStereoInputGain, &gain);
}

void SetupSoundInputFormat(AudioInput* input) {
  if (!gSoundInputDevice || !input) return;
  int32_t on = 1, off = 0, rate = int32_t(kRate44100Fixed), quality = int32_t(kBestQuality);
  int16_t bits = 16, channels = int16_t(input->channels < 1 ? 1 : input->channels);
  SPBSetDeviceInfo(gSoundInputDevice, siContinuous, &on);
  SPBSetDeviceInfo(gSoundInputDevice, siSampleRate, &rate);
  SPBSetDeviceInfo(gSoundInputDevice, siSampleSize, &bits);
  SPBSetDeviceInfo(gSoundInputDevice, siQuality, &quality);
  SPBSetDeviceInfo(gSoundInputDevice, siAGCOnOff, &off);
  // Only when the device refuses the channel count is the count it reports written back into the
  // input.
  if (SPBSetDeviceInfo(gSoundInputDevice, siNumberChannels, &channels) != noErr &&
      SPBGetDeviceInfo(gSoundInputDevice, siNumberChannels, &channels) == noErr)
    input->channels = uint16_t(channels);
  int32_t bufferBytes = 0;
  // The rate read back is 16.16 fixed point, and its integer part becomes the input's rate:
  // 0xAC440000 gives 44100.
  if (SPBGetDeviceInfo(gSoundInputDevice, siSampleRate, &rate) == noErr) input->sampleRate = float(uint32_t(rate) >> 16);
  if (SPBGetDeviceInfo(gSoundInputDevice, siSampleSize, &bits) == noErr) input->sampleBits = uint16_t(bits);
  if (SPBGetDeviceInfo(gSoundInputDevice, siDeviceBufferInfo, &bufferBytes) == noErr)
    input->deviceBufferBytes = uint32_t(bufferBytes);
}

int16_t SoundManagerArmInput(AudioInput* input) {
  // Nothing is done while the transport's stop-at-cycle flag is set or the input is not armed.
  if ((gTransportClock.flags.load() & kClockFlagStopAtCycle) || !input || !input->armed) return 0;
  if (!gSoundInputDevice) {
    long ref = 0;
    // A failed open leaves gSoundInputDevice at 0 and answers 0, so the next arming tries again. A
    // freshly opened device is configured, but its format is set only on a later arming.
    if (SPBOpenDevice(gSavedInputName, 1, &ref) != noErr) return 0;
    gSoundInputDevice = ref;
    ConfigureSoundInput();
    return 0;
  }
  ConfigureSoundInput();
  SetupSoundInputFormat(input);
  return 0;
}

OSErr ReopenSoundInputDevice(bool* opened) {
  constexpr int16_t kReadPermission = 1;
  // Any open device is closed first, so at most one is open.
  if (gSoundInputDevice) SPBCloseDevice(gSoundInputDevice);
  gSoundInputDevice = 0;
  long ref = 0;
  OSErr err = SPBOpenDevice(gSavedInputName, kReadPermission, &ref);
  if (err != noErr) {
    // Clearing the saved name makes the retry open with an empty name.
    gSavedInputName[0] = 0;
    if (SPBOpenDevice(gSavedInputName, kReadPermission, &ref) != noErr) ref = 0;
  }
  gSoundInputDevice = ref;
  *opened = ref != 0;
  if (ref) {
    Str255 name = {0};
    // The saved name follows the device actually opened.
    if (SPBGetDeviceInfo(ref, siDeviceName, name) == noErr) std::memcpy(gSavedInputName, name, size_t(name[0]) + 1);
    int32_t playThrough = 0;
    if (SPBGetDeviceInfo(ref, siPlayThruOnOff, &playThrough) == noErr) gSoundInputPlayThrough = playThrough;
  }
  // Answers the first open's status, even when the retry succeeded.
  return err;
}

bool InstallSoundManagerDriverIfChosen(char* startupString) {
  KeyMap keys = {};
  GetKeys(keys);
  // The driver is installed only when that key is held at start-up.
  if (!IsKeyCodeInKeyMap(keys, kStartupKeyCode)) return false;
  AudioDriverOps* driver = GetSoundManagerDriver();
  if (!driver->Init || driver->Init(startupString) != 0) return false;
  driver->next = nullptr;
  // The device list is replaced by this driver alone.
  gOutputDevices = driver;
  return true;
}
