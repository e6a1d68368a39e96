// Files opened as movies and their sound written as AIFF: a file's own format kept sample for
// sample, the exporter's format (channels, size, rate) as its sound description asks, the
// progress procedure's messages and its cancel, and files that hold no sound. The sound's
// sample description of the version it needs, and its samples read packet by packet.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/files/sidecars.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_export.h"
#include "platform/quicktime/media_samples.h"
#include "platform/quicktime/movie_files.h"
#include "platform/quicktime/movie_tracks.h"
#include "platform/quicktime/sound_descriptions.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

using namespace zarin_test;

namespace {


// Runs sox with its null input (-n), so the effects alone make the sound, written in the given
// format to path; output is discarded and the result is true only on exit status 0.
bool Sox(const std::string& format, const std::string& path, const std::string& effects) {
  return std::system(("sox -n " + format + " '" + path + "' " + effects + " >/dev/null 2>&1").c_str()) == 0;
}

// Opens the file read-only, makes a movie from it and closes the file's reference at once; the
// tests go on using the movie after that close. On failure it returns 0, with err holding
// whichever of the two calls failed.
Movie OpenMovie(const std::string& path, OSErr* err) {
  FSSpec spec = SpecFor(path);
  int16_t ref = 0;
  Movie movie = 0;
  *err = OpenMovieFile(&spec, &ref, fsRdPerm);
  if (*err == noErr) {
    *err = NewMovieFromFile(&movie, ref, nullptr, nullptr, kNewMovieActive, nullptr);
    CloseMovieFile(ref);
  }
  return movie;
}

// Each message the progress procedure receives, in order; SetUp clears it so each test sees only
// its own conversions.
std::vector<int16_t> gMessages;
// The percent at which RecordProgress asks to stop; -1 never stops.
int32_t gCancelAt = -1;
// Returns nonzero once a percent update reaches gCancelAt. Percent is fixed point with 0x10000 as
// the whole, so 0x3FFF carries on and 0x4000 stops; the conversion then ends with userCanceledErr.
OSErr RecordProgress(Movie, int16_t message, int16_t, int32_t percent, int32_t) {
  gMessages.push_back(message);
  return gCancelAt >= 0 && message == kMovieProgressUpdatePercent && percent >= gCancelAt ? OSErr(1) : OSErr(noErr);
}

// Counts open forks before and after each test, so any test that leaves a file open fails in
// TearDown.
class MovieFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMessages.clear();
    gCancelAt = -1;
    forks_ = CountOpenForks();
  }
  void TearDown() override { EXPECT_EQ(forks_, CountOpenForks()); }
  TempFolder folder_;
  int forks_ = 0;
};

TEST_F(MovieFilesTest, ConvertingKeepsTheSoundsOwnFormatSampleForSample) {
  struct {
    const char* name;
    const char* format;
    int bits;
  } cases[] = {{"a.wav", "-r 44100 -c 2 -b 16", 16}, {"b.flac", "-r 96000 -c 1 -b 24", 24}, {"c.wav", "-r 8000 -c 1 -b 8", 8}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = folder_.File(c.name), target = folder_.File(std::string(c.name) + ".aif");
    ASSERT_TRUE(Sox(c.format, source, "synth 0.6 sine 100-5000 vol 0.8"));
    OSErr err = noErr;
    Movie movie = OpenMovie(source, &err);
    ASSERT_EQ(noErr, err);
    EXPECT_EQ(c.bits, GetMovieSoundSampleSize(movie));
    SetMovieProgressProc(movie, RecordProgress, 0);
    FSSpec out = SpecFor(target);
    // kCreateMovieFileDeleteCurFile replaces an existing target, and kMovieToFileOnlyExport writes
    // sound only. The creator code is checked on the file below.
    ASSERT_EQ(noErr, ConvertMovieToFile(movie, 0, &out, FourCC("AIFF"), FourCC("V|ov"), -1, nullptr,
                                        kCreateMovieFileDeleteCurFile | kMovieToFileOnlyExport, 0));
    DisposeMovie(movie);
    SF_INFO in, made;
    // Both files are read back as integer samples; equal vectors mean every frame and channel came
    // through unchanged at the source's own width and rate.
    EXPECT_EQ(ReadSndfileInts(source, &in), ReadSndfileInts(target, &made));
    EXPECT_EQ(SF_FORMAT_AIFF, made.format & SF_FORMAT_TYPEMASK);
    FInfo info;
    ASSERT_EQ(noErr, FSpGetFInfo(&out, &info));
    EXPECT_EQ(FourCC("V|ov"), info.fdCreator);
    // At least the open and the close must arrive, with the open first and the close last.
    ASSERT_GE(gMessages.size(), 2u);
    EXPECT_EQ(kMovieProgressOpen, gMessages.front());
    EXPECT_EQ(kMovieProgressClose, gMessages.back());
  }
}

