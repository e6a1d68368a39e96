// The drawing engine of the spray tool's run, clipboard-run and brush modes. The editors'
// stroke (editors/note_entry/spray_stroke) calls PaintNotesWithBrush on every pass of its
// mouse loop, after putting the current track's events back to their state at the click, so
// each call inserts the whole set of notes for the mouse's place.
//
// Step lengths come from a base length v and the arpeggiator pattern's swing s: L0 = v x s /
// 50 (rounded), L1 = 2v - L0; a stroke to the left of the click negates both. Pitches move
// through the scale walker (performance/scales). Run (modes 1, 2): one note per scale step
// from the pitch at the click towards the pitch at the mouse, laid out in time from the
// click, with fixed lengths (the editors' note value) or lengths fitted to the drag. Brush
// (mode 3): the notes follow the mouse; the BrushState handle keeps them between calls.
//
// Inside the editors' track-edit bracket, main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Where the engine reads the note view: window y to pitch and the top of a pitch's row (the
// editors' current pane unless a test sets its own), and whether the pane shows drum rows
// (pitches there are never snapped to the scale).
struct BrushGeometry {
  int32_t (*pitchAtY)(int32_t y);
  int32_t (*yOfPitch)(int32_t pitch);
  bool (*drumRows)();
};
extern BrushGeometry gBrushGeometry;
// The clock the brush times its settling with (TickCount unless a test sets its own).
using BrushClock = uint32_t (*)();
extern BrushClock gBrushClock;

// Brush state: a handle made empty at the click and disposed at the release.
constexpr int32_t kBrushRingSize = 8;

// state: the brush state (mode 3), null otherwise; clickY and mouseY window positions; t0 the
// tick of the click, t1 the tick under the mouse; the velocity range; swing in percent (50
// straight); tickCorrection added to the brush position first. Answers, modes 1 and 2, the
// last tick of the last note placed (0 when none); mode 3 the tick held by gEventTemplate.
int32_t PaintNotesWithBrush(Handle state, int32_t clickY, int32_t mouseY, int32_t t0, int32_t t1,
                            uint16_t velocityLow, uint16_t velocityHigh, uint8_t swing,
                            int32_t tickCorrection);
// L0 and L1 of a base length (negated for a leftward stroke).
void SprayStepLengths(int32_t v, int32_t swing, bool leftwards, int32_t* l0, int32_t* l1);
// The velocity of the current arpeggiator pattern's step under tick, the swing grid of
// L0 and L1 (1 + jP: step 2j, 1 + jP + L0: step 2j + 1, a tick inside a step: the next one),
// clamped to 0..127; fallback when the pattern has no steps. Lengths are taken by their
// magnitudes, so that a leftward stroke finds its steps too.
int32_t PickPatternVelocity(int32_t fallback, int32_t tick, int32_t l0, int32_t l1);
// The swing of the current arpeggiator pattern (50 without one).
uint8_t CurrentPatternSwing();
// The run's readout lines: "int = n" (the notes of the walk) and "dur = L0".
void DrawBrushReadoutText(int16_t line, const int32_t* values);
