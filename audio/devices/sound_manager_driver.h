// The second audio driver (driver id 13): the Sound Manager's. It offers the Sound Input
// Manager's devices for record inputs and keeps 16-bit, 44100 Hz as its format; it has no
// output of its own (its Open answers -4, so the engine plays nothing through it). Start-up
// makes it the only driver when the key with virtual key code 0 is held down. Its settings
// record is 'BMID' 3013 of the preferences: buffer frames (u32, 1024 when stored as 0), the
// input level (i16, 0..100) and two bytes, big-endian. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct AudioDriverOps;
struct AudioInput;

constexpr int16_t kSoundManagerSettingsResId = 3013;
constexpr int32_t kSoundManagerSettingsSize = 8;
constexpr int16_t kNoSoundInputDevice = 33;

struct SoundManagerSettings {
  uint32_t bufferFrames = 1024;
  int16_t inputLevel = 0;  // 0..100
  uint8_t extra[2] = {0, 0};
};
extern SoundManagerSettings gSoundManagerSettings;
// The driver's record (gSoundManagerDriver).
AudioDriverOps* GetSoundManagerDriver();
// The open Sound Input Manager device (0 while none is open), shared with recording.
extern long gSoundInputDevice;

// The input device's play-through setting ('plth') as the audio set-up last read it from the
// device (0 until then); configuring the input writes it back to the device.
extern int32_t gSoundInputPlayThrough;
// The audio set-up's sound input: the saved input device is opened again for reading (one open
// before is closed); when that fails, the saved name is cleared and the first device tried.
// The device opened names the saved input from then on, and its play-through setting is read.
// Answers the failure of the saved device's open (noErr when it opened), *opened whether a
// device is open afterwards.
OSErr ReopenSoundInputDevice(bool* opened);

// A stored image into the settings: one longer than the record is ignored (false), a shorter
// one fills its beginning; buffer frames 0 read as 1024.
bool ReadSoundManagerSettingsImage(const uint8_t* image, int32_t size, SoundManagerSettings* settings);
// The gain a level 0..100 gives, as 16.16: level x 65536 / 100 rounded, plus 32768.
int32_t SoundInputGainForLevel(int32_t level);
// Writes the gain of the level to the open device's 'gain' and 'sgai'.
void SetSoundInputGain(int32_t level);
// Arms the record input on the sound input device: nothing while the transport holds its
// ticks (flags bit 30) or when the input is not armed; opens the saved device when none is
// open (a failure leaves none: the next arming tries again) and configures it.
int16_t SoundManagerArmInput(AudioInput* input);
// Start-up's driver choice: with the key of virtual key code 0 held down and the Sound
// Manager's Init answering 0, it becomes the only entry of the device list (true).
bool InstallSoundManagerDriverIfChosen(char* startupString);
// The sound input device's set-up for a record input: continuous recording, 44100 Hz, 16 bits,
// best quality, automatic gain off and the input's channel count (read back when the device
// refuses it); then the rate, sample size and device buffer bytes are read back into the input.
// Nothing without an open device.
void SetupSoundInputFormat(AudioInput* input);
