#include "media/processing/audio_track_commands.h"

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "base/iteration_abort.h"
#include "media/track_audio/track_audio.h"
#include "song/model/song_context.h"
#include "song/model/track_iterators.h"

void RunAudioTrackCommand(UndoableEdit edit) {
  RunUndoableEdit(edit);
  SetSongModified();
}

OSErr ForEachSelectedAudioTrack(TrackCallback callback, void* arg, const OSErr* status) {
  gIterationAbort = 0;
  ForEachSelectedTrack(callback, arg);
  gIterationAbort = 0;
  return status ? *status : OSErr(noErr);
}

int32_t KeepFirstStatus(void* arg, OSErr status) {
  OSErr* kept = static_cast<OSErr*>(arg);
  if (kept && *kept == noErr) *kept = status;
  return status;
}

bool IsCurrentTrackAudioReady() {
  TrackAudioView v = ViewTrackAudio(CurrentTrackAudio());
  return v && v.Regions();
}

void NormalizeCurrentTrackRegions() {
  if (Handle list = TrackAudioRegionList(CurrentTrackAudio())) NormalizeRegionList(list, false);
}
