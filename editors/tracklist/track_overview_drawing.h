// The track window's overview: the bar ruler with its numbered bar cells and the song's length
// mark, and one strip per track row drawn as blocks of the track's event index, coloured by
// what the events are (notes, nested sequences, variable-length events, others).
#pragma once

#include <cstdint>

struct OverviewFrame;

// The colour of an event index class (0 notes .. 3 others).
struct OverviewRGB {
  uint16_t red, green, blue;
};
OverviewRGB OverviewClassColor(uint16_t cls);

// The ruler, the length mark and the strips of the rows shown (the track window's port current).
void DrawTrackOverview(const OverviewFrame& f, int16_t bottom);
