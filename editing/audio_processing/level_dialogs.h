// The dialogs of the audio menu's level commands and strip silence: normalise (each track or
// together, the selection's peak shown), gain change, fade (curve and kind) and the strip
// silence settings (threshold in decibels with a slider, shortest stretch). OK stores the
// settings and, but for strip silence's settings, runs the command. Main thread.
#pragma once

#include <cstdint>

// 1 when OK ended the dialog, 0 for Cancel, negative when it could not be shown.
int32_t NormalizeDialog(bool together);
int32_t GainChangeDialog();
int32_t FadeDialog();
int32_t StripSilenceDialog();
