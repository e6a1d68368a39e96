/*
 * Registers the program for system power messages and keeps the connection in gRootPowerConnection
 * and the record in gActiveRegistration, so the fatal stop can undo the registration without
 * holding the record. The callback marks sleep as pending in app-state word 4, suspends audio and
 * stops the output devices before allowing sleep, and a power-on clears the mark. A failed
 * registration leaves the record's port at 0, which makes a later DeregisterSystemPower return at
 * once.
 */
#include "application/app/power_notifications.h"

#include "audio/engine/engine_run_state.h"
#include "platform/power/system_power.h"
#include "base/app_state.h"

uint32_t gRootPowerConnection = 0;

namespace {

PowerRegistration* gActiveRegistration = nullptr;

}  // namespace

void RegisterSystemPower(PowerRegistration* record) {
  IONotificationPortRef port = 0;
  io_object_t notifier = 0;
  // The refcon goes to the system widened through uintptr_t to a pointer; the callback below
  // ignores it.
  gRootPowerConnection = IORegisterForSystemPower(reinterpret_cast<void*>(uintptr_t(record->refcon)), &port,
                                                  HandleSystemPowerMessage, &notifier);
  if (gRootPowerConnection == 0) {  // no logind on this system: nothing to be told, nothing to say
    record->port = 0;
    record->notifier = 0;
    return;
  }
  record->port = port;
  record->notifier = notifier;
  AddRunLoopPowerSource(IONotificationPortGetRunLoopSource(port));
  gActiveRegistration = record;
}

void DeregisterSystemPower(PowerRegistration* record) {
  if (!record || record->port == 0 || gRootPowerConnection == 0) return;
  // The run-loop source belongs to the port, so it is taken off the run loop before the port is
  // destroyed further down.
  RemoveRunLoopPowerSource(IONotificationPortGetRunLoopSource(record->port));
  io_object_t notifier = record->notifier;
  IODeregisterForSystemPower(&notifier);
  IOServiceClose(gRootPowerConnection);
  IONotificationPortDestroy(record->port);
  gRootPowerConnection = 0;
  record->port = 0;
  record->notifier = 0;
  if (gActiveRegistration == record) gActiveRegistration = nullptr;
}

void DeregisterActiveSystemPower() {
  if (gActiveRegistration) DeregisterSystemPower(gActiveRegistration);
}

void HandleSystemPowerMessage(void*, uint32_t, uint32_t messageType, intptr_t messageArgument) {
  switch (messageType) {
    case kIOMessageSystemWillSleep:
      gAppState[4] |= kAppWord4SleepPending;
      MarkAudioSuspend();
      SetOutputDevicesRunning(0);
      // Answering with the message's argument lets sleep go ahead, and the outputs are already
      // stopped by this point.
      IOAllowPowerChange(gRootPowerConnection, messageArgument);
      break;
    case kIOMessageCanSystemSleep:
      IOAllowPowerChange(gRootPowerConnection, messageArgument);
      break;
    case kIOMessageSystemHasPoweredOn:
      gAppState[4] &= uint16_t(~kAppWord4SleepPending);
      break;
    default:
      break;
  }
}
