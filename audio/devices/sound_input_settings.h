// The sound input's settings record, kept as the preferences resource 'BMID' 3013 (the Sound
// Manager driver's record, sound_manager_driver.h, seen with the meaning of its last two bytes): an 8-byte
// big-endian image of the buffer size in frames (u32, 1024 when stored as 0), the input level
// (i16, 0..100), the option switches (u8, bit n for switch n, 0..4; the first on by default) and the input choice (u8:
// 0 the device's own input, 1 the plug-in device's). A stored resource larger than the record
// is ignored, a smaller one fills the record's beginning. Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int16_t kSoundInputSettingsResId = 3013;
constexpr int32_t kSoundInputSettingsSize = 8;
constexpr int16_t kMaxInputLevel = 100;
constexpr int32_t kSoundInputSwitches = 5;

struct SoundInputSettings {
  uint32_t bufferFrames = 1024;
  int16_t inputLevel = kMaxInputLevel;
  uint8_t switches = 1;  // the first switch is on until the user turns it off
  uint8_t inputChoice = 0;
};
extern SoundInputSettings gSoundInputSettings;

// Record image <-> fields. Reading fills the record's beginning from a shorter image and
// ignores one longer than the record (false, nothing changed); buffer frames 0 read as 1024,
// the level is held to 0..100, bits above the five switches and choices above 1 are dropped.
bool ReadSoundInputSettingsImage(const uint8_t* image, int32_t size, SoundInputSettings* settings);
void WriteSoundInputSettingsImage(const SoundInputSettings& settings, uint8_t image[kSoundInputSettingsSize]);

// Loads gSoundInputSettings from the preferences file (defaults when absent; false then) and
// writes it back.
bool LoadSoundInputSettings();
OSErr SaveSoundInputSettings();
