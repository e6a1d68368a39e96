#include "base/audio_driver_table.h"

// The one host driver. Interim: its record has no channel-count procedures yet (the counts
// the host driver of audio/devices knows), so nothing bounds a saved output pair by them.
const AudioDriverRecord gAudioDriverTable[] = {
    {19, "Audio Output"},
};
const int32_t gAudioDriverCount = 1;
