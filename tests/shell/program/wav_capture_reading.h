// Reading what the real program played: the null device's WAV capture, and whether the
// program's information file knows a plug-in (its background examination has answered).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace program_test {

// The samples of a float or 16-bit WAV file, every channel; the data chunk is read to the
// end of the file, so a capture whose header was never finished still counts.
std::vector<float> WavSamples(const std::string& bytes);
float Peak(const std::vector<float>& samples);
// The null audio device writes stereo frames at this rate.
constexpr size_t kNullCaptureChannels = 2;
constexpr size_t kNullCaptureRate = 44100;
// What the running program's null device has written so far (its writer fills PATH.part
// until the program ends).
std::vector<float> NullCaptureSoFar(const std::string& wav);
// Waits (up to the time) until the null device has written `skipFrames` and then `frames`
// more frames than it had at the call: the samples of those last `frames` frames, the ones
// skipped being the engine's blocks in flight; empty when they did not come in time.
std::vector<float> CaptureAfter(const std::string& wav, size_t skipFrames, size_t frames, double seconds = 60);
// True when a file below the folder holds the plug-in's unique ID (either byte order).
bool FolderKnowsId(const std::string& folder, uint32_t id);

}  // namespace program_test
