// MPEG audio frames: the header test, the tables, durations and bit rates of constant-rate
// streams and of "Xing"-counted ones (MPEG-1 and MPEG-2, stereo and mono), an ID3v2 tag in
// front, and picture bytes that look like a header.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/jukebox/mp3_frames.h"
#include "platform/memory/byte_order.h"

namespace {

constexpr uint32_t kMpeg1Layer3At128 = 0xFFFB9000;      // 44100 Hz, stereo: 417-byte frames
constexpr uint32_t kMpeg2Layer3At64Mono = 0xFFF380C0;   // 22050 Hz, mono: 208-byte frames

// count frames of length bytes, each starting with the header word, filled with a ramp.
std::vector<uint8_t> Frames(uint32_t header, int length, int count) {
  std::vector<uint8_t> bytes(size_t(length) * size_t(count));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 97);
  for (int f = 0; f < count; ++f) WriteU32BE(bytes.data() + size_t(f) * size_t(length), header);
  return bytes;
}

void PutXing(std::vector<uint8_t>* bytes, int at, uint32_t flags, uint32_t frames, uint32_t byteCount) {
  std::memcpy(bytes->data() + at, "Xing", 4);
  WriteU32BE(bytes->data() + at + 4, flags);
  int field = at + 8;
  if (flags & 1) WriteU32BE(bytes->data() + field, frames), field += 4;
  if (flags & 2) WriteU32BE(bytes->data() + field, byteCount);
}

float Duration(const std::vector<uint8_t>& bytes, uint32_t* bitRate, int64_t offset = 0) {
  int32_t count = int32_t(bytes.size() < size_t(kMp3ScanBytes) ? bytes.size() : size_t(kMp3ScanBytes));
  return Mp3DurationFromBytes(bytes.data(), count, offset, offset + int64_t(bytes.size()), bitRate);
}

TEST(Mp3Frames, TheHeaderTestRefusesEachReservedField) {
  struct Case {
    uint32_t sync, version, layer, bitRate, rate, emphasis;
    bool valid;
  } cases[] = {
      {2047, 3, 1, 9, 0, 0, true},  {2046, 3, 1, 9, 0, 0, false}, {2047, 1, 1, 9, 0, 0, false},
      {2047, 3, 0, 9, 0, 0, false}, {2047, 3, 1, 0, 0, 0, false}, {2047, 3, 1, 15, 0, 0, false},
      {2047, 3, 1, 9, 3, 0, false}, {2047, 3, 1, 9, 0, 2, false}, {2047, 0, 3, 14, 2, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidMp3Header(c.sync, c.version, c.layer, c.bitRate, c.rate, c.emphasis), c.valid)
        << c.sync << " " << c.version << " " << c.layer << " " << c.bitRate << " " << c.rate << " " << c.emphasis;
}

TEST(Mp3Frames, TablesGiveTheStandardRates) {
  struct Case {
    uint32_t version, layer, index;
    int32_t kbits;
  } rates[] = {{3, 3, 14, 448}, {3, 2, 14, 384}, {3, 1, 9, 128}, {3, 1, 14, 320},
               {2, 3, 9, 144},  {2, 2, 8, 64},   {0, 1, 1, 8},    {1, 1, 9, 0}};
  for (const Case& c : rates) EXPECT_EQ(Mp3TableBitRate(c.version, c.layer, c.index), c.kbits);
  EXPECT_EQ(Mp3SampleRate(3, 0), 44100);
  EXPECT_EQ(Mp3SampleRate(3, 2), 32000);
  EXPECT_EQ(Mp3SampleRate(2, 1), 24000);
  EXPECT_EQ(Mp3SampleRate(0, 2), 8000);
  EXPECT_EQ(Mp3SampleRate(1, 0), 0);
}

TEST(Mp3Frames, AConstantRateStreamTakesTheTablesRateAndItsByteCount) {
  std::vector<uint8_t> bytes = Frames(kMpeg1Layer3At128, 417, 100);
  uint32_t bitRate = 0;
  float seconds = Duration(bytes, &bitRate);
  EXPECT_EQ(bitRate, 128u);
  // ((41700 - 1) / 128) * 8 / 1000
  EXPECT_FLOAT_EQ(seconds, 2.6f);
}

TEST(Mp3Frames, AnId3TagInFrontIsSteppedOver) {
  std::vector<uint8_t> tag(2010, 0xFF);  // a picture full of sync bytes
  std::memcpy(tag.data(), "ID3\x03\x00\x00", 6);
  tag[6] = 0, tag[7] = 0, tag[8] = 2000 >> 7, tag[9] = 2000 & 0x7F;
  EXPECT_EQ(Id3v2TagBytes(tag.data(), int32_t(tag.size())), 2010);
  std::vector<uint8_t> frames = Frames(kMpeg1Layer3At128, 417, 100);
  uint32_t bitRate = 0;
  EXPECT_FLOAT_EQ(Duration(frames, &bitRate, 2010), 2.6f);
  EXPECT_EQ(bitRate, 128u);
}

TEST(Mp3Frames, BytesThatLookLikeAHeaderButHaveNoFrameAfterThemAreSkipped) {
  std::vector<uint8_t> bytes(600, 0x11);
  WriteU32BE(bytes.data() + 10, 0xFFE31800);  // MPEG-2.5 Layer III, 8 kbit/s: 72-byte frame
  std::vector<uint8_t> frames = Frames(kMpeg1Layer3At128, 417, 40);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  uint32_t bitRate = 0;
  Duration(bytes, &bitRate);
  EXPECT_EQ(bitRate, 128u);
}

TEST(Mp3Frames, XingCountsGiveTheAverageRateAndTheDurationOfTheFrames) {
  struct Case {
    uint32_t header;
    int frameLength, xingAt, frames, rate, samplesPerFrame;
    uint32_t flags;
    uint32_t kbits;
  } cases[] = {
      // MPEG-1 stereo, frames only: the byte count is the file after the header.
      {kMpeg1Layer3At128, 417, 36, 100, 44100, 1152, 1, 127},
      // MPEG-2 mono with both counts: 576 samples a frame, so the divisor is 72.
      {kMpeg2Layer3At64Mono, 208, 13, 50, 22050, 576, 3, 63},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Frames(c.header, c.frameLength, c.frames);
    PutXing(&bytes, c.xingAt, c.flags, uint32_t(c.frames), uint32_t(bytes.size()));
    uint32_t bitRate = 0;
    float seconds = Duration(bytes, &bitRate);
    EXPECT_EQ(bitRate, c.kbits) << std::hex << c.header;
    EXPECT_NEAR(seconds, double(c.frames) * c.samplesPerFrame / c.rate, 1e-4) << std::hex << c.header;
  }
}

TEST(Mp3Frames, AZeroFrameCountOrNoHeaderGivesNoDuration) {
  std::vector<uint8_t> bytes = Frames(kMpeg1Layer3At128, 417, 10);
  PutXing(&bytes, 36, 1, 0, 0);
  uint32_t bitRate = 7;
  EXPECT_EQ(Duration(bytes, &bitRate), 0.0f);
  std::vector<uint8_t> noise(5000, 0x42);
  EXPECT_EQ(Duration(noise, &bitRate), 0.0f);
  EXPECT_EQ(bitRate, 7u);
}

}  // namespace
