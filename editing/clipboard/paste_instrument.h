// The instrument a pasted track plays: the clipboard's copy of the instrument record found in
// the instrument table, or added to it.
//
// MatchPastedInstrument reuses an equal entry, else adds a copy (AddPastedInstrument of
// song/instruments). A track whose instrument the table cannot take keeps the routing it had; an
// instrument added by a paste leaves again with its Undo.
#pragma once

#include <cstdint>

#include "song/model/song_layout.h"

// The table's instrument for record i of the clipboard's rack table: an instrument equal in
// name, part mask and each used part's channel, port, device kind and port value is reused,
// else a copy of the clipboard's record is added. -1 when the clipboard has no such
// instrument or the table cannot take it.
int32_t MatchPastedInstrument(int32_t clipboardIndex);
// The current track plays through the table the instruments the clipboard track (its fixed
// part) names, each matched by MatchPastedInstrument; false when one of them cannot be had (its
// channel keeps its own word).
bool GivePastedInstruments(const uint8_t* clipboardTrack);

// The current track's routing through the instrument table: its flag and instrument words.
struct TrackRouting {
  uint8_t playsInstrument = 0;
  uint8_t instruments[2 * kTrackInstrumentSlots] = {};
};
void KeepTrackRouting(TrackRouting* kept);
void RestoreTrackRouting(const TrackRouting& kept);
// GivePastedInstruments; when an instrument cannot be had, the track's routing goes back to
// kept, so that no channel plays an unrelated entry.
void GivePastedInstrumentsOrKeep(const uint8_t* clipboardTrack, const TrackRouting& kept);
