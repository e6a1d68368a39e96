#include "base/error_report_setup.h"

#include "base/audio_setup_output.h"
#include "base/new_song_defaults.h"

// No dialog of the program keeps an output choice in this record, so it stays zero and new
// tracks after report 110 take type 0.
uint8_t gAudioSetupOutput[4] = {};

void ApplyAudioSetupOutputToNewTracks() {
  gNewSongDefaults.trackType = gAudioSetupOutput[3];
  gNewSongDefaults.trackMidiOutput = 0;
  gNewSongDefaults.trackByte136 = 0;
}
