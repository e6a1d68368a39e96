/*
 * Copies the current song's stored settings into the program-wide state when it becomes current.
 * LoadSongSettings handles the song-level values and redraws the song's windows.
 * ActivateCurrentSong calls it first, then adds the locator memories, the time selection,
 * optionally the record track, the sync source and the instrument window. Both return at once when
 * there is no current song.
 */
#include "application/app/song_activation.h"

#include "editors/views/track_switches.h"
#include "editors/song_list_durations.h"
#include "application/app/locator_memories.h"
#include "base/new_song_defaults.h"
#include "editing/punch_dialog.h"
#include "toolkit/windows/song_window_title.h"
#include "song/conductor/timebase.h"
#include "song/model/track_template.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/sync_source.h"
#include "application/menus/track_menu_state.h"
#include "song/events/time_selection.h"
#include "media/movie/song_movie.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/window_redraw.h"

namespace {

// The tempo factor that stands for 100 %, used when a song stores 0.
constexpr uint16_t kFullTempoFactor = 2048;

bool SongHasMovie() { return gCurrentMovie != 0; }

}  // namespace

void LoadSongSettings() {
  if (!gCurrentSong) return;
  RebuildTrackNumberMap();
  ResetTrackTemplate();
  gNewSongDefaults.headerByte49 = gCurrentSong[kSongPrefByte49];
  gNewSongDefaults.headerByte219 = gCurrentSong[kSongDisplayShift];
  TakePunchRangeFromSong();
  ApplyTimebase();
  // In section mode the clock's tempo scale is left as it is.
  if (!gSectionMode) {
    uint16_t factor = ReadU16BE(gCurrentSong + kSongTempoFactor);
    gTransportClock.tempoScale = factor ? factor : kFullTempoFactor;
  }
  UpdateSongDuration();  // leaves the conductor at the song's first tick
  SetSongWindowTitle();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  InvalidateSongListWindow();
}

void ActivateCurrentSong(bool reselectTrack) {
  if (!gCurrentSong) return;
  LoadSongSettings();
  LoadLocatorMemoriesFromSong();
  CommitTimeSelection();
  if (reselectTrack) SetRecordTrack(int8_t(gCurrentSong[kSongRecordTrack]));
  UpdateSyncModeForSong();
  InvalidateInstrumentWindow();
}

void UpdateSyncModeForSong() {
  int16_t source = GetSyncSource(), next = source;
  // Cases: when the track scan answers true, an internal or movie source becomes the sample clock
  // and any other source stays. Otherwise the sample clock and the external device become
  // internal, and so does a movie source when the song has no movie. An internal source with a
  // movie present becomes the movie.
  if (ScanTracksForMenuState(true)) {
    if (source == kSyncSourceInternal || source == kSyncSourceMovie) next = kSyncSourceSampleClock;
  } else if (source == kSyncSourceSampleClock || source == kSyncSourceExternalDevice ||
             (source == kSyncSourceMovie && !SongHasMovie())) {
    next = kSyncSourceInternal;
  } else if (source == kSyncSourceInternal && SongHasMovie()) {
    next = kSyncSourceMovie;
  }
  if (next != source) SetSyncSource(next);
}
