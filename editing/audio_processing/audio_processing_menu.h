// The Audio Processing menu (Edit > Audio Processing): each item's command over the selected
// audio tracks. Main thread.
#pragma once

#include <cstdint>

// Runs item (1 normalise each track, 2 normalise together, 4 gain change, 5 fade, 7 split
// stereo, 8 consolidate, 9 strip silence settings, 10 strip silence, 11 audio to MIDI; 3 and
// 6 do nothing). The caller has checked the track and the time selection.
void RunAudioProcessingItem(int16_t item);
