/*
 * Reads WAV data as float samples by walking its RIFF chunks, and uses that to read the null
 * device's growing ".part" capture, wait for a span of new frames and measure a peak. CaptureAfter
 * counts the samples already written, then rereads the capture until the requested frames past the
 * skipped ones are there. FolderKnowsId looks through every regular file below a folder for a
 * 32-bit ID in either byte order.
 */
#include "tests/shell/program/wav_capture_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/test_support.h"

namespace program_test {

std::vector<float> WavSamples(const std::string& bytes) {
  std::vector<float> out;
  // Starts past the 12-byte RIFF header (the "RIFF" tag, the size and the form type), at the first
  // chunk.
  size_t at = 12;
  uint16_t format = 0, bits = 0;
  while (at + 8 <= bytes.size()) {
    std::string id = bytes.substr(at, 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    // In a "fmt " chunk the format tag is 8 bytes in and the bits per sample 22 bytes in, counting
    // from the chunk's ID.
    if (id == "fmt " && at + 24 <= bytes.size()) {
      std::memcpy(&format, bytes.data() + at + 8, 2);
      std::memcpy(&bits, bytes.data() + at + 22, 2);
    }
    if (id == "data") {
      size_t from = at + 8;
      // Format 3 with 32 bits is IEEE float, taken as is. 16-bit samples are divided by 32768, so
      // -32768 becomes -1.0 and 16384 becomes 0.5. Any other format gives an empty result.
      if (bits == 32 && format == 3) {
        for (size_t i = from; i + 4 <= bytes.size(); i += 4) {
          float v;
          std::memcpy(&v, bytes.data() + i, 4);
          out.push_back(v);
        }
      } else if (bits == 16) {
        for (size_t i = from; i + 2 <= bytes.size(); i += 2) {
          int16_t v;
          std::memcpy(&v, bytes.data() + i, 2);
          out.push_back(float(v) / 32768.0f);
        }
      }
      return out;
    }
    // Chunks are padded to an even length, so a 9-byte chunk moves the cursor 8 + 9 + 1 = 18
    // bytes.
    at += 8 + size + (size & 1);
  }
  return out;
}

bool FolderKnowsId(const std::string& folder, uint32_t id) {
  // big holds the ID's four bytes from high to low and little holds them reversed, so the ID
  // matches whichever byte order a file stored it in.
  std::string big{char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
  std::string little(big.rbegin(), big.rend());
  std::error_code ec;
  // With the error_code form, a missing or unreadable folder yields no entries instead of
  // throwing, so the result is false.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = zarin_test::ReadWholeFile(entry.path().string());
    if (bytes.find(big) != std::string::npos || bytes.find(little) != std::string::npos) return true;
  }
  return false;
}

std::vector<float> NullCaptureSoFar(const std::string& wav) {
  return WavSamples(zarin_test::ReadWholeFile(wav + ".part"));
}

std::vector<float> CaptureAfter(const std::string& wav, size_t skipFrames, size_t frames, double seconds) {
  // Positions count samples, not frames. With 2 channels, 10 samples already written and
  // skipFrames 3 give from = 16, and frames 4 gives to = 24.
  const size_t from = NullCaptureSoFar(wav).size() + skipFrames * kNullCaptureChannels;
  const size_t to = from + frames * kNullCaptureChannels;
  std::vector<float> s;
  // s keeps the last read, so the slice comes from the same read that passed the size check; on
  // timeout the result is empty.
  if (!zarin_test::WaitUntil([&] { return (s = NullCaptureSoFar(wav)).size() >= to; }, seconds, 50)) return {};
  return std::vector<float>(s.begin() + long(from), s.begin() + long(to));
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

}  // namespace program_test
