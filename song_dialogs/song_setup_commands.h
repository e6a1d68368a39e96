// The song set-up commands: the instrument commands, the start-up settings, the timebase
// options and the device sets.
#pragma once

#include <cstdint>

// Tools item 7. No instrument command is named for the item, so nothing is done and the item
// stays off (application/menus/commandless_items).
void RunInstrumentMenuCommand();
// Tools item 8 (mode 0) and item 10 (mode 1, followed by opening the start-up song). No dialog
// edits the start-up settings (they are read at start-up, song/prefs), so nothing is changed.
void RunStartupSettingsCommand(int32_t mode);
// Options item 10 (option 1) and the audio set-up's follow-up (option 3): the timebase is
// derived again from the current song's resolution.
void ApplyTimebaseOption(int16_t option);
constexpr int16_t kTimebaseMenuOption = 1;
constexpr int16_t kTimebaseAfterAudioSetup = 3;
// Options item 12: the drum set manager (song_dialogs/drum_set_manager), where the drum sets
// that device sets name are kept.
void RunDeviceSetsDialog();
