// After trouble with the audio device: the small-buffer warning (dialog 607, which offers the
// device settings) and the command the program posts after repeated overloads ('GltD').
// Main thread.
#pragma once

#include <cstdint>

// The request of a health check: with quiet non-zero no warning is shown.
struct AudioHealthRequest {
  int32_t first = 0;
  int32_t quiet = 0;
};

// Overloads from which the 'GltD' command is posted.
constexpr uint32_t kGlitchOverloads = 6;

// An aggregate input device makes the audio start afresh. Unless the request is quiet, the
// warning is switched on (bit 0 of the preferences' audio warnings byte clear) and the device
// buffer is below 512 frames: dialog 607 shows the overload count until Continue (item 1) or
// Device Settings (item 4, which opens the driver's settings dialog); its box 5 switches the
// warning off for good. The overload count starts again from 0. Answers the item that ended
// the warning, 0 when none was shown.
int32_t CheckAudioDeviceHealth(AudioHealthRequest* request);
// Posts 'GltD' once the overloads reached kGlitchOverloads, unless either of the two
// preference bytes that keep it quiet is set.
void PostGlitchCommand();
// Playback stopped: with the host audio driver in use, the glitch command and, when overloads
// while priming suspended the audio (gAudioOverloadTrouble, taken here), the health check.
void CheckAudioAfterStop();
