/*
 * Puts the built-in synth's sound on an audio device. It prepares the synth at the device's rate,
 * registers a wake procedure so each queued synth event wakes that device, and adds
 * RenderSynthIntoMix as an output contributor. gSynthOutputDevice remembers the device that
 * start-up connected, so MoveBuiltInSynthToOutput can disconnect it and reconnect elsewhere.
 * gSynthWakeDevice is atomic because wakes come from any thread.
 */
#include "audio/devices/builtin_synth_output.h"

#include <atomic>
#include <cstdio>

#include "audio/devices/coreaudio_devices.h"
#include "platform/coreaudio/core_audio.h"
#include "platform/coreaudio/null_device.h"
#include "platform/coremidi/builtin_synth.h"

namespace {

// Stays kAudioDeviceUnknown until ConnectBuiltInSynthToOutput succeeds; while it does,
// MoveBuiltInSynthToOutput does nothing.
AudioDeviceID gSynthOutputDevice = kAudioDeviceUnknown;  // where the program connected it

// Runs on the device's real-time thread.
Boolean RenderSynthIntoMix(float* left, float* right, UInt32 frames, Float64 sampleRate,
                           UInt64 firstFrameHostTime, void*) {
  return RenderBuiltInSynthAt(left, right, frames, sampleRate, firstFrameHostTime);
}

// Any thread, each event queued for the synth: a device resting in silence plays again.
std::atomic<AudioDeviceID> gSynthWakeDevice{kAudioDeviceUnknown};
void WakeSynthDevice() { WakeDeviceOutput(gSynthWakeDevice.load(std::memory_order_relaxed)); }

// Answers 0 when the rate cannot be read.
Float64 DeviceRate(AudioDeviceID device) {
  Float64 rate = 0;
  UInt32 size = sizeof rate;
  if (AudioDeviceGetProperty(device, 0, false, kAudioDevicePropertyNominalSampleRate, &size, &rate) != 0)
    return 0;
  return rate;
}

void SayWhereSoundGoes(AudioDeviceID device) {
  if (device == GetNullAudioDevice()) {
    std::fprintf(stderr, "Zarin: sound plays through the null device and is not heard\n");
    return;
  }
  Str255 name;
  GetDevicePascalString(device, 0, kSideOut, kAudioDevicePropertyDeviceNameCFString, sizeof name, name);
  std::fprintf(stderr, "Zarin: sound plays through %.*s\n", int(name[0]), reinterpret_cast<const char*>(name + 1));
}

}  // namespace

OSStatus ConnectBuiltInSynthToDevice(AudioDeviceID device) {
  Float64 rate = DeviceRate(device);
  // A rate of 0 skips preparation, so the synth keeps whatever rate it was last prepared at.
  if (rate > 0) PrepareBuiltInSynth(rate);
  gSynthWakeDevice.store(device);
  SetBuiltInSynthWakeProc(WakeSynthDevice);
  return AddDeviceOutputContributor(device, RenderSynthIntoMix, nullptr);
}

OSStatus DisconnectBuiltInSynthFromDevice(AudioDeviceID device) {
  AudioDeviceID woken = device;  // the synth's events no longer wake a device it left
  // Clears the wake target only if it still names this device, so disconnecting an old device
  // after another was connected does not stop wakes for the new one.
  gSynthWakeDevice.compare_exchange_strong(woken, kAudioDeviceUnknown);
  return RemoveDeviceOutputContributor(device, RenderSynthIntoMix, nullptr);
}

void ConnectBuiltInSynthToOutput() {
  // The device lists are built only when no output device is known yet.
  if (gCoreAudioDevices.outputDevice == kAudioDeviceUnknown) {
    BuildAudioDeviceLists();
    CountOutputPairs();
  }
  AudioDeviceID device = gCoreAudioDevices.outputDevice;
  if (device == kAudioDeviceUnknown) {
    std::fprintf(stderr, "Zarin: no audio output device, nothing will be heard\n");
    return;
  }
  if (ConnectBuiltInSynthToDevice(device) != 0) {
    std::fprintf(stderr, "Zarin: the audio output device could not be started, nothing will be heard\n");
    return;
  }
  gSynthOutputDevice = device;
  SayWhereSoundGoes(device);
}

void MoveBuiltInSynthToOutput(AudioDeviceID device) {
  // Acts only when a connection exists and the device really changes.
  if (gSynthOutputDevice == kAudioDeviceUnknown || device == gSynthOutputDevice) return;
  DisconnectBuiltInSynthFromDevice(gSynthOutputDevice);
  gSynthOutputDevice = kAudioDeviceUnknown;
  // If the new device is unknown or fails to connect, the synth stays disconnected and later moves
  // do nothing.
  if (device != kAudioDeviceUnknown && ConnectBuiltInSynthToDevice(device) == 0) gSynthOutputDevice = device;
}
