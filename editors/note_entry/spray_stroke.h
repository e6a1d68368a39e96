// The spray tool's strokes in the run, clipboard-run and brush modes (tool 6 with one of them
// chosen in the spray dialog; the single mode paints with PaintNotes): while the button is
// held, on every pass in the brush mode and whenever the mouse moved in the others, the current
// track's events are put back to their state at the click and the brush engine
// (performance/spray_brush) inserts the notes for the mouse's place, which are drawn at once.
// The settings' root and scale (or the key and chord of the chord marker in force at the
// click) are the walker's for the stroke, with off-scale notes snapped; the key and the
// snapping are put back afterwards and the scale record goes back to the major steps. In the
// clipboard-run mode each step of the walk places a copy of the clipboard's notes moved to the
// step's pitch.
// The whole stroke is one undoable step.
#pragma once

#include <cstdint>

#include "performance/scales/scale_walker.h"
#include "platform/quickdraw/quickdraw_types.h"

// What a stroke changes for its duration, to be put back.
struct SprayStrokeScale {
  uint8_t key;
  Scale scale;
  uint16_t editFlags;
};
// The scale a stroke from tick walks: with the settings' own root and scale, those; otherwise
// the key and chord of the chord marker in force at tick, or the key's scale without one.
// Off-scale notes are snapped meanwhile.
SprayStrokeScale EnterSprayStrokeScale(int32_t tick);
// The key byte and the snapping as they were; the scale record keeps its preset and goes back
// to the major steps, as after every scaled edit.
void LeaveSprayStrokeScale(const SprayStrokeScale& saved);

// Sprays at the window point of the current pane until the button is released; answers 1 when
// the track changed.
int32_t SprayNotes(Point where);
