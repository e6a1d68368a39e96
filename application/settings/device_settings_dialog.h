// The host audio driver's device settings (dialog 569, the driver record's settings slot,
// reached from the audio set-up's "Device Settings…"): the output device, the buffer size with
// its latency, the input device's clock source and data source (written to the device at
// once), the two input channels, input off, the frames skipped after a start, the stop delay,
// the audio mode and the option byte. OK takes the frames to skip (0..100000), the stop delay
// (0..60) and the audio mode (1..5) only within their ranges: a number outside, or a text that
// is no number, is refused with the range in an alert, the field focused and the dialog left
// open with nothing changed. OK with every number in range applies what changed (stopping
// the devices and the engine thread when the buffer size, the audio mode or the option byte
// changed, so that the next start uses them) and saves the settings ('BMID' 3019); Cancel
// puts the channels and input off back. Main thread.
#pragma once

#include <cstdint>

// The dialog record the driver's slot hands over: its done word becomes 1.
struct DeviceSettingsRequest {
  int32_t done = 0;
};

// Runs the dialog for a DeviceSettingsRequest (null allowed); answers 1 for OK, 0 otherwise.
int32_t RunCoreAudioSettingsDialog(void* dialogRecord);
// Installs it as the driver's settings dialog (gDeviceSettingsHooks).
void InstallDeviceSettingsDialog();
