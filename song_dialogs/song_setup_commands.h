// The song set-up commands: the instrument commands, the start-up settings, the timebase
// options and the device sets.
#pragma once

#include <cstdint>

// Tools item 7. Interim: nothing is done until the instrument table's commands (song/instruments)
// are built.
void RunInstrumentMenuCommand();
// Tools item 8 (mode 0) and item 10 (mode 1, followed by opening the start-up song).
// Interim: the start-up settings dialog (song/prefs) is not built yet; nothing is changed.
void RunStartupSettingsCommand(int32_t mode);
// Options item 10 (option 1) and the audio set-up's follow-up (option 3): the timebase is
// derived again from the current song's resolution.
void ApplyTimebaseOption(int16_t option);
constexpr int16_t kTimebaseMenuOption = 1;
constexpr int16_t kTimebaseAfterAudioSetup = 3;
// Options item 12: the drum set manager (song_dialogs/drum_set_manager), where the drum sets
// that device sets name are kept.
void RunDeviceSetsDialog();
