// The time selection across the selected tracks as the track window's overview shows it: a
// region of each visible selected track's row between the selection's start and end x (the
// start held at the strips' origin, a selection under a pixel widened to 3), filled with the
// highlight colour under the strips and outlined with a dotted pattern that turns one step
// every 6 ticks while the window is idle.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct OverviewFrame;

// The outline's pattern (0x7F, 0xDF, 0xF7, 0xFD repeated) turned by phase bytes.
Pattern OverviewOutlinePattern(int32_t phase);
// The selection's x span at the frame: false without a time selection.
bool GetOverviewSelectionSpan(const OverviewFrame& f, int16_t* left, int16_t* right);
// The selection's region (empty without a time selection or selected visible tracks) for the
// rows above bottom; the caller disposes it.
RgnHandle NewOverviewSelectionRgn(const OverviewFrame& f, int16_t bottom);
// The point lies in the selection's region.
bool IsPointInOverviewSelection(Point local, const OverviewFrame& f, int16_t bottom);
// Fills the region with the highlight colour (before the strips are drawn).
void FillOverviewSelection(const OverviewFrame& f, int16_t bottom);
// Outlines the region with the pattern at its present phase.
void OutlineOverviewSelection(const OverviewFrame& f, int16_t bottom);
// The idle step: every 6 ticks the pattern turns and the outline is drawn again in the track
// window's port.
void TurnOverviewSelectionOutline(uint32_t now);
