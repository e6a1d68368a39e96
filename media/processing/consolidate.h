// Consolidate: the audio of the time selection copied unchanged into one new file, which
// then plays the whole selection as a single region (silent regions written as zeros).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kUndoConsolidate = 45;

// The current track's selection into one region; the run's status.
OSErr ConsolidateTrack();
// Audio menu: consolidate the selected tracks, one undoable step.
void ConsolidateCommand();
