#include "media/audio_file_commands.h"

void RunAudioFileCommand14() {}
void RunAudioFileCommand21(int32_t) {}

bool IsAudioFileCommand21Enabled() { return false; }
