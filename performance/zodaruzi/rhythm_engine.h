// The Vezaze Zodaruzi's pattern engine: a run fills the eight lanes of gRhythmSession with
// patterns made from the current track's notes, lane after lane, each variation by a style
// drawn from the settings' style mask; the generator's seed is stored before every step so
// that a replay makes the same lanes again. The source list is never changed: every lane
// works on a copy of it, and the track shows the untouched copy (slot 8) when the run ends.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The grouping distance of variation tagging (sixteenth / 8, set by the window).
extern int32_t gRhythmGroupSpacing;

// Runs style s (0..18) on the current track; true when it succeeded.
bool RunRhythmStyle(int32_t s);
// Tags the selection's notes with variation numbers (their spare byte); mode 0 groups notes
// closer than the grouping distance, another mode tags note by note. Leaves the seed as it was.
void TagEventsByVariation(int32_t mode);
// Lays segments of the copies one after another over the time selection of the lane's list.
void CombineVariations(Handle lane, Handle* copies, int32_t n);
// The run over the session's source (gRhythmSession.source must be the current track's list).
// Answers the abort flag: 1 when the run could not be made or ran out of memory (the window
// then resets the session), 0 when the slots hold patterns.
int32_t GenerateRhythm();
// Disposes the nine slot lists.
void DisposeRhythmSlots();
