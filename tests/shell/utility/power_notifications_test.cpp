/*
 * Tests the power-notification handling. It covers registration on the system bus when no bus is
 * reachable, and the handler's effect on global app and audio state for each power message. It
 * also covers a private bus whose PrepareForSleep signal reaches the handler through the run loop.
 * The tests reset and restore the globals they touch, because that state persists across tests in
 * one process.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "platform/power/system_power.h"
#include "application/app/power_notifications.h"
#include "base/app_state.h"
#include "tests/platform/power/private_system_bus.h"
#include "tests/test_support.h"

namespace {

TEST(PowerNotifications, WithoutASystemBusRegistrationSaysNothingAndDeregistrationDoesNothing) {
  zarin_test::TempFolder folder;
  // Points the system bus address at a socket path that does not exist, so connecting fails.
  zarin_test::ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder.File("no_bus"));
  PowerRegistration record;
  // Registration must print nothing, even when it cannot connect.
  testing::internal::CaptureStdout();
  RegisterSystemPower(&record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(record.port, 0u);
  EXPECT_EQ(gRootPowerConnection, 0u);
  DeregisterSystemPower(&record);  // must not touch a connection that never existed
  DeregisterActiveSystemPower();
  EXPECT_EQ(record.port, 0u);
}

// An open output device that notes its stops and whether the audio was suspended then.
int gDeviceStops = 0;
bool gStoppedSuspended = false;
// Stands in for the device's Stop. It counts each stop and records whether the audio was already
// suspended and the mode was 0 at that moment.
int16_t NoteDeviceStop(int32_t mode) {
  ++gDeviceStops;
  gStoppedSuspended = gAudioSuspended != 0 && mode == 0;
  return 0;
}

TEST(PowerNotifications, MessagesStopOutputsAndNeverVetoSleep) {
  // gAppState[4] holds the sleep-pending flag; it is cleared so that only the messages below can
  // set it.
  gAppState[4] = 0;
  gOutputDevicesRunning = 1;
  gAudioSuspended = 0;
  AudioDriverOps device;
  EngineChannel channel;
  device.Stop = NoteDeviceStop;
  device.channelList = &channel;
  // The real device list is saved here and put back at the end of the test.
  AudioDriverOps* const savedDevices = gOutputDevices;
  gOutputDevices = &device;
  // The can-sleep query must leave everything as it was; the handler never refuses sleep.
  HandleSystemPowerMessage(nullptr, 0, kIOMessageCanSystemSleep, 0);
  EXPECT_EQ(gAppState[4], 0);
  EXPECT_EQ(gOutputDevicesRunning, 1);
  // Will-sleep must set sleep pending, mark the audio suspended and stop the running outputs, in
  // that order as the stop callback sees it.
  HandleSystemPowerMessage(nullptr, 0, kIOMessageSystemWillSleep, 0);
  EXPECT_TRUE(gAppState[4] & kAppWord4SleepPending);
  EXPECT_EQ(gOutputDevicesRunning, 0);
  EXPECT_EQ(gAudioSuspended, 1);
  EXPECT_EQ(1, gDeviceStops) << "the open output device is stopped";
  EXPECT_TRUE(gStoppedSuspended) << "a forced stop: the audio was marked suspended first";
  HandleSystemPowerMessage(nullptr, 0, 0xE0000290, 0);  // any other message: nothing
  EXPECT_TRUE(gAppState[4] & kAppWord4SleepPending);
  // Power-on must clear only the pending flag; the device is not stopped a second time.
  HandleSystemPowerMessage(nullptr, 0, kIOMessageSystemHasPoweredOn, 0);
  EXPECT_FALSE(gAppState[4] & kAppWord4SleepPending);
  EXPECT_EQ(gOutputDevicesRunning, 0);  // outputs restart through the audio paths, not here
  EXPECT_EQ(1, gDeviceStops);
  gOutputDevices = savedDevices;
  gAudioSuspended = 0;
}

TEST(PowerNotifications, SleepSignalOnTheBusGoesThroughTheHandler) {
  // The test runs its own system bus; if it cannot start, the test fails here.
  zarin_test::PrivateSystemBus bus;
  ASSERT_TRUE(bus.ok());
  gAppState[4] = 0;
  gOutputDevicesRunning = 1;
  PowerRegistration record;
  testing::internal::CaptureStdout();
  RegisterSystemPower(&record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(record.port, 0u);
  ASSERT_NE(gRootPowerConnection, 0u);
  ASSERT_TRUE(bus.EmitPrepareForSleep(true));
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The signal arrives asynchronously, so the run loop's power sources are serviced for up to two
  // seconds until the flag appears.
  while (!(gAppState[4] & kAppWord4SleepPending) && std::chrono::steady_clock::now() < end)
    ServiceRunLoopPowerSources(50);
  EXPECT_TRUE(gAppState[4] & kAppWord4SleepPending);
  EXPECT_EQ(gOutputDevicesRunning, 0);
  // Deregistration must zero both the record's port and gRootPowerConnection.
  DeregisterSystemPower(&record);
  EXPECT_EQ(record.port, 0u);
  EXPECT_EQ(gRootPowerConnection, 0u);
  gAppState[4] = 0;
}

}  // namespace
