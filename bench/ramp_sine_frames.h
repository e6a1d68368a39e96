// The audio benchmarks' signal: 16-bit big-endian stereo frames, a ramp on the left channel
// (37 steps a frame, wrapping) and a sine on the right.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/memory/byte_order.h"

// Fills the chunk's frames with frames first, first + 1, ... of the signal.
inline void FillRampSineFrames(std::vector<uint8_t>* chunk, int64_t first) {
  for (size_t i = 0; i + 4 <= chunk->size(); i += 4) {
    int64_t n = first + int64_t(i / 4);
    WriteI16BE(&(*chunk)[i], int16_t((n * 37) % 65536 - 32768));
    WriteI16BE(&(*chunk)[i + 2], int16_t(30000 * std::sin(double(n) * 0.05)));
  }
}