// The source is one second of 48000 Hz mono 16-bit sound. The description asks for stereo, 24-bit
// and 44100 Hz, so all three must change in the written file.
TEST_F(MovieFilesTest, TheExporterWritesTheFormatItsDescriptionAsks) {
  std::string source = folder_.File("s.wav"), target = folder_.File("s.aif");
  ASSERT_TRUE(Sox("-r 48000 -c 1 -b 16", source, "synth 1 sine 440"));
  OSErr err = noErr;
  Movie movie = OpenMovie(source, &err);
  ASSERT_EQ(noErr, err);
  MovieExporterDescription look{kMovieExportType, FourCC("AIFF"), kSoundMediaType, 0x10, 0x10};
  MovieExporter exporter = OpenMovieExporter(FindNextMovieExporter(0, &look));
  ASSERT_NE(0u, exporter);
  Handle description = NewHandleClear(kSoundDescriptionSize);
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(description));
  WriteU16BE(p + kSoundDescriptionChannels, 2);
  WriteU16BE(p + kSoundDescriptionSampleSize, 24);
  // The rate is 16.16 fixed point: 44100 << 16 = 2890137600, which still fits in 32 bits.
  WriteU32BE(p + kSoundDescriptionRate, 44100u << 16);
  ASSERT_EQ(noErr, MovieExportSetSampleDescription(exporter, description, kSoundMediaType));
  FSSpec out = SpecFor(target);
  ASSERT_EQ(noErr, MovieExportToFile(exporter, &out, movie, 0, 0, GetMovieDuration(movie)));
  SF_INFO made;
  std::vector<int32_t> samples = ReadSndfileInts(target, &made);
  EXPECT_EQ(2, made.channels);
  EXPECT_EQ(44100, made.samplerate);
  EXPECT_EQ(SF_FORMAT_PCM_24, made.format & SF_FORMAT_SUBMASK);
  // One second resampled to 44100 Hz should give about 44100 frames; 64 frames of slack are
  // allowed.
  EXPECT_NEAR(44100.0, double(made.frames), 64);
  EXPECT_EQ(noErr, CloseMovieExporter(exporter));
  // Closing twice must fail, so the exporter cannot be used after its first close.
  EXPECT_NE(noErr, CloseMovieExporter(exporter));
  DisposeHandle(description);
  DisposeMovie(movie);
}

TEST_F(MovieFilesTest, ACancelOrAFileWithoutSoundLeavesNoFile) {
  std::string source = folder_.File("long.wav"), target = folder_.File("long.aif");
  // Twenty seconds gives many percent updates before the conversion ends, so the quarter mark is
  // reached mid-way.
  ASSERT_TRUE(Sox("-r 44100 -c 1 -b 16", source, "synth 20 sine 440"));
  OSErr err = noErr;
  Movie movie = OpenMovie(source, &err);
  ASSERT_EQ(noErr, err);
  SetMovieProgressProc(movie, RecordProgress, 0);
  gCancelAt = 0x4000;  // a quarter of the way
  FSSpec out = SpecFor(target);
  EXPECT_EQ(userCanceledErr, ConvertMovieToFile(movie, 0, &out, FourCC("AIFF"), FourCC("V|ov"), -1, nullptr,
                                                kCreateMovieFileDeleteCurFile, 0));
  // A cancelled conversion must leave no target behind; reading the missing file gives empty text.
  EXPECT_TRUE(ReadWholeFile(target).empty());
  DisposeMovie(movie);
  ASSERT_TRUE(WriteWholeFile(folder_.File("text.txt"), "just words\n"));
  // Only the error is checked here; the returned movie is not used.
  OpenMovie(folder_.File("text.txt"), &err);
  EXPECT_EQ(kNoMovieFoundErr, err);
  // 12345 never came from NewMovieFromFile, so it must be rejected as an invalid movie.
  EXPECT_EQ(kInvalidMovieErr, ConvertMovieToFile(12345, 0, &out, FourCC("AIFF"), 0, -1, nullptr, 0, 0));
}

}  // namespace

