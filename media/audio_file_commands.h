// The audio-file commands of the File menu.
#pragma once

#include <cstdint>

// File-menu item 21 (item 12 is ImportAudioFileCommand, item 14 ExportTrackAudioCommand of
// media/processing). Interim: not built yet; nothing is done.
void RunAudioFileCommand21(int32_t arg);
// Interim: false while item 21's command is not built.
bool IsAudioFileCommand21Enabled();
