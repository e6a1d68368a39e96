// Resampling the current track's audio of the time selection by a ratio (input frames per
// output frame) with linear interpolation: a ratio above 1 speeds the audio up and shortens
// it, one below 1 slows it down and lengthens it (the pitch follows the speed). The selection
// is the source; the range is replaced by the result, so that with a ratio below 1 it grows
// to the result's length and with one above 1 it shrinks to it (the audio behind the range
// moves up), unless the caller keeps the range's length (silence then follows). The result is written into a new file through the
// processing frame (process_frame.h) and replaces the range as one region. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "media/processing/process_frame.h"

struct ResampleOperation : ProcessOperation {
  std::vector<uint8_t> output;   // the resampled frames of the current block
  double phase[2] = {0.0, 0.0};  // read position of each channel, relative to the block
  double ratio = 1.0;            // input frames per output frame
  int64_t sourceEnd = 0;         // the selection's end before a slower result extended it
  int64_t written = 0;           // output frames in the new file
  bool fillsRange = false;       // a shorter result is followed by silence up to the range's end
};

// Resamples the current track's selection into a new file; the status is in op's context
// (paramErr for a ratio that is not positive).
void ResampleSelection(ResampleOperation* op, double ratio);
// The current track's audio of the time selection resampled by ratio: its status. With
// fillsRange a faster result keeps the selection's length, silence following it.
OSErr ResampleCurrentTrackSelection(double ratio, bool fillsRange = false);
