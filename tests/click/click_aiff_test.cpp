// The click plug-in's AIFF reader: the sample formats it decodes, and the broken files it
// refuses without reading past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "click/click_aiff.h"
#include "click/click_aiff_writer.h"
#include "platform/memory/byte_order.h"
#include "tests/test_support.h"

namespace {

// Returns an empty vector when the header is refused. Otherwise it sizes the output from
// info->frames, so there is one float per frame whatever the channel count, and lets
// DecodeClickSamples fill it from the parsed offset.
std::vector<float> Decode(const std::vector<uint8_t>& file, ClickAiffInfo* info) {
  if (ParseClickAiffHeader(file.data(), file.size(), info) != noErr) return {};
  std::vector<float> out(info->frames);
  DecodeClickSamples(file.data(), *info, out.data());
  return out;
}

// Each expected value is the signed sample over its full scale. For 16-bit, 0x4000 is 16384/32768
// = 0.5, 0x8000 is -1, and 0xFFFF is -1/32768. Stereo frames average their channels: 0x4000 with
// 0x0000 gives (0.5+0)/2 = 0.25. A 12-bit sample is read left-justified in two bytes, so 0x4000 is
// 0.5. For sowt, the bytes 0x00 0x20 read as 0x2000, which is 0.25.
TEST(ClickAiffReader, DecodesEachSampleFormatToMono) {
  struct Case {
    const char* what;
    uint16_t channels;
    uint16_t bits;
    OSType compression;
    std::vector<uint8_t> data;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"16-bit mono", 1, 16, 0, {0x40, 0x00, 0x80, 0x00, 0xFF, 0xFF}, {0.5f, -1.0f, -1.0f / 32768}},
      {"8-bit mono", 1, 8, 0, {0x40, 0x80, 0x7F}, {0.5f, -1.0f, 127.0f / 128}},
      {"16-bit stereo, channels averaged", 2, 16, 0,
       {0x40, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xC0, 0x00},
       {0.25f, -0.5f}},
      {"8-bit stereo", 2, 8, 0, {0x40, 0x40, 0x40, 0xC0}, {0.5f, 0.0f}},
      {"24-bit mono", 1, 24, 0, {0x40, 0x00, 0x00, 0xE0, 0x00, 0x00}, {0.5f, -0.25f}},
      {"32-bit mono", 1, 32, 0, {0x20, 0x00, 0x00, 0x00}, {0.25f}},
      {"12-bit in two bytes", 1, 12, 0, {0x40, 0x00}, {0.5f}},
      {"AIFF-C NONE", 1, 16, FourCC("NONE"), {0x20, 0x00}, {0.25f}},
      {"AIFF-C twos", 1, 16, FourCC("twos"), {0x20, 0x00}, {0.25f}},
      {"AIFF-C sowt is little-endian", 1, 16, FourCC("sowt"), {0x00, 0x20, 0x00, 0xC0},
       {0.25f, -0.5f}},
  };
  for (const Case& c : cases) {
    ClickAiffFormat format;
    format.channels = c.channels;
    format.sampleBits = c.bits;
    format.compression = c.compression;
    format.sampleRate = 48000.0;
    // The frame count comes from the number of expected floats, because each frame decodes to a
    // single value.
    format.frames = static_cast<uint32_t>(c.expected.size());
    std::vector<uint8_t> file = BuildClickAiff(format, c.data.data(), c.data.size());
    ClickAiffInfo info;
    EXPECT_EQ(Decode(file, &info), c.expected) << c.what;
    EXPECT_EQ(info.channels, c.channels) << c.what;
    EXPECT_EQ(info.sampleBits, c.bits) << c.what;
    EXPECT_EQ(info.sampleRate, 48000.0) << c.what;
    // The sample bytes must end the file, followed by one pad byte when their count is odd. In the
    // 3-byte 8-bit mono case the offset is size - 3 - 1.
    EXPECT_EQ(info.dataOffset, file.size() - c.data.size() - (c.data.size() & 1)) << c.what;
  }
}

