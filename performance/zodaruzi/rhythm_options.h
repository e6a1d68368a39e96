// The Vezaze Zodaruzi's options (nib "REopt", the window's Options… button): the note values a
// run may draw and the compound rhythm's value, the density range, the tag chance, the length
// and velocity spreads, the voice chance, the length percent and the note range. Settings are
// stored only on OK; numbers out of range are clamped with a beep.
#pragma once

#include <cstdint>

// The values as typed, clamped into the settings; true when one had to be clamped.
struct RhythmOptionValues {
  int32_t densityMin, densityMax, tagChance, lengthSpread, velocitySpread, option8, lengthPercent, low, high,
      noteValueIndex;
  uint32_t noteValueMask;
};
bool StoreRhythmOptions(const RhythmOptionValues& v);
void RunRhythmOptionsDialog();
