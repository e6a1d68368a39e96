// The headers the program writes, read back by readers of their own (libsndfile and `sox
// --i`) and by ours: the right rate, width, channels and length, the sound data where the
// header says, for AIFF, AIFF-C and CAF, written as a recording writes them (a header of
// unknown length first, the audio, then the final header over the first).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/recording/aiff_header.h"
#include "audio/recording/audio_file_header.h"
#include "audio/recording/caf_header.h"
#include "audio/recording/recording_hooks.h"
#include "platform/files/file_faults.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/documents/document_hooks.h"
#include "tests/audio/recording/header_files.h"

using zarin_test::ForkFile;

namespace {

// One sample width as each reader should report it: the bit count and format code handed to the
// writer, the libsndfile subtype expected back, and the encoding name that sox --i -e prints.
struct SampleFormat {
  int16_t bits;
  OSType code;
  int sndfileSubtype;
  const char* soxEncoding;
};

// The 8- and 16-bit rows pass kFormatNone, so the writer has only the bit count to go by; the 24-
// and 32-bit rows pass their own codes.
const SampleFormat kSampleFormats[] = {
    {8, kFormatNone, SF_FORMAT_PCM_S8, "Signed Integer PCM"},
    {16, kFormatNone, SF_FORMAT_PCM_16, "Signed Integer PCM"},
    {24, kFormatInt24, SF_FORMAT_PCM_24, "Signed Integer PCM"},
    {32, kFormatFloat32, SF_FORMAT_FLOAT, "Floating Point PCM"},
};

// Frames per channel in every written file; SampleValue spreads its ramp over this count.
constexpr int32_t kFrames = 1001;

// Sample n of side s: a ramp in the width's range (floats in -1..1), stored big-endian.
double SampleValue(const SampleFormat& f, int32_t n, int32_t side) {
  // Side 0 runs from -0.9 towards 0.9 and side 1 from 0.5 towards -0.5, so a swapped channel
  // shows; n = 0 gives -0.9 and 0.5, and n = 1000 gives (2000/1001 - 1), about 0.999, times each
  // scale.
  double x = (n * 2.0 / kFrames - 1.0) * (side ? -0.5 : 0.9);
  // Integers are scaled by 2^(bits-1): for 16 bits, n = 0 on side 0 is round(-0.9 x 32768) =
  // -29491. Floats pass through float so the expected value is exactly what a 32-bit sample holds.
  // Both scales are below 1, so no value reaches full scale.
  return f.code == kFormatFloat32 ? double(float(x)) : std::round(x * std::ldexp(1.0, f.bits - 1));
}

std::vector<uint8_t> SoundData(const SampleFormat& f, int16_t channels) {
  std::vector<uint8_t> bytes;
  for (int32_t n = 0; n < kFrames; ++n)
    for (int32_t side = 0; side < channels; ++side) {
      double v = SampleValue(f, n, side);
      uint8_t b[4];
      if (f.code == kFormatFloat32) {
        WriteF32BE(b, float(v));
      } else {
        // The integer goes into the top bits of a 32-bit word written big-endian, so the first
        // bits/8 bytes are the sample; a 24-bit -1 becomes 0xFFFFFF00, bytes FF FF FF 00, of which
        // FF FF FF are kept.
        WriteU32BE(b, uint32_t(int32_t(v) << (32 - f.bits)));
      }
      // The channels of one frame follow each other, so the data is interleaved.
      bytes.insert(bytes.end(), b, b + f.bits / 8);
    }
  return bytes;
}

// Runs `sox --i` with one query option on the single-quoted path, with stderr merged in, and
// returns what it printed; a failed popen returns an empty string, which then fails every
// comparison.
std::string Sox(const std::string& option, const std::string& path) {
  std::string command = "sox --i " + option + " '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The recording's way: header with length unknown, the audio, the final header at 0.
void WriteAsARecording(int16_t fork, OSType type, int16_t channels, const SampleFormat& f, double rate,
                       const std::vector<uint8_t>& data) {
  // Length 0 stands for unknown; the fork's position after this header is where the audio begins.
  ASSERT_EQ(WriteAudioFileHeader(fork, channels, f.bits, f.code, 0, rate, type), noErr);
  SInt64 dataOffset = 0;
  ASSERT_EQ(FSGetForkPosition(fork, &dataOffset), noErr);
  // fsAtMark writes at that position, straight after the header.
  ASSERT_EQ(FSWriteFork(fork, fsAtMark, 0, data.size(), data.data(), nullptr), noErr);
  ASSERT_EQ(FSSetForkPosition(fork, fsFromStart, 0), noErr);
  // The second header, written over the first from offset 0, carries the real byte count.
  ASSERT_EQ(WriteAudioFileHeader(fork, channels, f.bits, f.code, data.size(), rate, type), noErr);
  SInt64 end = 0;
  ASSERT_EQ(FSGetForkPosition(fork, &end), noErr);
  // A longer final header would overwrite the first samples, and a shorter one would leave
  // placeholder bytes before the audio.
  EXPECT_EQ(end, dataOffset) << "the final header has the first one's length";
}

// Parameters: file type, channel count, sample format and rate; the instantiation below combines
// them into 2 x 2 x 4 x 3 = 48 cases.
class WrittenHeader : public ::testing::TestWithParam<std::tuple<OSType, int16_t, SampleFormat, double>> {};

TEST_P(WrittenHeader, OtherReadersFindTheRateWidthChannelsLengthAndSamples) {
  const auto& [type, channels, format, rate] = GetParam();
  ForkFile file;
  ASSERT_NE(file.fork(), 0);
  std::vector<uint8_t> data = SoundData(format, channels);
  WriteAsARecording(file.fork(), type, channels, format, rate, data);
  // Flushed so libsndfile and sox, which open the file by its path, read every byte written
  // through the fork.
  FSFlushFork(file.fork());

  SF_INFO info{};
  SNDFILE* sf = sf_open(file.path().c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, int(rate));
  EXPECT_EQ(info.channels, channels);
  EXPECT_EQ(info.frames, kFrames);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, type == kAiffFileType ? SF_FORMAT_AIFF : SF_FORMAT_CAF);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, format.sndfileSubtype);
  // With normalisation off, libsndfile returns integer samples at their integer values (e.g.
  // -29491), so they compare exactly with SampleValue.
  sf_command(sf, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
  std::vector<double> got(size_t(kFrames) * channels);
  EXPECT_EQ(sf_readf_double(sf, got.data(), kFrames), kFrames);
  sf_close(sf);
  // Every 50th frame from 0 to 1000, which is 21 frames, on each channel.
  for (int32_t n = 0; n < kFrames; n += 50)
    for (int32_t side = 0; side < channels; ++side)
      ASSERT_EQ(got[size_t(n * channels + side)], SampleValue(format, n, side)) << "frame " << n;

  EXPECT_EQ(Sox("-r", file.path()), std::to_string(int(rate)));
  EXPECT_EQ(Sox("-c", file.path()), std::to_string(channels));
  EXPECT_EQ(Sox("-b", file.path()), std::to_string(format.bits));
  EXPECT_EQ(Sox("-s", file.path()), std::to_string(kFrames));
  EXPECT_EQ(Sox("-e", file.path()), format.soxEncoding);

  uint8_t desc[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t offset = 0;
  float readRate = 0;
  // Rewound because the fork's position is still just after the final header.
  ASSERT_EQ(FSSetForkPosition(file.fork(), fsFromStart, 0), noErr);
  ASSERT_EQ(ReadAudioFileHeader(file.fork(), desc, &frames, &offset, &readRate), noErr);
  // On reading back, only a float format keeps its code; 24-bit files, written with kFormatInt24,
  // come back as kFormatNone with 24 in the bits field.
  EXPECT_EQ(ReadU32BE(desc + kSoundDescFormat), format.code == kFormatFloat32 ? kFormatFloat32 : kFormatNone);
  EXPECT_EQ(ReadI16BE(desc + kSoundDescChannels), channels);
  EXPECT_EQ(ReadI16BE(desc + kSoundDescBits), format.bits);
  // The description holds the rate as 16.16 fixed point, and the float rate the reader returns
  // must also match exactly.
  EXPECT_EQ(ReadU32BE(desc + kSoundDescRate), RateToFixed(rate));
  EXPECT_EQ(readRate, float(rate));
  EXPECT_EQ(frames, uint64_t(kFrames));
  std::vector<uint8_t> bytes = file.Bytes();
  // The file ends where the data offset plus the audio ends, so nothing follows the samples and no
  // gap precedes them.
  ASSERT_EQ(bytes.size(), offset + data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + offset)) << "the sound data where it says";
}

// Builds each case's name from its parameters, e.g. "caf_stereo_24bit_96000"; the rate is cast to
// int so the name has no decimal point.
std::string WrittenName(const ::testing::TestParamInfo<WrittenHeader::ParamType>& info) {
  const auto& [type, channels, format, rate] = info.param;
  return std::string(type == kAiffFileType ? "aiff" : "caf") + (channels == 1 ? "_mono_" : "_stereo_") +
         std::to_string(format.bits) + "bit_" + std::to_string(int(rate));
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenHeader,
                         ::testing::Combine(::testing::Values(kAiffFileType, kCafFileType),
                                            ::testing::Values(int16_t(1), int16_t(2)),
                                            ::testing::ValuesIn(kSampleFormats),
                                            ::testing::Values(44100.0, 96000.0, 22050.0)),
                         WrittenName);

// The Int24 code wins over the bits argument (row two asks for 16 bits and stores 24). Only the
// float code gives an AIFC form. 65536 Hz needs more than the 16 integer bits that a 16.16 rate
// has.
TEST(AiffHeader, TwentyFourBitsArePlainAiffAndTheRateIsExactAboveSixteenBitsOfHertz) {
  struct Case {
    OSType code;
    int16_t bits;
    double rate;
    const char* form;
    int16_t storedBits;
  } cases[] = {{kFormatInt24, 24, 96000.0, "AIFF", 24}, {kFormatInt24, 16, 44100.0, "AIFF", 24},
               {kFormatNone, 16, 44100.0, "AIFF", 16}, {kFormatFloat32, 32, 88200.0, "AIFC", 32},
               {kFormatNone, 16, 65536.0, "AIFF", 16}, {kFormatNone, 16, 22050.0, "AIFF", 16}};
  for (const Case& c : cases) {
    ForkFile file;
    // The byte count is 1000 frames x 2 channels x stored bytes, e.g. 6000 for 24 bits, and the
    // header must turn it back into 1000 frames.
    ASSERT_EQ(WriteAiffHeader(file.fork(), 2, c.bits, c.code, 1000u * 2 * uint32_t(c.storedBits / 8), 0, c.rate),
              noErr);
    std::vector<uint8_t> bytes = file.Bytes();
    // Only the header is written here, and it must be as long as AiffHeaderLength says for that
    // code.
    ASSERT_EQ(int32_t(bytes.size()), AiffHeaderLength(c.code));
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), c.form);
    bool aifc = c.code == kFormatFloat32;
    // In plain AIFF, COMM follows the 12-byte FORM header; in AIFC, 12 more bytes come before it.
    // Inside COMM, after its id and size, come channels (+8), frames (+10), sample size (+14), the
    // 80-bit extended rate (+16) and, in AIFC only, the compression type (+26).
    size_t comm = aifc ? 24 : 12;
    ASSERT_EQ(ReadU32BE(&bytes[comm]), FourCC("COMM"));
    EXPECT_EQ(ReadI16BE(&bytes[comm + 14]), c.storedBits);
    EXPECT_EQ(ReadExtended80(&bytes[comm + 16]), c.rate) << c.rate;
    if (aifc) {
      EXPECT_EQ(ReadU32BE(&bytes[comm + 26]), kFormatFloat32);
    }
    EXPECT_EQ(ReadU32BE(&bytes[comm + 10]), 1000u) << "frames from the byte count";
  }
}