// A hand-made file: FORM header, then the given chunks.
std::vector<uint8_t> FormFile(const char* type, const std::vector<std::vector<uint8_t>>& chunks) {
  // These 12 bytes hold "FORM", a size that is filled in later, and the form type.
  std::vector<uint8_t> out(12);
  std::memcpy(out.data(), "FORM", 4);
  std::memcpy(out.data() + 8, type, 4);
  for (const auto& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  // The FORM size counts everything after its first 8 bytes, so it can only be written once every
  // chunk is appended. With no chunks it is 4.
  WriteU32BE(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

// A negative size writes the body's true length. Any other value lets a test declare a size the
// bytes don't match, such as 4000 for a 12-byte body.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, int32_t size = -1) {
  std::vector<uint8_t> out(8 + body.size());
  std::memcpy(out.data(), id, 4);
  WriteU32BE(out.data() + 4, size < 0 ? static_cast<uint32_t>(body.size()) : uint32_t(size));
  std::copy(body.begin(), body.end(), out.begin() + 8);
  // An odd body gets a zero pad byte to keep IFF's even alignment. The pad is not counted in the
  // written size.
  if (body.size() & 1) out.push_back(0);
  return out;
}

// The 18-byte common body holds channels (2 bytes), frames (4), sample bits (2) and the rate as an
// 80-bit extended float (10).
std::vector<uint8_t> Common(uint16_t channels, uint32_t frames, uint16_t bits, double rate) {
  std::vector<uint8_t> body(18);
  WriteU16BE(&body[0], channels);
  WriteU32BE(&body[2], frames);
  WriteU16BE(&body[6], bits);
  WriteExtended80(&body[8], rate);
  return body;
}

// The offset bytes are filled with 0xEE ahead of the data. A reader that ignored the offset would
// decode this filler as nonzero samples.
std::vector<uint8_t> Sound(uint32_t offset, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body(8 + offset + data.size(), 0xEE);
  WriteU32BE(&body[0], offset);
  WriteU32BE(&body[4], 0);
  std::copy(data.begin(), data.end(), body.begin() + 8 + offset);
  return body;
}

// The unknown chunks come first and the sound chunk's body is 8+5+4 = 17 bytes, so it carries a
// pad byte. The common chunk after it is still found only if the pad is skipped. The data decodes
// to 0x4000 → 0.5 and 0x2000 → 0.25.
TEST(ClickAiffReader, FindsChunksInAnyOrderAndHonoursTheDataOffset) {
  std::vector<uint8_t> data = {0x40, 0x00, 0x20, 0x00};
  std::vector<uint8_t> file = FormFile(
      "AIFF", {Chunk("NAME", {'o', 'd', 'd'}), Chunk("SSND", Sound(5, data)),
               Chunk("COMM", Common(1, 2, 16, 44100.0)), Chunk("ANNO", {})});
  ClickAiffInfo info;
  EXPECT_EQ(Decode(file, &info), (std::vector<float>{0.5f, 0.25f}));
}

TEST(ClickAiffReader, RefusesBrokenFiles) {
  std::vector<uint8_t> two = {0x40, 0x00, 0x20, 0x00};
  auto good = [&](std::vector<uint8_t> common) {
    return FormFile("AIFF", {Chunk("COMM", common), Chunk("SSND", Sound(0, two))});
  };
  std::vector<uint8_t> truncated = good(Common(1, 2, 16, 44100.0));
  // The sound body is 12 bytes, so it has no pad. Dropping the last byte cuts the second sample in
  // half.
  truncated.resize(truncated.size() - 1);
  // The common chunk asks for 3 frames, which the declared 4000 bytes would cover. The request
  // fails only when it is checked against the real file length.
  std::vector<uint8_t> sizeBeyondFile = FormFile(
      "AIFF", {Chunk("COMM", Common(1, 3, 16, 44100.0)), Chunk("SSND", Sound(0, two), 4000)});
  // This common chunk declares 18 bytes but carries only 4.
  std::vector<uint8_t> commBeyondFile = FormFile("AIFF", {Chunk("COMM", {0, 1, 0, 0}, 18)});
  std::vector<uint8_t> offsetBeyond =
      FormFile("AIFF", {Chunk("COMM", Common(1, 2, 16, 44100.0)), Chunk("SSND", Sound(0, two))});
  // The sound chunk ends the file with its offset (4), block size (4) and 4 data bytes, so size -
  // 12 is the offset field. It is set far past the 12-byte body.
  WriteU32BE(&offsetBeyond[offsetBeyond.size() - 12], 0xFFFFFFF0);
  std::vector<uint8_t> aifcWithoutType =
      FormFile("AIFC", {Chunk("COMM", Common(1, 2, 16, 44100.0)), Chunk("SSND", Sound(0, two))});
  std::vector<uint8_t> ulawCommon = Common(1, 2, 16, 44100.0);
  // This appends the compression type and then a zero byte, an empty name. That makes the body 23
  // bytes long, so Chunk pads it.
  for (char ch : std::string("ulaw")) ulawCommon.push_back(static_cast<uint8_t>(ch));
  ulawCommon.push_back(0);
  std::vector<uint8_t> ulaw =
      FormFile("AIFC", {Chunk("COMM", ulawCommon), Chunk("SSND", Sound(0, two))});

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"too short", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F'}},
      {"not a FORM", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
      {"another FORM type", FormFile("8SVX", {Chunk("COMM", Common(1, 2, 16, 44100.0))})},
      {"no sound data", FormFile("AIFF", {Chunk("COMM", Common(1, 2, 16, 44100.0))})},
      {"no common chunk", FormFile("AIFF", {Chunk("SSND", Sound(0, two))})},
      {"common chunk too short", FormFile("AIFF", {Chunk("COMM", {0, 1, 0, 0, 0, 2}),
                                                   Chunk("SSND", Sound(0, two))})},
      {"no channels", good(Common(0, 2, 16, 44100.0))},
      {"too many channels", good(Common(40, 2, 16, 44100.0))},
      {"no bits", good(Common(1, 2, 0, 44100.0))},
      {"33 bits", good(Common(1, 2, 33, 44100.0))},
      {"rate 0", good(Common(1, 2, 16, 0.0))},
      {"negative rate", good(Common(1, 2, 16, -44100.0))},
      {"infinite rate", good(Common(1, 2, 16, std::numeric_limits<double>::infinity()))},
      {"absurd rate", good(Common(1, 2, 16, 1e9))},
      {"no frames", good(Common(1, 0, 16, 44100.0))},
      {"more frames than data", good(Common(1, 3, 16, 44100.0))},
      {"stereo frames beyond data", good(Common(2, 2, 16, 44100.0))},
      {"far too many frames", good(Common(1, 0xFFFFFFFF, 16, 44100.0))},
      {"file cut inside the data", truncated},
      {"sound chunk longer than the file", sizeBeyondFile},
      {"common chunk longer than the file", commBeyondFile},
      {"data offset beyond the chunk", offsetBeyond},
      {"AIFF-C without compression type", aifcWithoutType},
      {"compressed AIFF-C", ulaw},
  };
  // Every case must return kClickNotAudioFileErr and leave frames at 0.
  for (const Case& c : cases) {
    ClickAiffInfo info;
    EXPECT_EQ(ParseClickAiffHeader(c.file.data(), c.file.size(), &info), kClickNotAudioFileErr)
        << c.what;
    EXPECT_EQ(info.frames, 0u) << c.what;
  }
  ClickAiffInfo info;
  // A null buffer with zero size is refused the same way as an empty file.
  EXPECT_EQ(ParseClickAiffHeader(nullptr, 0, &info), kClickNotAudioFileErr);
}

TEST(ClickAiffReader, ReadsFilesAndTellsWhyNot) {
  zarin_test::TempFolder folder;
  std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
  ASSERT_EQ(WriteClickAiffFile(folder.File("c.aif").c_str(), samples.data(), 5, 44100.0), noErr);
  // The writer must leave no c.aif.new file beside the result.
  EXPECT_FALSE(std::ifstream(folder.File("c.aif.new")).good());

  uint8_t* bytes = nullptr;
  size_t size = 0;
  ASSERT_EQ(ReadClickFileBytes(folder.File("c.aif").c_str(), &bytes, &size), noErr);
  std::vector<uint8_t> file(bytes, bytes + size);
  // The buffer from ReadClickFileBytes is released with std::free, after it has been copied out.
  std::free(bytes);
  ClickAiffInfo info;
  std::vector<float> decoded = Decode(file, &info);
  ASSERT_EQ(decoded.size(), samples.size());
  // The tolerance is one step of a 16-bit sample.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(decoded[i], samples[i], 1.0 / 32767);

  EXPECT_EQ(ReadClickFileBytes(folder.File("none.aif").c_str(), &bytes, &size),
            kClickFileNotFoundErr);
  // On a missing file the output pointer is set to null.
  EXPECT_EQ(bytes, nullptr);
  // A folder counts as an unreadable audio file rather than a missing one. A path that runs
  // through the regular file c.aif as if it were a folder counts as missing.
  EXPECT_EQ(ReadClickFileBytes(folder.path().c_str(), &bytes, &size), kClickNotAudioFileErr);
  EXPECT_EQ(ReadClickFileBytes(folder.File("c.aif/x").c_str(), &bytes, &size),
            kClickFileNotFoundErr);
}

}  // namespace
