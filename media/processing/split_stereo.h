// Split stereo: the left and right channels of each selected stereo track are written into
// two new mono files, each given a new track with the same arrangement of regions; the stereo
// track's audio is then released. A mono track is left alone.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kUndoSplitStereo = 42;

// Splits the current track; the run's status (0 for a mono track, which is left alone).
OSErr SplitStereoTrack();
// Audio menu: split the selected stereo tracks, one undoable step.
void SplitStereoCommand();
