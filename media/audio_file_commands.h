// The audio-file commands of the File menu.
#pragma once

#include <cstdint>

// File-menu item 21 (item 12 is ImportAudioFileCommand, item 14 ExportTrackAudioCommand of
// media/processing). The program renders no song into an audio file, so nothing is done.
void RunAudioFileCommand21(int32_t arg);
// Always false: the item has no command (see RunAudioFileCommand21).
bool IsAudioFileCommand21Enabled();
