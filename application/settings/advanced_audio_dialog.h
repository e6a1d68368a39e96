// The audio device's advanced settings (the Advanced… button of the audio set-up, DLOG 152):
// four numbers of the device's own settings record, kept in the preferences on OK.
#pragma once

#include <cstdint>

#include "application/settings/audio_device_settings.h"

// One number of the dialog: its item, the record offset it edits, its width and range.
struct AdvancedAudioField {
  int16_t item;
  int32_t offset;
  bool wide;  // a u32 field; else u16
  int32_t minimum, maximum;
};
constexpr int32_t kAdvancedAudioFieldCount = 4;
extern const AdvancedAudioField kAdvancedAudioFields[kAdvancedAudioFieldCount];

int32_t GetAdvancedAudioValue(const AudioDeviceRecord& record, const AdvancedAudioField& field);
// Stores the value (already inside the field's range) at the field's offset; the second
// number is also copied to offset 40.
void SetAdvancedAudioValue(AudioDeviceRecord* record, const AdvancedAudioField& field, int32_t value);

// Runs the dialog on the record of the device named deviceName (a nested dialog of the audio
// set-up). OK stores the four numbers and saves the record (true then) when each is within its
// range; a number out of its range, or a text that is no number, is refused with the range in
// an alert, the field focused and the dialog left open with nothing stored.
bool RunAdvancedAudioDialog(AudioDeviceRecord* record, ConstStr255Param deviceName, int32_t engineFrames,
                            float engineRate);
