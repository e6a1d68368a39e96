// The general settings record ('BMID' 128 "Setup" of the preferences file) between the
// program's settings: the fonts, the audio, resolution and meter settings, the record-pass
// options and the editing dialogs' values are taken from it at start-up and written back at
// quit.
#pragma once

#include "song/prefs/startup_settings.h"

// Start-up: the windows' text size and font (a font unknown here becomes the application
// font). A missing or damaged record changes nothing.
void ReadFontSettings();
// Start-up: the sample rate, then the saved resolution and meter, the record-pass options,
// the click flags and the editing dialogs' values (the sync source, output pair, device name,
// song file version and tempo are kept in the record only). A damaged record is reported on the console and changes nothing; the follow-up steps (the
// resolution in force, applied again) run in every case.
void ApplyGeneralSettings();
// With the start-up settings read: the transform dialogs' controller number N takes the
// saved lane controller (a number above 127 is left alone). The N-only flag comes back with
// the general settings record above.
void RestoreTransformController(const PrefsSettings* s);
// Quit: the record is written with the settings in force when any of them changed (only with
// the save-settings option, word 0 bit 0x10); an error is reported.
void SaveSetupResource();
