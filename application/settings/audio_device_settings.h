// The settings the audio set-up keeps for each audio device: a 128-byte big-endian record,
// stored as an 'mAdP' resource of the preferences file named by the device's name. The
// record carries the advanced settings' four numbers, two engine words, the ids of the
// device's channel name lists, and the buffer size and sample rate the device last ran with.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory/mac_types.h"

constexpr ResType kAudioDeviceSettingsType = FourCC("mAdP");
constexpr int32_t kAudioDeviceRecordSize = 128;

// Field offsets.
constexpr int32_t kAdpAdvancedFirst = 0;    // u32
constexpr int32_t kAdpAdvancedSecond = 4;   // u32, also copied to +40
constexpr int32_t kAdpEngineA = 8;          // u32
constexpr int32_t kAdpEngineB = 12;         // u32, 1 when both engine words are 0
constexpr int32_t kAdpBlockFrames = 16;     // u32, 1024 at every load
constexpr int32_t kAdpAdvancedThird = 24;   // u16
constexpr int32_t kAdpAdvancedFourth = 26;  // u16
constexpr int32_t kAdpInputNamesId = 28;    // i16 'aIsN' id, 0 for none
constexpr int32_t kAdpOutputNamesId = 30;   // i16 'aOsN' id, 0 for none
constexpr int32_t kAdpBufferFrames = 32;    // i32
constexpr int32_t kAdpSampleRate = 36;      // f32
constexpr int32_t kAdpAdvancedCopy = 40;    // u32

struct AudioDeviceRecord {
  uint8_t bytes[kAudioDeviceRecordSize] = {};
};

// The defaults a loaded record gets: offset 12 = 1 when 8 and 12 are both 0; 16 = 1024; a
// buffer below 8 frames becomes engineFrames, a rate of 0 or less engineRate.
void ApplyAudioDeviceDefaults(AudioDeviceRecord* record, int32_t engineFrames, float engineRate);

// The device's record from the preferences file (zeros when it has none, when the file is not
// open, or for the part a short resource lacks), with the defaults applied.
void LoadAudioDeviceSettings(ConstStr255Param deviceName, AudioDeviceRecord* record, int32_t engineFrames,
                             float engineRate);
// For the host audio driver's devices: the user's channel names of the record ('aIsN' and
// 'aOsN' by the ids at offsets 28 and 30, from the preferences file) become the device's
// names for its inputs and output pairs; a missing list leaves none. With the Option key
// held both ids are cleared first, so that the device's own names come back.
void LoadDeviceChannelNames(AudioDeviceRecord* record, bool optionKeyDown);
// Stores the record (with the engine's buffer size and rate written in) as the device's
// 'mAdP', replacing the one it had; fnfErr when the preferences file is not open.
OSErr SaveAudioDeviceSettings(ConstStr255Param deviceName, AudioDeviceRecord* record, int32_t engineFrames,
                              float engineRate);

// A sample rate as the rate pop-up lists it: a whole number, or two decimals when it has a
// fraction.
std::string FormatSampleRate(float rate);
