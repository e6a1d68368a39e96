/*
 * Writes one line holding the song list settings' play mode, pause, flags and time mode, in that
 * order.
 */
#include "application/state_dump/song_list_state_dump.h"

#include "editors/song_list_settings.h"

void AppendSongListStateDump(std::string* out) {
  const SongListSettings& s = gSongListSettings;
  *out += "songlist " + std::to_string(s.playMode) + " " + std::to_string(s.pause) + " " +
          std::to_string(s.flags) + " " + std::to_string(s.timeMode) + "\n";
}
