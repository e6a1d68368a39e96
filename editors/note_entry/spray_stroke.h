// The spray tool's strokes in the run, clipboard-run and brush modes (tool 6 with one of them
// chosen in the spray dialog; the single mode paints with PaintNotes): while the button is
// held, on every pass in the brush mode and whenever the mouse moved in the others, the current
// track's events are put back to their state at the click and the brush engine
// (performance/spray_brush) inserts the notes for the mouse's place, which are drawn at once.
// The settings' root and scale (or the key and scale in force) are the walker's for the stroke,
// with off-scale notes snapped; the key and the snapping are put back afterwards and the scale
// record goes back to the major steps. In the clipboard-run mode each step of the walk places
// a copy of the clipboard's notes moved to the step's pitch.
// The whole stroke is one undoable step.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

// Sprays at the window point of the current pane until the button is released; answers 1 when
// the track changed.
int32_t SprayNotes(Point where);
