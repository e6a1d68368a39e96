// The track window's overview: the marker band with the song's markers, the bar ruler with
// its numbered bar cells and the song's length mark, the corner buttons and the position
// readout, one strip per track row (track_overview_strips), the time selection over the
// selected tracks (track_overview_selection) and the play-position bars
// (track_overview_follow).
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct OverviewFrame;

// The marker band (the 16 pixels above the ruler, right of the origin).
Rect GetOverviewMarkerBand(const OverviewFrame& f);
// The marker whose label lies under x in the band (labels measured by their text width), or -1.
int32_t FindOverviewMarkerAt(int16_t x, const OverviewFrame& f);
// Everything right of the track cells (the track window's port current).
void DrawTrackWindowOverview(const OverviewFrame& f);
// The strips, selection and play bars of the rows again (after a selection change), clipped to
// the strips.
void RedrawOverviewStrips(const OverviewFrame& f);
