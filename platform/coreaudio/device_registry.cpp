// The device table: one record per device seen in this run, found by id without locks (the
// device threads look devices up too), and the start and end of the layer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/audio_internal.h"

namespace {

// Ids are table indices offset by this value: FindAudioDevice maps id 0x42 to index 2, and any id
// below it finds nothing.
constexpr AudioDeviceID kFirstDeviceID = 0x40;
constexpr UInt32 kMaxDevices = 256;

// Records are filled in index order, and each is stored before gDeviceCount is raised. A lock-free
// reader that sees a count therefore sees every record below it.
std::atomic<AudioDeviceRecord*> gDeviceTable[kMaxDevices];
std::atomic<UInt32> gDeviceCount{0};
// Serialises discovery, start and unload (never taken on a device thread).
std::recursive_mutex gRegistryMutex;
std::atomic<bool> gStarted{false};
bool gExitHookInstalled = false;

void UnloadAtExit() { AudioHardwareUnload(); }

}  // namespace

// An id below the first or at or past the published count gives nullptr, so device threads can
// look up without the registry lock.
AudioDeviceRecord* FindAudioDevice(AudioDeviceID id) {
  if (id < kFirstDeviceID) return nullptr;
  UInt32 index = id - kFirstDeviceID;
  if (index >= gDeviceCount.load(std::memory_order_acquire)) return nullptr;
  return gDeviceTable[index].load(std::memory_order_acquire);
}

std::vector<AudioDeviceRecord*> AllAudioDevices() {
  std::vector<AudioDeviceRecord*> all;
  UInt32 count = gDeviceCount.load(std::memory_order_acquire);
  for (UInt32 i = 0; i < count; ++i) all.push_back(gDeviceTable[i].load(std::memory_order_acquire));
  return all;
}

// A record whose key matches is returned as it is, so a device found again keeps its id. Once
// kMaxDevices records exist, a new key gives nullptr.
AudioDeviceRecord* ObtainAudioDevice(const std::string& key, AudioBackendKind kind) {
  std::lock_guard<std::recursive_mutex> hold(gRegistryMutex);
  for (AudioDeviceRecord* device : AllAudioDevices()) {
    if (device->key == key) return device;
  }
  UInt32 index = gDeviceCount.load();
  if (index >= kMaxDevices) return nullptr;
  auto* device = new AudioDeviceRecord;  // lives for the whole run
  device->id = kFirstDeviceID + index;
  device->key = key;
  device->kind = kind;
  // The record is published before the count (both release), so FindAudioDevice never reads an
  // empty slot below the count.
  gDeviceTable[index].store(device, std::memory_order_release);
  gDeviceCount.store(index + 1, std::memory_order_release);
  return device;
}

void SayDeviceBusy(const AudioDeviceRecord* device, const char* outcome) {
  std::fprintf(stderr, "Zarin: the audio device '%s' stayed busy for %u ms; %s\n", device->name.c_str(),
               unsigned(kDeviceLockWaitMillis), outcome);
}

// This waits at most kDeviceLockWaitMillis. On timeout it reports the device busy and returns
// false, with hold not owning the mutex.
bool TakeDeviceLock(AudioDeviceRecord* device, std::unique_lock<std::timed_mutex>* hold) {
  *hold = std::unique_lock<std::timed_mutex>(device->mutex, std::chrono::milliseconds(kDeviceLockWaitMillis));
  if (hold->owns_lock()) return true;
  SayDeviceBusy(device, "the call was given up");
  return false;
}

// A side with no channels still gets one sample per frame, so its buffer is never empty.
// procScratch matches outputMix in size.
void AllocateCycleBuffers(AudioDeviceRecord* device) {
  size_t frames = device->capacityFrames;
  size_t outs = device->sides[kSideOutput].channels;
  size_t ins = device->sides[kSideInput].channels;
  device->outputMix.assign(frames * (outs == 0 ? 1 : outs), 0.0f);
  device->procScratch.assign(device->outputMix.size(), 0.0f);
  device->inputBuffer.assign(frames * (ins == 0 ? 1 : ins), 0.0f);
  device->contributorLeft.assign(frames, 0.0f);
  device->contributorRight.assign(frames, 0.0f);
}

void EnsureAudioHardware() {
  // This fast path needs no lock. The check is repeated under the lock so that only one caller
  // does the start.
  if (gStarted.load(std::memory_order_acquire)) return;
  std::lock_guard<std::recursive_mutex> hold(gRegistryMutex);
  if (gStarted.load()) return;
  StartNotificationThread();
  CreateNullDevice();
  // The exit hook is installed once per run, even though an unload clears gStarted and a later
  // call starts the layer again.
  if (!gExitHookInstalled) {
    gExitHookInstalled = true;
    std::atexit(UnloadAtExit);
  }
  gStarted.store(true, std::memory_order_release);
  RefreshAudioDevices();
}

std::vector<AudioDeviceRecord*> RefreshAudioDevices() {
  std::lock_guard<std::recursive_mutex> hold(gRegistryMutex);
  DiscoverJackDevice();
  std::vector<AudioDeviceRecord*> alsaFound;
  DiscoverAlsaDevices(&alsaFound);

  std::vector<AudioDeviceRecord*> listed;
  // Listed devices are returned grouped as JACK, then ALSA, then null, each group in table order.
  for (int pass = 0; pass < 3; ++pass) {
    AudioBackendKind kind = pass == 0 ? kBackendJack : (pass == 1 ? kBackendAlsa : kBackendNull);
    for (AudioDeviceRecord* device : AllAudioDevices()) {
      if (device->kind == kind && device->listed.load()) listed.push_back(device);
    }
  }
  return listed;
}

void AudioHardwareUnload() {
  std::lock_guard<std::recursive_mutex> hold(gRegistryMutex);
  if (!gStarted.load()) return;
  for (AudioDeviceRecord* device : AllAudioDevices()) ClearDeviceSlots(device);
  CloseJackDevice();
  StopNullDevice();
  StopNotificationThread();
  // gStarted is cleared last, once everything has stopped, so a later EnsureAudioHardware starts
  // the layer afresh.
  gStarted.store(false, std::memory_order_release);
}
