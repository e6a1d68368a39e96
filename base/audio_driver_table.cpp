#include "base/audio_driver_table.h"

// The one host driver, by id and name. Its procedures are in its driver record of
// audio/devices (audio_driver.h); the channel counts there bound the saved output pair when
// the driver starts.
const AudioDriverRecord gAudioDriverTable[] = {
    {19, "Audio Output"},
};
const int32_t gAudioDriverCount = 1;
