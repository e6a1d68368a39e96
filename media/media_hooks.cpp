#include "media/media_hooks.h"

#include "media/background_jobs.h"
#include "media/ogg_stream_decode.h"

#include "song/model/media_hooks.h"

namespace {

// Audio tracks are shown with their waveforms: a track's region list takes part in the time
// selection's conversions.
bool IsAudioOnScreen() { return true; }

}  // namespace

void InstallMediaHooks() {
  gSongMediaHooks.isAudioShown = IsAudioOnScreen;
  gSongMediaHooks.waitForOverviewThread = WaitForOverviewThread;
  InstallOggStreamHooks();
}