TEST(AiffHeader, AudioBeyondWhatTheSizesHoldIsRefusedAndNothingIsWritten) {
  // A take past 4 GiB: the FORM size would wrap. Exactly the limit still fits.
  for (OSType code : {kFormatNone, kFormatFloat32}) {
    ForkFile file;
    uint64_t limit = MaxAiffAudioBytes(code);
    // One byte over the limit, and 5 GiB through the type-dispatching writer, are both refused
    // before any byte reaches the fork.
    EXPECT_EQ(WriteAiffHeader(file.fork(), 2, 16, code, limit + 1, 0, 44100.0), kAudioFileTooLargeErr);
    EXPECT_EQ(WriteAudioFileHeader(file.fork(), 2, 16, code, 5ull << 30, 44100.0, kAiffFileType),
              kAudioFileTooLargeErr);
    EXPECT_TRUE(file.Bytes().empty());
    ASSERT_EQ(WriteAiffHeader(file.fork(), 2, 16, code, limit, 0, 44100.0), noErr);
    // At the limit the FORM size field reads 0xFFFFFFFF, the largest value a 32-bit size holds.
    EXPECT_EQ(ReadU32BE(file.Bytes().data() + 4), 0xFFFFFFFFu);
  }
}

TEST(AiffHeader, TheRatePatchWalksPastOddChunksAndLeavesMalformedFilesAlone) {
  // FORM, an odd-sized chunk with its pad byte, then COMM.
  std::vector<uint8_t> good = {'F', 'O', 'R', 'M', 0, 0, 0, 50, 'A', 'I', 'F', 'F', 'A', 'N', 'N', 'O', 0, 0, 0, 3,
                               'a', 'b', 'c', 0, 'C', 'O', 'M', 'M', 0, 0, 0, 18};
  // ANNO sits at 12 with 3 bytes of data and a pad byte, so COMM starts at 24 rather than 23;
  // these 18 zero bytes are its body.
  good.resize(good.size() + 18, 0);
  ForkFile file(good);
  PatchAiffSampleRate(file.fork(), 192000.0);
  // The rate sits at 40: COMM at 24, past its 8-byte id and size and the 8 bytes of channels,
  // frames and sample size.
  EXPECT_EQ(ReadExtended80(file.Bytes().data() + 32 + 8), 192000.0);

  // Each malformed file must come back byte for byte: no COMM, a COMM cut short, a COMM too small
  // for the rate field, a chunk size that runs past the end, and an empty file.
  struct Malformed {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no COMM", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F', 'S', 'S', 'N', 'D', 0, 0, 0, 0}},
      {"COMM cut short", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18, 1, 2}},
      {"COMM too small", {'C', 'O', 'M', 'M', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"chunk past the end", {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 'C', 'O', 'M', 'M'}},
      {"empty", {}},
  };
  for (const Malformed& m : cases) {
    ForkFile bad(m.bytes);
    PatchAiffSampleRate(bad.fork(), 96000.0);
    EXPECT_EQ(bad.Bytes(), m.bytes) << m.what;
  }
}

