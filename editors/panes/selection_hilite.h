// The time selection in the main editor's panes: its rectangle in the current pane and its
// hilite.
#pragma once

#include <cstdint>

#include "editors/timeline/click_state.h"

// The pitch range of the time selection in note and drum views is gFilterLowNote and
// gFilterHighNote of the click state.

// gScratchRect = the time selection's rectangle in the current pane, always inside the pane:
// from the x of its start (at least the pane's left) to the x of its end (start + 1 without a
// selection; at most the pane's right); in note views of a track that plays no audio, over
// the rows of the pitch range; in drum views with a drum map, over the drum rows whose notes
// lie in the pitch range (from the first such row to the last; none when no row's note does),
// or the pane's height for the whole range 0..127; else over the pane's height.
void SetScratchToSelection();
// Inverts the selection's rectangle; in a drum view only the rows whose notes lie in the
// pitch range, which need not be adjacent when the map's rows are not in note order.
void HiliteSelection();
// The selection hilited in every selected pane (gPaneVisitMask); the current pane stays.
void HiliteSelectionInPanes();
void EraseSelection();
void InvalidateSelection();
// Sets the pitch range to 0..127; when it changed the panes are redrawn and true returned.
bool ResetSelectionPitchRange();
