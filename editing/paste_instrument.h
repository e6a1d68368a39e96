// The instrument a pasted track plays: the clipboard's copy of the instrument record found in
// the instrument table, or added to it.
#pragma once

#include <cstdint>

// The table's instrument for record i of the clipboard's rack table: an instrument equal in
// name, part mask and each used part's channel, port, device kind and port value is reused,
// else a copy of the clipboard's record is added. -1 when the clipboard has no such
// instrument or the table cannot take it.
int32_t MatchPastedInstrument(int32_t clipboardIndex);
// The current track plays through the table the instruments the clipboard track (its fixed
// part) names, each matched by MatchPastedInstrument; a channel whose instrument cannot be
// had keeps its own.
void GivePastedInstruments(const uint8_t* clipboardTrack);
