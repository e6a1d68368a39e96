// The audio device set-up (Options item 16, DLOG 140): the audio device, its sample rate and
// buffer size, and whether the device's own settings record is kept in the preferences.
#pragma once

// Runs the dialog. True when OK changed the rate or the buffer size (the timebase has to
// follow the new settings).
bool RunAudioSetupDialog();
