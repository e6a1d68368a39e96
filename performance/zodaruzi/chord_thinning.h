// Chord thinning: before the rhythm builder lays its rhythm, chords of the time selection
// lose voices down to a target count. Chords at the same place in the bar lose the same
// voices in every bar. The notes removed are flagged (kRemovalFlag); the caller takes them
// out.
#pragma once

#include <cstdint>

// The voice counts a target is drawn from.
extern const int32_t kThinningVoiceCounts[7];

// A marker of the current song lies exactly at tick.
bool IsMarkerAt(int32_t tick);
// Thins the chords of the current track's selection (through the edit filter); window is the
// rhythm's cell length: notes within window / 2 of a chord's first note belong to it.
void ThinChords(int32_t window, bool guitar, bool bass);
