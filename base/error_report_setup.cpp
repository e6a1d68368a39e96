#include "base/error_report_setup.h"

#include "base/audio_setup_output.h"
#include "base/new_song_defaults.h"

// Interim: the audio set-up dialog (application/settings) does not fill this output record
// yet; it stays zero until the dialog keeps its output choice here.
uint8_t gAudioSetupOutput[4] = {};

void ApplyAudioSetupOutputToNewTracks() {
  gNewSongDefaults.trackType = gAudioSetupOutput[3];
  gNewSongDefaults.trackMidiOutput = 0;
  gNewSongDefaults.trackByte136 = 0;
}
