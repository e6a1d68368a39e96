/*
 * Walks MPEG-1 Layer III frames header by header from an offset, stopping at the first header that
 * fails the sync, version or layer test or maps to a zero table entry. It then fills the side
 * information of the middle frame found with 0xFF, and every header stays as it was.
 */
#include "tests/media/mpeg_frames.h"

#include <cstdint>
#include <vector>

namespace zarin_test {

bool DamageMiddleMpegFrame(std::string* bytes, size_t from) {
  static const int kKbits[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  auto byte = [bytes](size_t i) { return uint32_t(uint8_t((*bytes)[i])); };
  std::vector<size_t> frames;
  for (size_t at = from; at + 4 <= bytes->size();) {
    const uint32_t header = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if ((header >> 21) != 0x7FF || ((header >> 19) & 3) != 3 || ((header >> 17) & 3) != 1) break;
    const int kbits = kKbits[(header >> 12) & 15], rate = kRates[(header >> 10) & 3];
    if (kbits == 0 || rate == 0) break;
    frames.push_back(at);
    // With kKbits 128 and kRates 44100, 144000*128/44100 truncates to 417, plus 1 when bit 9, the
    // padding bit, is set.
    at += size_t(144000 * kbits / rate) + ((header >> 9) & 1);
  }
  if (frames.size() < 20) return false;
  const size_t frame = frames[frames.size() / 2];
  const bool mono = ((byte(frame + 3) >> 6) & 3) == 3;
  const size_t sideInfo = frame + ((byte(frame + 1) & 1) ? 4 : 6);  // past the header (and its CRC)
  for (size_t i = sideInfo; i < sideInfo + (mono ? 17 : 32) && i < bytes->size(); ++i) (*bytes)[i] = char(0xFF);
  return true;
}

}  // namespace zarin_test
