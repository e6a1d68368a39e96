// Audio carried inside a bundle document in the form with a sound description: opening the
// bundle writes the file out and gives it a header that other readers read, with the rate the
// document's reference stores.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/recording/aiff_header.h"
#include "audio/recording/audio_file_header.h"
#include "audio/recording/recording_hooks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/documents/bundle_media.h"
#include "song/documents/document_file.h"
#include "song/documents/document_open.h"
#include "song/documents/media_references.h"
#include "tests/song/documents/document_fixture.h"

namespace doc_test {
namespace {

// Saves a small document whose one referenced-file entry is audio with a rate of 32000, appends a
// bundle media section built by hand, opens the result and reads the written Media file with
// libsndfile. The section holds a length-prefixed name, a zeroed header placeholder that starts
// with "FORM", a sound description giving 22050, two channels and 16 bits, and the ramp's samples.
// After opening, the entry must be flagged unpacked and the file must read as AIFF with the
// entry's rate and the ramp's frames.
constexpr int32_t kFrames = 777;
constexpr int16_t kChannels = 2;
constexpr float kEntryRate = 32000.0f;

// Frame n of side s of a 16-bit ramp, each side its own slope.
int16_t RampSample(int32_t n, int32_t side) { return int16_t((n * 2 - kFrames) * (side ? -20 : 40)); }

// Interleaves both sides frame by frame, high byte first: 777 × 2 × 2 = 3108 bytes. The extremes,
// -777 × 40 = -31080 and 775 × 40 = 31000, fit in 16 bits.
std::string RampBytes() {
  std::string bytes;
  for (int32_t n = 0; n < kFrames; ++n)
    for (int32_t side = 0; side < kChannels; ++side) {
      // Going through uint16_t lets the shift take the high byte of a negative sample without sign
      // bits.
      uint16_t v = uint16_t(RampSample(n, side));
      bytes += char(v >> 8);
      bytes += char(v & 0xFF);
    }
  return bytes;
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32(&s, 0, v);
  return s;
}

using UnpackedBundleTest = DocumentTest;

TEST_F(UnpackedBundleTest, AudioWithASoundDescriptionOpensAsAFileOthersRead) {
  InstallRecordingHooks();
  BuildSmallDocument();
  Handle table = NewHandleClear(kReferencedFileSize);
  uint8_t* entry = reinterpret_cast<uint8_t*>(HandleData(table));
  entry[kRefKind] = kRefKindAudio;
  // Offset 28 holds the rate the opened file must carry in place of the description's 22050.
  WriteF32BE(entry + 28, kEntryRate);
  SetDocumentSlot(kReferencedFilesSlot, table);
  ASSERT_EQ(noErr, Save("bundle"));

  std::string section = U32(kMaxBundleMediaForm) + std::string(kBundleNameBytes, '\0');
  // A length byte of 7 and the seven letters of "Bundled" follow the form word.
  section[4] = 7;
  section.replace(5, 7, "Bundled");
  std::string placeholder(size_t(AiffHeaderLength(kFormatNone)), '\0');
  placeholder.replace(0, 4, "FORM");
  std::string description(kSoundDescriptionSize, '\0');
  PutU32(&description, kSoundDescFormat, kFormatNone);
  // Channels and bits go in the second byte of their two-byte fields, the low byte when read
  // big-endian.
  description[kSoundDescChannels + 1] = char(kChannels);
  description[kSoundDescBits + 1] = 16;
  PutU32(&description, kSoundDescRate, RateToFixed(22050.0));
  std::string samples = RampBytes();
  section += U32(uint32_t(placeholder.size())) + placeholder + description + U32(uint32_t(samples.size())) + samples;
  WriteFile("bundle", ReadFile("bundle") + section);
  FSSpec fileSpec = FileSpecNamed("bundle");

  ASSERT_EQ(noErr, OpenSongFile(&fileSpec, 1, false));
  EXPECT_TRUE(ReadU16BE(GetReferencedFileEntry(0) + kRefFlags) & kRefUnpacked);
  SF_INFO info{};
  SNDFILE* sf = sf_open(Path("Media").c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << "the unpacked file: " << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, int(kEntryRate)) << "the reference's rate over the description's";
  EXPECT_EQ(info.channels, kChannels);
  EXPECT_EQ(info.frames, kFrames);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
  std::vector<short> got(size_t(kFrames) * kChannels);
  EXPECT_EQ(sf_readf_short(sf, got.data(), kFrames), kFrames);
  sf_close(sf);
  // Every 37th frame, 0 through 740, is compared on both sides: 21 frames, 42 samples.
  for (int32_t n = 0; n < kFrames; n += 37)
    for (int32_t side = 0; side < kChannels; ++side)
      ASSERT_EQ(got[size_t(n * kChannels + side)], RampSample(n, side)) << "frame " << n << " side " << side;
  CloseSongDocument();
}

}  // namespace
}  // namespace doc_test
