// Repeating a tick range of the current track's audio behind it, as unrolling a looping
// track or its sections repeats its events. Main thread, inside the caller's track edit.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The regions of ticks from..to-1 (no further than the audio reaches) copied `copies` times,
// copy j placed from the tick from + j x period over what lay there, each at its own length in
// frames at the track audio's rate. Nothing without audio there; the memory error stops it.
OSErr RepeatRegionsAtTicks(uint32_t from, uint32_t to, uint32_t period, int32_t copies);
// Makes the song model's unrolling repeat audio through RepeatRegionsAtTicks.
void InstallRegionRepeatHook();