TEST(CafHeader, ARecordingHeaderHasTheStatedBytesAndReadsBack) {
  ForkFile file;
  ASSERT_EQ(WriteCafHeader(file.fork(), 2, 16, kFormatNone, 0, 44100.0), noErr);
  std::vector<uint8_t> audio(4000, 0x11);
  ASSERT_EQ(FSWriteFork(file.fork(), fsAtMark, 0, audio.size(), audio.data(), nullptr), noErr);
  std::vector<uint8_t> b = file.Bytes();
  // 68 header bytes and then the 4000 audio bytes. The 8-byte file header comes first, then the
  // desc chunk header at 8 (its size, 32, at 12), its body at 20 and the data chunk header at 52.
  ASSERT_EQ(b.size(), 68u + 4000u);
  EXPECT_EQ(ReadU32BE(&b[0]), FourCC("caff"));
  EXPECT_EQ(ReadU16BE(&b[4]), 1);
  EXPECT_EQ(ReadI64BE(&b[12]), 32);
  EXPECT_EQ(ReadF64BE(&b[20]), 44100.0);
  EXPECT_EQ(ReadU32BE(&b[28]), FourCC("lpcm"));
  // Format flags 0 mean big-endian integer samples; 4 bytes per packet is 2 channels x 2 bytes.
  EXPECT_EQ(ReadU32BE(&b[32]), 0u);
  EXPECT_EQ(ReadU32BE(&b[36]), 4u);
  EXPECT_EQ(ReadU32BE(&b[52]), FourCC("data"));
  EXPECT_EQ(ReadI64BE(&b[56]), -1) << "length not known yet";
  // This is the data chunk's 4-byte edit count; the audio starts after it, at 68.
  EXPECT_EQ(ReadU32BE(&b[64]), 0u);

  uint8_t desc[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t offset = 0;
  float rate = 0;
  ASSERT_EQ(FSSetForkPosition(file.fork(), fsFromStart, 0), noErr);
  ASSERT_EQ(ReadAudioFileHeader(file.fork(), desc, &frames, &offset, &rate), noErr);
  EXPECT_EQ(ReadU32BE(desc + kSoundDescFormat), kFormatNone);
  EXPECT_EQ(ReadI16BE(desc + kSoundDescChannels), 2);
  EXPECT_EQ(ReadI16BE(desc + kSoundDescBits), 16);
  // 44100 is 0xAC44, so the 16.16 rate is 0xAC440000.
  EXPECT_EQ(ReadU32BE(desc + kSoundDescRate), 0xAC440000u);
  EXPECT_EQ(rate, 44100.0f);
  EXPECT_EQ(offset, 68u);
  // The header says -1, so the frames are counted from what follows it: 4000 bytes / 4 bytes per
  // frame = 1000.
  EXPECT_EQ(frames, 1000u);
}

// An 8-bit 'twos' code and a 24-bit kFormatNone both read back as kFormatNone; only float sets
// format flag 1 and keeps its code.
TEST(CafHeader, EightBitAndFloatHeadersSayLinearPcmAndReadBackTheirFormat) {
  struct Case {
    int16_t bits;
    OSType code;
    uint32_t flags;
    OSType readBack;
  } cases[] = {{8, kFormatNone, 0, kFormatNone}, {8, FourCC("twos"), 0, kFormatNone},
               {32, kFormatFloat32, 1, kFormatFloat32}, {24, kFormatNone, 0, kFormatNone}};
  for (const Case& c : cases) {
    ForkFile file;
    // 100 mono frames: the stated byte count is 100 x bits/8, and the filler written next makes
    // the file hold exactly that many bytes.
    ASSERT_EQ(WriteCafHeader(file.fork(), 1, c.bits, c.code, 100 * (c.bits / 8), 48000.0), noErr);
    std::vector<uint8_t> filler(size_t(100 * (c.bits / 8)), 0);
    FSWriteFork(file.fork(), fsAtMark, 0, filler.size(), filler.data(), nullptr);
    std::vector<uint8_t> b = file.Bytes();
    EXPECT_EQ(ReadU32BE(&b[28]), FourCC("lpcm")) << c.bits;
    EXPECT_EQ(ReadU32BE(&b[32]), c.flags);
    uint8_t desc[kSoundDescSize] = {};
    uint64_t frames = 0;
    uint32_t offset = 0;
    float rate = 0;
    FSSetForkPosition(file.fork(), fsFromStart, 0);
    ASSERT_EQ(ReadCafHeader(file.fork(), desc, &frames, &offset, &rate, false), noErr);
    EXPECT_EQ(ReadU32BE(desc + kSoundDescFormat), c.readBack);
    EXPECT_EQ(frames, 100u);
  }
}

TEST(CafHeader, WritingStopsAtTheFirstFailingWrite) {
  ForkFile file;
  // The third write fails, so only the 8-byte file header and the 12-byte desc chunk header land:
  // 20 bytes.
  InjectFileFault(kFileFaultWrite, 3, dskFulErr);
  EXPECT_EQ(WriteCafHeader(file.fork(), 2, 16, kFormatNone, 0, 44100.0), dskFulErr);
  // Cleared so that no later write meets the fault.
  ClearFileFault();
  EXPECT_EQ(file.Bytes().size(), 20u) << "the file header and the desc chunk header only";
}

TEST(AiffHeader, AFailedHeaderWriteIsReportedAndNoRateIsPatched) {
  ForkFile file;
  // The first write fails, so not even the FORM header reaches the file.
  InjectFileFault(kFileFaultWrite, 1, dskFulErr);
  EXPECT_EQ(WriteAiffHeader(file.fork(), 2, 16, kFormatNone, 0, 0, 96000.0), dskFulErr);
  ClearFileFault();
  EXPECT_TRUE(file.Bytes().empty());
}

TEST(AudioFileHeader, ThePreferenceBitPicksAiffOrCafAndOtherTypesWriteNothing) {
  // gMidiPrefs is global; it is saved and put back so the bit set here does not reach other cases.
  uint16_t saved = gMidiPrefs;
  for (bool aiff : {true, false}) {
    gMidiPrefs = aiff ? uint16_t(saved | kMidiPrefAiffFiles) : uint16_t(saved & ~kMidiPrefAiffFiles);
    ForkFile file;
    ASSERT_EQ(CreateAudioRecordFile(file.fork(), 2, 16, kFormatNone, 0, 44100.0), noErr);
    EXPECT_EQ(ReadU32BE(file.Bytes().data()), aiff ? FourCC("FORM") : FourCC("caff"));
  }
  gMidiPrefs = saved;
  ForkFile file;
  // A type other than AIFF or CAF returns unimpErr and leaves the file empty.
  EXPECT_EQ(WriteAudioFileHeader(file.fork(), 2, 16, kFormatNone, 0, 44100.0, FourCC("WAVE")), unimpErr);
  EXPECT_TRUE(file.Bytes().empty());
}

}  // namespace

