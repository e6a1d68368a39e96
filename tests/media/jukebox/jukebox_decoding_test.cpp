// Which WAVE files the jukebox decodes through the engine (slot state 3) and what it reads of
// them: compressed mu-law and A-law data is found past any other chunk, a data chunk longer than
// the file is cut to the file, and files that are not such WAVE files, or whose sizes do not
// fit, are refused with nothing kept open.
#include <gtest/gtest.h>

#include <string>

#include "media/jukebox/jukebox_decoding.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/files/forks.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

namespace {

// Little-endian byte order, low byte first: 8000 becomes 0x40 0x1F 0x00 0x00, as RIFF stores its
// sizes.
std::string U32LE(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string U16LE(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// The stated size may differ from the body, so a chunk can claim more bytes than it holds; an odd
// body gets one pad byte that the stated size does not count.
std::string Chunk(const std::string& id, const std::string& body, uint32_t statedSize) {
  std::string c = id + U32LE(statedSize) + body;
  if (body.size() & 1) c += '\0';
  return c;
}
std::string Chunk(const std::string& id, const std::string& body) { return Chunk(id, body, uint32_t(body.size())); }

// A 16-byte fmt body at 8000 Hz: tag, channels, rate, a byte rate of 8000 per channel whatever the
// bits, a block align of channels × bits / 8 (2 for A-law on two channels), then bits.
std::string Format(uint16_t tag, uint16_t channels, uint16_t bits = 8) {
  return Chunk("fmt ", U16LE(tag) + U16LE(channels) + U32LE(8000) + U32LE(8000u * channels) +
                           U16LE(uint16_t(channels * bits / 8)) + U16LE(bits));
}

// The RIFF size counts the four kind bytes and the chunks but not the 8-byte RIFF header itself.
std::string Riff(const std::string& chunks, const std::string& kind = "WAVE") {
  return "RIFF" + U32LE(uint32_t(chunks.size() + 4)) + kind + chunks;
}

TEST(JukeboxDecoding, CompressedWaveFilesAreDecodedAndOthersRefused) {
  const std::string data(100, '\x55');
  struct Case {
    const char* what;
    std::string bytes;
    bool decoded;
    OSType format;
    uint64_t frames;
    uint32_t dataOffset;
  };
  // Offsets: 12 bytes of RIFF header + 24 of fmt chunk + 8 of data header = 44; the odd LIST chunk
  // adds 8 + 3 + 1 pad = 12, giving 56. Two-channel A-law at 2 bytes a frame makes 100 bytes 50
  // frames.
  const Case cases[] = {
      {"mu-law, one channel", Riff(Format(7, 1) + Chunk("data", data)), true, kMuLawFormat, 100, 44},
      {"A-law, two channels", Riff(Format(6, 2) + Chunk("data", data)), true, kALawFormat, 50, 44},
      {"after a list chunk of odd size", Riff(Chunk("LIST", "abc") + Format(7, 1) + Chunk("data", data)), true,
       kMuLawFormat, 100, 56},
      {"a data chunk longer than the file", Riff(Format(7, 1) + Chunk("data", data, 1000000)), true, kMuLawFormat,
       100, 44},
      {"linear samples", Riff(Format(1, 1, 16) + Chunk("data", data)), false, 0, 0, 0},
      {"three channels", Riff(Format(7, 3) + Chunk("data", data)), false, 0, 0, 0},
      {"mu-law stated as 16 bits", Riff(Format(7, 1, 16) + Chunk("data", data)), false, 0, 0, 0},
      {"not a WAVE file", Riff(Format(7, 1) + Chunk("data", data), "AVI "), false, 0, 0, 0},
      {"data before the format", Riff(Chunk("data", data) + Format(7, 1)), false, 0, 0, 0},
      {"a chunk that runs past the file", Riff(Chunk("LIST", "x", 0xFFFFFFF0u) + Format(7, 1) + Chunk("data", data)),
       false, 0, 0, 0},
      {"a format chunk cut short", Riff(Chunk("fmt ", "\x07", 16)), false, 0, 0, 0},
      {"no data", Riff(Format(7, 2) + Chunk("data", "")), false, 0, 0, 0},
  };
  zarin_test::TempFolder folder;
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file, f0.wav, f1.wav and so on.
    const std::string path = folder.File(std::string("f").append(std::to_string(n++)).append(".wav"));
    ASSERT_TRUE(zarin_test::WriteWholeFile(path, c.bytes));
    FSSpec file = zarin_test::SpecFor(path);
    JukeboxPlayer p;
    EXPECT_EQ(OpenJukeboxDecoding(p, file), c.decoded);
    // A refused file must leave the slot idle with no file reference kept.
    if (!c.decoded) {
      EXPECT_EQ(p.refNum, 0) << "nothing kept open";
      EXPECT_EQ(p.state, kJukeboxSlotIdle);
      continue;
    }
    EXPECT_EQ(p.state, kJukeboxSlotDecoding);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.frames, c.frames);
    EXPECT_EQ(p.dataOffset, c.dataOffset);
    EXPECT_EQ(p.bits, 8);
    EXPECT_EQ(p.sampleRate, 8000.0f);
    EXPECT_NE(p.refNum, 0);
    // An accepted file stays open in the slot, so the test closes it before the next case.
    FSClose(p.refNum);
  }
}

}  // namespace