namespace {

// The sample description of the movie's sound track.
std::vector<uint8_t> SoundDescriptionOf(Movie movie) {
  // Starts from an empty handle and copies whatever size the handle has after the call. If the
  // call fails, the vector stays empty and the size check fails. Track 1 is the sound, since every
  // file in these cases holds only sound.
  Handle h = NewHandle(0);
  std::vector<uint8_t> bytes;
  if (GetMediaSampleDescription(GetMovieIndTrack(movie, 1), 1, h) == noErr) {
    const auto* p = reinterpret_cast<const uint8_t*>(HandleData(h));
    bytes.assign(p, p + GetHandleSize(h));
  }
  DisposeHandle(h);
  return bytes;
}

// Copies the bytes into a new handle of the same size; the caller disposes of it.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(HandleData(h)));
  return h;
}

}  // namespace

// Each sound gets the description version it needs: linear 16-bit sound in one or two
// channels version 0, compressed sound version 1 with its own format code and whether it is
// compressed at a fixed or a variable rate, any other linear sound version 2 (its channels,
// width and rate all kept, a rate above what 16.16 holds too). A version 0 description
// converts to version 2 keeping them; a compressed one does not convert.
TEST_F(MovieFilesTest, EachSoundGetsTheDescriptionVersionItNeeds) {
  struct Case {
    const char* name;
    const char* soxFormat;  // sox's options of the file
    bool mp3;               // made by lame from the sox file
    int version;
    OSType format;
    int16_t compression;
    uint32_t channels, bits;
    double rate;
  };
  const Case cases[] = {
      {"plain.wav", "-r 44100 -c 1 -b 16", false, 0, FourCC("twos"), 0, 1, 16, 44100},
      {"stereo.aiff", "-r 22050 -c 2 -b 16", false, 0, FourCC("twos"), 0, 2, 16, 22050},
      {"deep.wav", "-r 48000 -c 2 -b 24", false, 2, FourCC("lpcm"), 0, 2, 24, 48000},
      {"many.wav", "-r 44100 -c 4 -b 16", false, 2, FourCC("lpcm"), 0, 4, 16, 44100},
      {"fast.wav", "-r 96000 -c 1 -b 16", false, 2, FourCC("lpcm"), 0, 1, 16, 96000},
      {"ulaw.wav", "-r 8000 -c 1 -e mu-law", false, 1, FourCC("ulaw"), -1, 1, 16, 8000},
      {"adpcm.wav", "-r 22050 -c 1 -e ima-adpcm", false, 1, FourCC("????"), -1, 1, 16, 22050},
      {"sound.flac", "-r 44100 -c 2 -b 16", false, 1, FourCC("flac"), -2, 2, 16, 44100},
      {"sound.mp3", "-r 44100 -c 1 -b 16", true, 1, FourCC(".mp3"), -2, 1, 16, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File(c.name);
    // For MP3, sox writes path plus ".wav" and lame encodes that file to path.
    const std::string made = c.mp3 ? path + ".wav" : path;
    ASSERT_TRUE(Sox(c.soxFormat, made, "synth 0.3 sine 440")) << "sox";
    // Skipping ends the whole test, not just this case; the MP3 case is last, so every earlier
    // case has already been checked.
    if (c.mp3 && std::system(("lame --quiet '" + made + "' '" + path + "'").c_str()) != 0) GTEST_SKIP() << "no lame";
    OSErr err = noErr;
    Movie movie = OpenMovie(path, &err);
    ASSERT_EQ(err, noErr);
    std::vector<uint8_t> d = SoundDescriptionOf(movie);
    DisposeMovie(movie);
    // Expected size follows the version. The description's first four bytes hold its own size,
    // big-endian.
    const size_t size = c.version == 2 ? kSoundDescriptionV2Size : c.version == 1 ? kSoundDescriptionV1Size : kSoundDescriptionSize;
    ASSERT_EQ(d.size(), size);
    EXPECT_EQ(ReadU32BE(d.data()), size);
    EXPECT_EQ(ReadU16BE(d.data() + kSoundDescriptionVersion), c.version);
    EXPECT_EQ(ReadU32BE(d.data() + kSoundDescriptionFormat), c.format);
    Handle converted;
    Handle original = HandleOf(d);
    err = QTSoundDescriptionConvert(kSoundDescriptionKindMovieAnyVersion, original, kSoundDescriptionKindMovieVersion2,
                                    &converted);
    if (c.version == 1) {
      EXPECT_EQ(int16_t(ReadU16BE(d.data() + kSoundDescriptionCompression)), c.compression);
      EXPECT_EQ(ReadU16BE(d.data() + kSoundDescriptionChannels), c.channels);
      // Version 1 keeps the rate in 16.16, so 8000 is stored as 8000 << 16.
      EXPECT_EQ(ReadU32BE(d.data() + kSoundDescriptionRate), uint32_t(c.rate) << 16);
      EXPECT_EQ(err, kSoundDescriptionNotConvertible);
      // A failed conversion leaves the output handle null.
      EXPECT_FALSE(converted);
    } else {
      ASSERT_EQ(err, noErr);
      ASSERT_EQ(GetHandleSize(converted), kSoundDescriptionV2Size);
      const auto* v2 = reinterpret_cast<const uint8_t*>(HandleData(converted));
      EXPECT_EQ(ReadU16BE(v2 + kSoundDescriptionVersion), 2);
      EXPECT_EQ(ReadU32BE(v2 + kSoundDescriptionV2Channels), c.channels);
      EXPECT_EQ(ReadU32BE(v2 + kSoundDescriptionV2Bits), c.bits);
      // Version 2 stores the rate as a 64-bit float, so 96000 is kept even though 16.16 holds only
      // up to 65535.
      EXPECT_EQ(ReadF64BE(v2 + kSoundDescriptionV2Rate), c.rate);
      // Bytes per frame is the sample width rounded up to whole bytes, times channels: 24-bit
      // stereo gives 3 × 2 = 6, and 16-bit four-channel gives 2 × 4 = 8.
      EXPECT_EQ(ReadU32BE(v2 + kSoundDescriptionV2PacketBytes), (c.bits + 7) / 8 * c.channels);
      DisposeHandle(converted);
    }
    DisposeHandle(original);
  }
}

// A description too short for what it says it is, or of another kind, is refused whole.
TEST_F(MovieFilesTest, ADescriptionTooShortOrOfAnotherKindIsNotConverted) {
  // A zeroed description of version 2's full size with its version set; the cases cut it short or
  // label it another kind.
  std::vector<uint8_t> v2(kSoundDescriptionV2Size, 0);
  WriteU16BE(v2.data() + kSoundDescriptionVersion, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSType from;
  };
  // Each case is bad in one way: 20 bytes is below version 0's size, 50 bytes is below version
  // 2's, version 7 is unknown, and 'qtny' is a kind other than a movie description. Each must give
  // paramErr and a null output.
  const Case cases[] = {
      {"shorter than version 0", std::vector<uint8_t>(20, 0), kSoundDescriptionKindMovieAnyVersion},
      {"version 2 cut short", std::vector<uint8_t>(v2.begin(), v2.begin() + 50), kSoundDescriptionKindMovieAnyVersion},
      {"an unknown version", [] {
         std::vector<uint8_t> b(kSoundDescriptionSize, 0);
         WriteU16BE(b.data() + kSoundDescriptionVersion, 7);
         return b;
       }(), kSoundDescriptionKindMovieAnyVersion},
      {"another kind", v2, FourCC("qtny")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle from = HandleOf(c.bytes);
    Handle converted;
    EXPECT_EQ(QTSoundDescriptionConvert(c.from, from, kSoundDescriptionKindMovieVersion2, &converted), paramErr);
    EXPECT_FALSE(converted);
    DisposeHandle(from);
  }
}

// A sound's samples as stored: one packet at a time, each starting where the one before ended,
// the last one known as the last, then -2017; a time before the reader's place reads the file
// again and hands over the same packet as the first pass; a packet larger than asked for is
// refused without reading it.
TEST_F(MovieFilesTest, MediaSamplesFollowOneAnotherAndATimeBackReadsTheSameAgain) {
  // MP3 is used because its packets are compressed frames of 1152 samples, each with its own size.
  const std::string wav = folder_.File("s.wav"), mp3 = folder_.File("s.mp3");
  ASSERT_TRUE(Sox("-r 44100 -c 1 -b 16", wav, "synth 1.0 sine 300-3000"));
  if (std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str()) != 0) GTEST_SKIP() << "no lame";
  OSErr err = noErr;
  Movie movie = OpenMovie(mp3, &err);
  ASSERT_EQ(err, noErr);
  MediaSampleReader reader = nullptr;
  ASSERT_EQ(OpenMediaSampleReader(movie, &reader), noErr);
  Handle data = NewHandle(0);
  std::vector<std::vector<uint8_t>> packets;
  std::vector<int64_t> times;
  int64_t time = 0;
  // The cap of 1000 stops the loop if the reader never reports a last packet. One second needs
  // about 44100 / 1152 ≈ 39 packets.
  for (int i = 0; i < 1000; ++i) {
    int32_t size = 0, duration = 0, count = 0;
    int64_t at = -1;
    // A size bound of 0 is passed here, and every packet in this pass is read.
    err = GetMediaSample(reader, data, 0, time, &size, &at, &duration, &count);
    if (err != noErr) break;
    EXPECT_EQ(at, time) << "packet " << i;
    EXPECT_EQ(duration, 1152);
    EXPECT_EQ(count, 1);
    const auto* p = reinterpret_cast<const uint8_t*>(HandleData(data));
    packets.emplace_back(p, p + size);
    times.push_back(at);
    // The next request asks for the time where this packet ends, so the at == time check shows the
    // packets follow one another with no gap.
    time = at + duration;
    if (IsLastMediaSample(reader)) {
      int32_t more = 0;
      // Past the last packet, the reader returns kNoMoreMediaSamples and sets the size to 0.
      EXPECT_EQ(GetMediaSample(reader, data, 0, time, &more, &at, &duration, &count), kNoMoreMediaSamples);
      EXPECT_EQ(more, 0);
      break;
    }
  }
  ASSERT_GT(packets.size(), 30u);
  // Encoder padding can add or remove a little, so the total may differ from one second by up to
  // three packets.
  EXPECT_NEAR(double(time), 44100.0, 3 * 1152.0) << "the packets last as long as the sound";
  struct Back {
    size_t packet;
    int64_t offset;  // into the packet
  };
  // The reader is now at the end, so every time here lies before its place. Packet 17, 500 units
  // in, must still return packet 17 from its start, with the bytes of the first pass.
  for (const Back& b : {Back{3, 0}, Back{17, 500}, Back{0, 1}}) {
    SCOPED_TRACE(b.packet);
    int32_t size = 0, duration = 0, count = 0;
    int64_t at = -1;
    ASSERT_EQ(GetMediaSample(reader, data, 0, times[b.packet] + b.offset, &size, &at, &duration, &count), noErr);
    EXPECT_EQ(at, times[b.packet]);
    const auto* p = reinterpret_cast<const uint8_t*>(HandleData(data));
    EXPECT_EQ(std::vector<uint8_t>(p, p + size), packets[b.packet]);
  }
  int32_t size = -1, duration = 0, count = 0;
  int64_t at = 0;
  // A 10-byte bound is smaller than any packet, so the read is refused and the size is set to 0.
  EXPECT_EQ(GetMediaSample(reader, data, 10, times[5], &size, &at, &duration, &count), kMediaSampleTooLarge);
  EXPECT_EQ(size, 0);
  DisposeHandle(data);
  CloseMediaSampleReader(reader);
  DisposeMovie(movie);
}