// An audio file unpacked from a bundle document: a placeholder header of the writer's length,
// then the samples; the document's sound description (through the documents' hook, as the
// program installs it) gives the file a header that other readers read.
TEST(UnpackedAudioFile, TheHeaderIsWrittenFromTheDescriptionOverThePlaceholder) {
  // The hooks go in first, as in the program, because the header is written through the documents'
  // hook.
  InstallRecordingHooks();
  struct Case {
    bool caf;
    SampleFormat format;
    int16_t channels;
    float entryRate;     // 0: the description's
    uint32_t descRate;   // 16.16
    double expectedRate;
  };
  // A non-zero entry rate overrides the description's: the first case describes 22050 but expects
  // 44100, and the others take the description's rate.
  const Case cases[] = {
      {false, kSampleFormats[1], 2, 44100.0f, RateToFixed(22050.0), 44100.0},
      {true, kSampleFormats[3], 1, 0.0f, RateToFixed(22050.0), 22050.0},
      {true, kSampleFormats[2], 2, 0.0f, RateToFixed(48000.0), 48000.0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = SoundData(c.format, c.channels);
    int32_t headerLength = c.caf ? kCafHeaderLength : AiffHeaderLength(c.format.code);
    // The placeholder is 0xEE filler of the writer's header length, so the rewritten header must
    // end exactly where the samples start; a CAF placeholder begins with the CAF file type, as a
    // CAF header would.
    std::vector<uint8_t> bytes(size_t(headerLength), 0xEE);
    if (c.caf) WriteU32BE(bytes.data(), kCafFileType);
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t desc[kSoundDescSize] = {};
    WriteU32BE(desc + kSoundDescFormat, c.format.code);
    WriteU16BE(desc + kSoundDescChannels, uint16_t(c.channels));
    WriteU16BE(desc + kSoundDescBits, uint16_t(c.format.bits));
    WriteU32BE(desc + kSoundDescRate, c.descRate);

    ForkFile file(bytes);
    ASSERT_NE(file.fork(), 0);
    ASSERT_EQ(RewriteUnpackedAudioHeader(file.fork(), c.caf, desc, c.entryRate, uint32_t(data.size())), noErr)
        << c.caf << " " << c.format.bits;
    FSFlushFork(file.fork());
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.path().c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, int(c.expectedRate));
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frames, kFrames);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.caf ? SF_FORMAT_CAF : SF_FORMAT_AIFF);
    sf_command(sf, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    std::vector<double> got(size_t(kFrames) * c.channels);
    EXPECT_EQ(sf_readf_double(sf, got.data(), kFrames), kFrames);
    sf_close(sf);
    // Channel 0 of every 97th frame is compared: 0, 97, … 970.
    for (int32_t n = 0; n < kFrames; n += 97)
      ASSERT_EQ(got[size_t(n * c.channels)], SampleValue(c.format, n, 0)) << "frame " << n;
  }

  // A description the writers cannot describe, or a header that would not end where the
  // samples begin: refused, the file as it was.
  std::vector<uint8_t> data = SoundData(kSampleFormats[1], 2);
  uint8_t good[kSoundDescSize] = {};
  WriteU32BE(good + kSoundDescFormat, kFormatNone);
  WriteU16BE(good + kSoundDescChannels, 2);
  WriteU16BE(good + kSoundDescBits, 16);
  WriteU32BE(good + kSoundDescRate, RateToFixed(44100.0));
  struct Refused {
    int32_t headerLength;
    int32_t field;
    uint16_t value;
  };
  // Four refusals: a placeholder 4 bytes longer or 2 bytes shorter than the AIFF header, and a
  // description with 0 channels or 0 bits.
  const int32_t aiff = AiffHeaderLength(kFormatNone);
  for (const Refused& r : {Refused{aiff + 4, 0, 0}, Refused{aiff - 2, 0, 0},
                           Refused{aiff, kSoundDescChannels, 0}, Refused{aiff, kSoundDescBits, 0}}) {
    uint8_t desc[kSoundDescSize];
    std::memcpy(desc, good, sizeof desc);
    // A field of 0 leaves the description good, so only the header length is wrong.
    if (r.field) WriteU16BE(desc + r.field, r.value);
    std::vector<uint8_t> bytes(size_t(r.headerLength), 0xEE);
    bytes.insert(bytes.end(), data.begin(), data.end());
    ForkFile file(bytes);
    EXPECT_EQ(RewriteUnpackedAudioHeader(file.fork(), false, desc, 0.0f, uint32_t(data.size())),
              kAudioFormatUnsupportedErr)
        << r.headerLength << " " << r.field;
    // A refusal leaves the placeholder and the samples exactly as they were.
    EXPECT_EQ(file.Bytes(), bytes);
  }
}
