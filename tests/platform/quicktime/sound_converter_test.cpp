// A conversion begun again on the same converter (as after a locate) gives exactly what a new
// converter gives, at the output's rate and at another: nothing of the old position is left in
// the resampler it keeps, and output beyond the caller's block is not lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/quicktime/sound_converter.h"

namespace {

constexpr size_t kOffer = 1000;  // bytes a fill offers at most

struct Feed {
  const std::vector<uint8_t>* bytes;
  size_t at;
  ExtendedSoundComponentData offer;
};

bool Supply(SoundComponentData** out, void* refCon) {
  auto* f = static_cast<Feed*>(refCon);
  size_t n = std::min(kOffer, f->bytes->size() - f->at);
  f->offer.desc.flags = kExtendedSoundData;
  f->offer.desc.buffer = const_cast<uint8_t*>(f->bytes->data() + f->at);
  f->offer.bufferSize = int32_t(n);
  f->offer.bufferFlags = f->at + n == f->bytes->size() ? kExtendedSoundBufferEndOfStream : 0;
  f->at += n;
  *out = &f->offer.desc;
  return true;
}

// A ramp of 16-bit big-endian mono samples, one step a frame.
std::vector<uint8_t> Ramp(int frames) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < frames; ++i) {
    auto v = uint16_t(int16_t(i * 37 - 30000));
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v));
  }
  return bytes;
}

// Converts the bytes from their start, taking output in blocks of 4 KB; at most `fills` fills
// when fills > 0 (a conversion stopped part way).
std::string Convert(SoundConverter c, const std::vector<uint8_t>& bytes, int fills = 0) {
  EXPECT_EQ(SoundConverterBeginConversion(c), noErr);
  Feed feed{&bytes, 0, {}};
  std::string out;
  std::vector<uint8_t> block(4096);
  for (int i = 0; i < 1000 && (fills == 0 || i < fills); ++i) {
    uint32_t written = 0, frames = 0, flags = 0;
    EXPECT_EQ(SoundConverterFillBuffer(c, Supply, &feed, block.data(), uint32_t(block.size()), &written, &frames, &flags),
              noErr);
    out.append(reinterpret_cast<char*>(block.data()), written);
    if (flags && feed.at == bytes.size()) break;
  }
  return out;
}

SoundConverter Open(uint32_t inRate) {
  SoundComponentData in{}, out{};
  in.format = FourCC("twos");
  in.numChannels = 1;
  in.sampleSize = 16;
  in.sampleRate = inRate << 16;
  out.format = FourCC("NONE");
  out.numChannels = 2;
  out.sampleSize = 16;
  out.sampleRate = 44100u << 16;
  SoundConverter c = nullptr;
  EXPECT_EQ(SoundConverterOpen(&in, &out, &c), noErr);
  return c;
}

}  // namespace

TEST(SoundConverter, AConversionBegunAgainGivesWhatANewConverterGives) {
  const std::vector<uint8_t> bytes = Ramp(20011);
  for (uint32_t rate : {22050u, 44100u, 48000u}) {
    SCOPED_TRACE(rate);
    SoundConverter fresh = Open(rate);
    ASSERT_NE(fresh, nullptr);
    const std::string whole = Convert(fresh, bytes);
    SoundConverterClose(fresh);
    ASSERT_GE(whole.size(), size_t(20011 * 44100 / rate - 64) * 4);

    SoundConverter used = Open(rate);
    ASSERT_NE(used, nullptr);
    const std::string part = Convert(used, bytes, 3);  // stopped part way, samples left waiting
    EXPECT_EQ(part, whole.substr(0, part.size()));
    EXPECT_EQ(Convert(used, bytes), whole);
    EXPECT_EQ(Convert(used, bytes), whole);
    SoundConverterClose(used);
  }
}
