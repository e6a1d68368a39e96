// A conversion begun again on the same converter (as after a locate) gives exactly what a new
// converter gives, at the output's rate and at another: nothing of the old position is left in
// the resampler it keeps, and output beyond the caller's block is not lost. A damaged frame of
// an MP3 stream costs that frame alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/quicktime/sound_converter.h"
#include "tests/media/mpeg_frames.h"
#include "tests/test_support.h"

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

SoundConverter Open(uint32_t inRate, OSType format = FourCC("twos"), int16_t outChannels = 2) {
  SoundComponentData in{}, out{};
  in.format = format;
  in.numChannels = 1;
  in.sampleSize = 16;
  in.sampleRate = inRate << 16;
  out.format = FourCC("NONE");
  out.numChannels = outChannels;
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

// Host-order 16-bit samples of the bytes.
static std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// An MP3 stream (a sox sweep that lame encoded) with one damaged frame: the converter leaves
// that frame out as an independent decoder (ffmpeg) does and goes on with the frames after it;
// no fill is answered as failed for it (a stream's half would play silent).
TEST(SoundConverter, ADamagedMp3FrameCostsThatFrameAlone) {
  zarin_test::TempFolder folder;
  const std::string wav = folder.File("sweep.wav"), mp3 = folder.File("damaged.mp3"), raw = folder.File("reference.raw");
  if (std::system(("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 3 sine 200-3000 vol 0.5 && lame --quiet -b 128 '" +
                   wav + "' '" + mp3 + "'").c_str()) != 0)
    GTEST_SKIP() << "sox and lame (Debian's sox and lame packages) are needed";
  const std::string whole = zarin_test::ReadWholeFile(mp3);
  std::string damaged = whole;
  ASSERT_TRUE(zarin_test::DamageMiddleMpegFrame(&damaged, 0));
  ASSERT_TRUE(zarin_test::WriteWholeFile(mp3, damaged));
  if (std::system(("ffmpeg -v quiet -y -i '" + mp3 + "' -f s16le -ac 1 '" + raw + "'").c_str()) != 0)
    GTEST_SKIP() << "ffmpeg (Debian's ffmpeg package) is needed";
  const std::vector<int16_t> reference = Samples(zarin_test::ReadWholeFile(raw));
  ASSERT_GT(reference.size(), 44100u * 2);

  SoundConverter c = Open(44100, FourCC(".mp3"), 1);
  ASSERT_NE(c, nullptr);
  const std::vector<int16_t> fromWhole = Samples(Convert(c, std::vector<uint8_t>(whole.begin(), whole.end())));
  const std::vector<int16_t> heard = Samples(Convert(c, std::vector<uint8_t>(damaged.begin(), damaged.end())));
  SoundConverterClose(c);
  EXPECT_EQ(fromWhole.size() - heard.size(), 1152u) << "more than the damaged frame was lost";
  // This converter plays the encoder's delay, which ffmpeg leaves out: aligned at the sweep's
  // start, the two agree (a step of 16 bits at most) to ffmpeg's last sample.
  auto worstFrom = [&](size_t at, size_t count) {
    int32_t worst = 0;
    for (size_t i = 0; i < count; ++i) worst = std::max(worst, std::abs(int32_t(heard[at + i]) - reference[i]));
    return worst;
  };
  size_t at = 0;
  while (at < 4000 && at + reference.size() <= heard.size() && worstFrom(at, 4000) > 1) ++at;
  ASSERT_LE(at + reference.size(), heard.size()) << "no alignment with ffmpeg's sound";
  EXPECT_LE(worstFrom(at, reference.size()), 1);
}
