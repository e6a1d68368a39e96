/*
 * Keeps the driver state word, which SetAudioDriverState changes only along the steps
 * AudioDriverTransitionAllowed lists; a polling wait lets other threads see a state arrive. Also
 * holds the audio mode byte and start-up's linked list of drivers. The stop path runs StopInput,
 * then StopOutput, then StoppedInCallback, and from there to NothingStarted or Prime.
 */
#include "audio/devices/audio_driver.h"

#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_io.h"
#include "audio/engine/engine_run_state.h"
#include "platform/threads/thread_pauses.h"

AudioDriverOps* gOutputDevices = nullptr;
std::atomic<int32_t> gAudioDriverState{kDriverNothingStarted};
// Defaults of 1024 frames and 44100 Hz until a driver applies a device's format.
std::atomic<int32_t> gAudioBufferFrames{1024};
float gAudioSampleRate = 44100.0f;

int32_t GetAudioDriverState() { return gAudioDriverState.load(); }

// StopInput, StopOutput and StoppedInCallback accept only their next stop step, so the stop
// sequence cannot jump back to Idle or RunningAtRate. Unknown states allow nothing.
bool AudioDriverTransitionAllowed(int32_t from, int32_t to) {
  switch (from) {
    case kDriverNothingStarted: return to == kDriverPrime;
    case kDriverIdle: return to == kDriverPrime || to == kDriverInputOnly || to == kDriverNothingStarted ||
                             to == kDriverStopInput || to == kDriverStopOutput;
    case kDriverPrime: return to == kDriverWarmUp || to == kDriverIdle || to == kDriverStopInput ||
                              to == kDriverStopOutput || to == kDriverNothingStarted;
    case kDriverWarmUp: return to == kDriverHandOff || to == kDriverRunningAtRate || to == kDriverIdle ||
                               to == kDriverStopInput || to == kDriverStopOutput || to == kDriverNothingStarted;
    case kDriverHandOff:
    case kDriverHandOff5: return to == kDriverHandOff || to == kDriverHandOff5 || to == kDriverRunningAtRate ||
                                 to == kDriverIdle || to == kDriverStopInput || to == kDriverStopOutput ||
                                 to == kDriverNothingStarted;
    case kDriverRunningAtRate: return to == kDriverIdle || to == kDriverStopInput || to == kDriverStopOutput ||
                                      to == kDriverNothingStarted;
    case kDriverInputOnly: return to == kDriverIdle || to == kDriverPrime || to == kDriverStopInput ||
                                  to == kDriverStopOutput || to == kDriverNothingStarted;
    case kDriverStopInput: return to == kDriverStopOutput || to == kDriverStoppedInCallback;
    case kDriverStopOutput: return to == kDriverStoppedInCallback;
    case kDriverStoppedInCallback: return to == kDriverNothingStarted || to == kDriverPrime;
    default: return false;
  }
}

bool SetAudioDriverState(int32_t state) {
  int32_t from = gAudioDriverState.load();
  // Storing the same state again always succeeds. A step the table lacks, such as RunningAtRate to
  // Prime, leaves the word as it was and answers false.
  if (from != state && !AudioDriverTransitionAllowed(from, state)) return false;
  gAudioDriverState.store(state);
  return true;
}

int32_t WaitForAudioDriverState(int32_t wanted, int32_t orWanted, int32_t maxPolls) {
  // At the default of 40000 polls of 50 microseconds each, the wait lasts at least 2 seconds
  // before it gives up.
  if (maxPolls <= 0) maxPolls = 40000;
  int32_t state = gAudioDriverState.load();
  for (int32_t i = 0; i < maxPolls && state != wanted && state != orWanted; ++i) {
    PauseThreadMicros(50);
    state = gAudioDriverState.load();
  }
  return state;
}

int32_t GetAudioMode() {
  int32_t mode = gAudioModeRecord[3];
  // A stored 0 reads as mode 3.
  return mode == 0 ? 3 : mode;
}

void SetAudioMode(int32_t mode) { gAudioModeRecord[3] = uint8_t(mode); }

int16_t gLastAudioDriverOpen = 0;

bool NoOutputDeviceAvailable() { return gOutputDevices == nullptr; }

int32_t InstallAudioDrivers(char* startupString) {
  AudioDriverOps* drivers[] = {&gCoreAudioDriver};
  for (AudioDriverOps* driver : drivers) {
    // A driver without Init counts as a failure with -4 and is not listed.
    int16_t err = driver->Init ? driver->Init(startupString) : int16_t(-4);
    // Keeps the answer of the last Init, whether it failed or not.
    gLastAudioDriverOpen = err;
    if (err != 0 && err != kNoInputDeviceFound) continue;
    bool listed = false;
    for (AudioDriverOps* d = gOutputDevices; d; d = d->next) listed = listed || d == driver;
    // The membership check keeps a driver from entering twice if start-up runs again.
    if (listed) continue;
    // Drivers are pushed at the head, so the list runs in the reverse of the array's order.
    driver->next = gOutputDevices;
    gOutputDevices = driver;
  }
  int32_t count = 0;
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next) ++count;
  return count;
}

void CloseOutputDevices() {
  for (AudioDriverOps* d = gOutputDevices; d; d = d->next)
    if (d->Close) d->Close();
}
