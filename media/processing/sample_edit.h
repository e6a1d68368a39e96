// Single samples set to new values: the one frame at a position of the current track's audio
// is written into a new one-frame file through the processing frame (process_frame.h), which
// then takes that frame's place as its own region. The channels not changed keep their
// samples. Main thread.
#pragma once

#include <cstdint>

#include "media/processing/process_frame.h"

constexpr int16_t kProgressSampleEdit = 25;

struct SampleEditOperation : ProcessOperation {
  float value[2] = {0.0f, 0.0f};  // signed, in the format's units (float audio: -1..1)
  bool changed[2] = {false, false};
};

// The frame at position (frames on the track) with the changed channels set to their values;
// the time selection is kept. kEmptySelectionErr when no channel changed (nothing written).
OSErr WriteSampleValuesAt(int64_t position, const SampleEditOperation& values);
