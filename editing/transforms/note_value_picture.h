// The note-value picture of the "sequan" and "dur" dialogs: the note symbol of the current
// note value (gStepNoteValueIndex, an index into the 18 note values of the timebase) drawn in a
// user pane. Main thread only.
#pragma once

#include <cstdint>

#include "platform/events/toolbox_refs.h"
#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

enum : uint8_t { kNotePlain = 0, kNoteDotted = 1, kNoteTriplet = 2 };

// The symbol of note value index: its base note (0 whole, 1 half, 2 quarter, ... 6 sixty-fourth)
// and its mark (plain, dotted or triplet).
struct NoteValueShape {
  uint8_t base;
  uint8_t mark;
};
NoteValueShape GetNoteValueShape(int32_t index);

// Draws the symbol of note value index centred in box, on an erased box with a frame.
void DrawNoteValuePicture(const Rect& box, int32_t index);
// Makes the user pane viewId of window draw the current note value; the arrows that step the
// value redraw it.
void InstallNoteValuePicture(WindowRef window, int32_t viewId);
