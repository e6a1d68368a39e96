// IO procedures and output contributors: installing, starting and stopping them, and bringing
// a device's hardware up and down with them. Calls from a device thread (an IO procedure
// stopping itself) work on the slots' atomic words only and never lock or wait.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/audio_internal.h"
#include "platform/system/host_time.h"

namespace {

IOProcSlot* FindProcSlot(AudioDeviceRecord* device, AudioDeviceIOProc proc) {
  for (IOProcSlot& slot : device->procs) {
    if (slot.state.load(std::memory_order_acquire) == kSlotInstalled && slot.proc.load() == proc) return &slot;
  }
  return nullptr;
}

bool AnyProcStarted(const AudioDeviceRecord* device) {
  for (const IOProcSlot& slot : device->procs) {
    if (slot.state.load(std::memory_order_acquire) == kSlotInstalled && slot.started.load()) return true;
  }
  return false;
}

// 'goin' falls when no procedure is started any more.
void UpdateRunningAfterStop(AudioDeviceRecord* device) {
  if (!AnyProcStarted(device) && device->running.exchange(false)) {
    PostDevicePropertyNotice(device->id, kAudioDevicePropertyDeviceIsRunning);
  }
}

// The lock-free path for calls made on a device thread.
OSStatus StopOrRemoveOnDeviceThread(AudioDeviceRecord* device, AudioDeviceIOProc proc, bool remove) {
  IOProcSlot* slot = FindProcSlot(device, proc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  slot->started.store(false);
  if (remove) {
    UInt32 expected = kSlotInstalled;
    slot->state.compare_exchange_strong(expected, kSlotFree);
  }
  UpdateRunningAfterStop(device);
  return kAudioHardwareNoError;
}

AudioDeviceRecord* LookUp(AudioDeviceID id) {
  EnsureAudioHardware();
  return FindAudioDevice(id);
}

}  // namespace

bool ContributorsQuiet(const AudioDeviceRecord* device) {
  return device->restsWhenQuiet && device->quietAtWake.load() == device->outputWakes.load();
}

bool DeviceHasWork(const AudioDeviceRecord* device) {
  if (AnyProcStarted(device)) return true;
  if (ContributorsQuiet(device)) return false;
  for (const ContributorSlot& slot : device->contributors) {
    if (slot.state.load(std::memory_order_acquire) == kSlotInstalled) return true;
  }
  return false;
}

namespace {

// Polls done() until it holds or kDeviceWaitNanos have passed; answers done().
template <typename Done>
bool PollWithinDeviceWait(Done done) {
  UInt64 deadline = HostTimeNanos() + kDeviceWaitNanos;
  while (!done()) {
    if (HostTimeNanos() >= deadline) return false;
    timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

}  // namespace

bool WaitForUseToEnd(const std::atomic<UInt64>& sequence) {
  UInt64 seen = sequence.load();
  return (seen & 1) == 0 || PollWithinDeviceWait([&] { return sequence.load() != seen; });
}

bool WaitForCycleBoundary(AudioDeviceRecord* device) {
  if (OnDeviceThread(device)) return false;
  return WaitForUseToEnd(device->cycleSequence);
}

namespace {

// The device thread was still inside a cycle when the removal's wait ran out: what the
// removed code uses must outlive that cycle, so its caller keeps it.
void SayCycleOutlastedRemoval(const AudioDeviceRecord* device, const char* what) {
  std::fprintf(stderr, "Zarin: audio device %u was still inside a cycle when its %s was removed; "
               "what it uses is kept\n", unsigned(device->id), what);
}

void TellDeviceDone(Boolean* deviceDone, bool done) {
  if (deviceDone != nullptr) *deviceDone = done;
}

}  // namespace

// hardwareIdle is raised before the work is judged: a wake either comes before the judgement
// (the contributors are then not quiet) or sees the raised word and posts its notice.
void SyncDeviceHardware(AudioDeviceRecord* device) {
  device->syncsBegun.fetch_add(1);
  device->hardwareIdle.store(true);
  bool work = DeviceHasWork(device) && device->alive.load();
  if (work && !device->hardwareRunning) {
    device->idleNoticePosted.store(false);
    if (device->ops->startHardware(device) == kAudioHardwareNoError) device->hardwareRunning = true;
  } else if (work) {
    device->idleNoticePosted.store(false);
  } else if (device->hardwareRunning) {
    device->ops->stopHardware(device);
    device->hardwareRunning = false;
  }
  device->hardwareIdle.store(!device->hardwareRunning);
  device->syncsEnded.fetch_add(1);
}

// Once its client is active, a JACK device starts and stops by the client joining or leaving
// the server's cycle (a deactivation, an activation and the connections made again), which a
// loaded server can keep for seconds. Callers other than the notification thread leave that
// to it, through a wake notice (whose handler starts or stops the hardware as the device's
// work asks), so that the program's main thread does not wait on the server; with the queue
// full it is done here. The first start activates the client at once: its ports can be
// connected as soon as the start returns.
namespace {

bool HardwareFollowsLater(AudioDeviceRecord* device) {
  return device->kind == kBackendJack && !OnNotificationThread() && JackClientIsActive();
}

// Posts the device a wake notice, whose handler brings the hardware in line with the slots
// on the notification thread; false when the queue is full.
bool LeaveHardwareToNotice(AudioDeviceRecord* device) {
  if (device->wakeNoticePosted.exchange(true)) return true;  // one is on its way
  if (PostAudioNotice(kNoticeDeviceWake, device->id, 0, false, 0)) return true;
  device->wakeNoticePosted.store(false);
  return false;
}

void SyncDeviceHardwareSoon(AudioDeviceRecord* device) {
  if (!HardwareFollowsLater(device) || !LeaveHardwareToNotice(device)) SyncDeviceHardware(device);
}

// The slots are atomic words and the device thread reads them without the lock, so a call
// that finds the lock held past its bound (the notification thread inside the server's calls)
// still changes them, and leaves the hardware to the wake notice: a start, a stop or a removal
// is never dropped while its caller goes on as if it had been made. With the queue full the
// hardware follows at the next notice; a running device meanwhile plays its other work.
struct DeviceHold {
  std::unique_lock<std::timed_mutex> lock;
  bool held = false;
};

void HoldDevice(AudioDeviceRecord* device, DeviceHold* hold) {
  hold->lock = std::unique_lock<std::timed_mutex>(device->mutex, std::chrono::milliseconds(kDeviceLockWaitMillis));
  hold->held = hold->lock.owns_lock();
  if (!hold->held) SayDeviceBusy(device, "its hardware follows from the notification thread");
}

void FollowSlots(AudioDeviceRecord* device, const DeviceHold& hold) {
  if (hold.held) SyncDeviceHardwareSoon(device);
  else LeaveHardwareToNotice(device);
}

// A start whose caller found the lock held past its bound. A caller told success goes on as if
// the device runs (the procedure is called from the next buffer on and 'goin' follows), so the
// start answers success only when the hardware runs: at once when it already did, else once a
// sync of the hardware that began after the procedure was started (the wake notice's, when
// the lock is free) has ended with it running. When that sync could not start it, the start
// is undone and fails, as a start the hardware refuses on a free device does. When the
// notification thread did not get to it within the device wait, the procedure stays started,
// the notice stays queued, and the caller is told the start is still under way.
OSStatus StartOnBusyDevice(AudioDeviceRecord* device, IOProcSlot* slot) {
  if (!device->hardwareIdle.load()) return kAudioHardwareNoError;
  const UInt64 begun = device->syncsBegun.load();
  if (LeaveHardwareToNotice(device)) {
    if (!PollWithinDeviceWait([&] { return device->syncsEnded.load() > begun; })) return kAudioDeviceStillStarting;
    if (!device->hardwareIdle.load()) return kAudioHardwareNoError;
  }
  slot->started.store(false);
  WaitForCycleBoundary(device);
  UpdateRunningAfterStop(device);
  std::fprintf(stderr, "Zarin: audio device %u could not start while it was busy; the start is given up\n",
               unsigned(device->id));
  return kAudioHardwareUnspecifiedError;
}

}  // namespace

void HandleDeviceIdleNotice(AudioDeviceRecord* device) {
  std::lock_guard<std::timed_mutex> hold(device->mutex);
  SyncDeviceHardware(device);
}

void HandleDeviceWakeNotice(AudioDeviceRecord* device) {
  std::lock_guard<std::timed_mutex> hold(device->mutex);
  device->wakeNoticePosted.store(false);
  SyncDeviceHardware(device);
}

void WakeDeviceOutput(AudioDeviceID id) {
  AudioDeviceRecord* device = FindAudioDevice(id);
  if (device == nullptr || !device->restsWhenQuiet) return;
  device->outputWakes.fetch_add(1);
  if (device->hardwareIdle.load() && !device->wakeNoticePosted.exchange(true) &&
      !PostAudioNotice(kNoticeDeviceWake, device->id, 0, false, 0)) {
    device->wakeNoticePosted.store(false);  // dropped by a full queue: the next wake posts again
  }
}

void StopAllDeviceProcs(AudioDeviceRecord* device) {
  for (IOProcSlot& slot : device->procs) slot.started.store(false);
  UpdateRunningAfterStop(device);
}

void ClearDeviceSlots(AudioDeviceRecord* device) {
  std::unique_lock<std::timed_mutex> hold;
  if (!TakeDeviceLock(device, &hold)) return;  // at the end of the run: the slots go with it
  for (IOProcSlot& slot : device->procs) {
    slot.started.store(false);
    slot.state.store(kSlotClaimed);
  }
  for (ContributorSlot& slot : device->contributors) slot.state.store(kSlotClaimed);
  WaitForCycleBoundary(device);
  for (IOProcSlot& slot : device->procs) slot.state.store(kSlotFree);
  for (ContributorSlot& slot : device->contributors) slot.state.store(kSlotFree);
  UpdateRunningAfterStop(device);
  SyncDeviceHardware(device);
}

OSStatus AudioDeviceAddIOProc(AudioDeviceID id, AudioDeviceIOProc proc, void* clientData) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (proc == nullptr || OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  DeviceHold hold;  // an installed procedure asks nothing of the hardware
  HoldDevice(device, &hold);
  if (FindProcSlot(device, proc) != nullptr) return kAudioHardwareIllegalOperationError;
  for (IOProcSlot& slot : device->procs) {
    UInt32 expected = kSlotFree;
    if (!slot.state.compare_exchange_strong(expected, kSlotClaimed)) continue;
    slot.proc.store(proc);
    slot.clientData.store(clientData);
    slot.started.store(false);
    slot.streamOn[kSideOutput].store(true);
    slot.streamOn[kSideInput].store(true);
    slot.state.store(kSlotInstalled, std::memory_order_release);
    return kAudioHardwareNoError;
  }
  return kAudioHardwareIllegalOperationError;
}

OSStatus AudioDeviceRemoveIOProc(AudioDeviceID id, AudioDeviceIOProc proc, Boolean* deviceDone) {
  TellDeviceDone(deviceDone, false);
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (OnAnyDeviceThread()) return StopOrRemoveOnDeviceThread(device, proc, true);  // inside a cycle
  DeviceHold hold;
  HoldDevice(device, &hold);
  IOProcSlot* slot = FindProcSlot(device, proc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  slot->started.store(false);
  UInt32 expected = kSlotInstalled;
  if (!slot->state.compare_exchange_strong(expected, kSlotClaimed)) return kAudioHardwareIllegalOperationError;
  bool done = WaitForCycleBoundary(device);
  if (!done) SayCycleOutlastedRemoval(device, "procedure");
  TellDeviceDone(deviceDone, done);
  slot->state.store(kSlotFree);
  UpdateRunningAfterStop(device);
  FollowSlots(device, hold);
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceStart(AudioDeviceID id, AudioDeviceIOProc proc) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (OnAnyDeviceThread()) {
    // Only a device that is running its cycles can take a start from its own thread.
    IOProcSlot* slot = FindProcSlot(device, proc);
    if (slot == nullptr || !OnDeviceThread(device)) return kAudioHardwareIllegalOperationError;
    slot->started.store(true);
    return kAudioHardwareNoError;
  }
  DeviceHold hold;
  HoldDevice(device, &hold);
  if (!device->alive.load()) return kAudioHardwareBadDeviceError;
  IOProcSlot* slot = FindProcSlot(device, proc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  if (slot->started.exchange(true)) return kAudioHardwareNoError;
  if (!hold.held) return StartOnBusyDevice(device, slot);
  if (HardwareFollowsLater(device)) {
    SyncDeviceHardwareSoon(device);  // the procedure is called once the client is in the cycle
    return kAudioHardwareNoError;
  }
  SyncDeviceHardware(device);
  if (!device->hardwareRunning) {
    slot->started.store(false);
    return kAudioHardwareUnspecifiedError;
  }
  return kAudioHardwareNoError;
}

OSStatus AudioDeviceStop(AudioDeviceID id, AudioDeviceIOProc proc) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (OnAnyDeviceThread()) return StopOrRemoveOnDeviceThread(device, proc, false);
  DeviceHold hold;
  HoldDevice(device, &hold);
  IOProcSlot* slot = FindProcSlot(device, proc);
  if (slot == nullptr) return kAudioHardwareIllegalOperationError;
  slot->started.store(false);
  WaitForCycleBoundary(device);
  UpdateRunningAfterStop(device);
  FollowSlots(device, hold);
  return kAudioHardwareNoError;
}

namespace {

// One of proc and channelsProc is set: the contributor's form.
OSStatus AddContributor(AudioDeviceID id, AudioOutputContributorProc proc, AudioOutputChannelsProc channelsProc,
                        void* context) {
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if ((proc == nullptr && channelsProc == nullptr) || OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  DeviceHold hold;
  HoldDevice(device, &hold);
  for (ContributorSlot& slot : device->contributors) {
    if (slot.state.load() == kSlotInstalled && slot.proc.load() == proc && slot.channelsProc.load() == channelsProc &&
        slot.context.load() == context) {
      return kAudioHardwareIllegalOperationError;
    }
  }
  for (ContributorSlot& slot : device->contributors) {
    UInt32 expected = kSlotFree;
    if (!slot.state.compare_exchange_strong(expected, kSlotClaimed)) continue;
    slot.proc.store(proc);
    slot.channelsProc.store(channelsProc);
    slot.context.store(context);
    slot.state.store(kSlotInstalled, std::memory_order_release);
    device->outputWakes.fetch_add(1);  // not quiet until a cycle has heard it
    FollowSlots(device, hold);
    return kAudioHardwareNoError;
  }
  return kAudioHardwareIllegalOperationError;
}

OSStatus RemoveContributor(AudioDeviceID id, AudioOutputContributorProc proc, AudioOutputChannelsProc channelsProc,
                           void* context, Boolean* deviceDone) {
  TellDeviceDone(deviceDone, false);
  AudioDeviceRecord* device = LookUp(id);
  if (device == nullptr) return kAudioHardwareBadDeviceError;
  if (OnAnyDeviceThread()) return kAudioHardwareIllegalOperationError;
  DeviceHold hold;
  HoldDevice(device, &hold);
  for (ContributorSlot& slot : device->contributors) {
    if (slot.proc.load() != proc || slot.channelsProc.load() != channelsProc || slot.context.load() != context) continue;
    UInt32 expected = kSlotInstalled;
    if (!slot.state.compare_exchange_strong(expected, kSlotClaimed)) continue;
    bool done = WaitForCycleBoundary(device);
    if (!done) SayCycleOutlastedRemoval(device, "output");
    TellDeviceDone(deviceDone, done);
    slot.state.store(kSlotFree);
    FollowSlots(device, hold);
    return kAudioHardwareNoError;
  }
  return kAudioHardwareIllegalOperationError;
}

}  // namespace

OSStatus AddDeviceOutputContributor(AudioDeviceID id, AudioOutputContributorProc proc, void* context) {
  if (proc == nullptr) return kAudioHardwareIllegalOperationError;
  return AddContributor(id, proc, nullptr, context);
}

OSStatus RemoveDeviceOutputContributor(AudioDeviceID id, AudioOutputContributorProc proc, void* context,
                                       Boolean* deviceDone) {
  return RemoveContributor(id, proc, nullptr, context, deviceDone);
}

OSStatus AddDeviceOutputChannelsContributor(AudioDeviceID id, AudioOutputChannelsProc proc, void* context) {
  if (proc == nullptr) return kAudioHardwareIllegalOperationError;
  return AddContributor(id, nullptr, proc, context);
}

OSStatus RemoveDeviceOutputChannelsContributor(AudioDeviceID id, AudioOutputChannelsProc proc, void* context,
                                               Boolean* deviceDone) {
  return RemoveContributor(id, nullptr, proc, context, deviceDone);
}
