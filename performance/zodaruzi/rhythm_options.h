// The Vezaze Zodaruzi's options (nib "REopt", the window's Options… button): the note values a
// run may draw and the compound rhythm's value, the density range, the tag chance, the length
// and velocity spreads, the voice chance, the length percent and the note range. Settings are
// stored only on OK; numbers out of range are clamped with a beep.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"
#include "platform/events/toolbox_refs.h"

// The values as typed, clamped into the settings; true when one had to be clamped.
struct RhythmOptionValues {
  int32_t densityMin, densityMax, tagChance, lengthSpread, velocitySpread, option8, lengthPercent, low, high,
      noteValueIndex;
  uint32_t noteValueMask;
};
bool StoreRhythmOptions(const RhythmOptionValues& v);
// The symbol view beside a note-value pop-up (41: the compound value chosen; 40: the lowest of
// the note values being edited) in r: the value's symbol with its corner at (left + 6,
// bottom - 4), in the dialog's text colour, then the frame; an empty mask only the frame.
void DrawNoteValueItem(WindowRef w, int32_t item, const Rect& r);
void RunRhythmOptionsDialog();
