// The selection-range dialog ("setsel", Edit item 24): the time selection typed as a start and
// an end in bars, beats and ticks, as a length in bars, beats and ticks, or in samples. Leaving
// a field applies it and the others follow; OK makes the range the time selection, Cancel
// leaves the selection as it was at opening. The range and the window's place are remembered
// between uses.
#pragma once

#include <cstdint>

// The range the dialog shows at opening (start tick -1: none yet, the current selection is
// taken), kept between uses.
struct RememberedRange {
  int64_t startTick = -1;
  int64_t endTick = -1;
  uint64_t startSample = 0;
  uint64_t endSample = 0;
};
extern RememberedRange gRememberedRange;

// The time selection's ticks and samples become the remembered range.
void RememberSelectionRange();
// Runs the dialog; true when OK set the selection.
bool OpenSelectionRangeDialog();
