// The audio-file commands of the File menu.
#pragma once

#include <cstdint>

// File-menu items 14 and 21 (item 12 is ImportAudioFileCommand). Interim: not built yet;
// nothing is done.
void RunAudioFileCommand14();
void RunAudioFileCommand21(int32_t arg);
// Interim: false while item 21's command is not built.
bool IsAudioFileCommand21Enabled();
