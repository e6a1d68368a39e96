/*
 * Two commands do nothing, the timebase option number is ignored, and device sets open the drum
 * set manager.
 */
#include "song_dialogs/song_setup_commands.h"

#include "song/conductor/timebase.h"
#include "song_dialogs/drum_set_manager.h"

void RunInstrumentMenuCommand() {}

void RunStartupSettingsCommand(int32_t) {}

void ApplyTimebaseOption(int16_t) { ApplyTimebase(); }

void RunDeviceSetsDialog() { RunDrumSetManager(); }
