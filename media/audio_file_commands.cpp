/*
 * Stubs for File-menu item 21: running it does nothing, and it is never enabled.
 */
#include "media/audio_file_commands.h"

void RunAudioFileCommand21(int32_t) {}

bool IsAudioFileCommand21Enabled() { return false; }
