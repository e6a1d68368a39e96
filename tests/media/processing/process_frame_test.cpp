// The processing frame: a track's selection rewritten into a new file that takes its place.
// Consolidate runs the frame with no sample callback, so the new file must hold the track's
// samples exactly; the source file never changes, Undo gives the old regions back, and a
// write that fails midway (the platform's file faults) leaves the track and the folder as
// they were, with the error shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "audio/engine/region_lookup.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/consolidate.h"
#include "media/processing/gain_processing.h"
#include "media/processing/process_frame.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/file_faults.h"
#include "platform/memory/byte_order.h"
#include "song/model/audio_region.h"
#include "song/undo/undo_exchange.h"
#include "tests/media/processing/processing_fixture.h"
#include "tests/test_support.h"

namespace {

class ProcessFrameTest : public ProcessingFixture {};

// Stereo 16-bit: 4096 frames a block; a selection of 10000 frames inside one region splits it
// and is written as 4096 + 4096 + 1808 frames into one new region; the audio around stays.
TEST_F(ProcessFrameTest, ConsolidateWritesTheSelectionsSamplesIntoOneNewRegion) {
  std::string ramp = WriteRamp("ramp.aif", 2, 30000, 3);
  Import(ramp);
  std::string before = zarin_test::ReadWholeFile(ramp);
  SelectFrames(5000, 15000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  ASSERT_GT(b - a, 8192);
  std::vector<int16_t> original = Samples(0, 30000);
  ConsolidateCommand();
  EXPECT_EQ(0, errorsShown_);
  EXPECT_EQ(original, Samples(0, 30000)) << "the same samples, through the new file";
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  ASSERT_EQ(3, CountAudioRegions(list));
  int64_t s = 0, e = 0;
  RegionSpan(list, 1, &s, &e);
  EXPECT_EQ(a, s);
  EXPECT_EQ(b, e);
  std::vector<std::string> files = FolderFiles();
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(before, zarin_test::ReadWholeFile(ramp)) << "the source file is never changed";
  std::string made = files[0] == "ramp.aif" ? files[1] : files[0];
  SF_INFO info;
  std::vector<int16_t> written = ReadWithSndfile(folder_.File(made), &info);
  EXPECT_EQ(2, info.channels);
  EXPECT_EQ(48000, info.samplerate);
  EXPECT_EQ(std::vector<int16_t>(original.begin() + a * 2, original.begin() + b * 2), written);
}

// Several regions with silence between them become one region; the silence is written as
// zeros. Undo brings the old list back.
TEST_F(ProcessFrameTest, ConsolidateOverSilenceWritesZerosAndUndoes) {
  Import(WriteRamp("ramp.aif", 1, 20000, 5));
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  bool remove = false;
  ASSERT_EQ(noErr, SetRegionRange(list, 6000, 9000, &remove, false));
  std::vector<uint8_t> regions = RegionBytes();
  std::vector<int16_t> original = Samples(0, 20000);
  for (int64_t i = 6000; i < 9000; ++i) ASSERT_EQ(0, original[size_t(i)]);
  SelectFrames(2000, 16000);
  ConsolidateCommand();
  EXPECT_EQ(original, Samples(0, 20000));
  EXPECT_EQ(3, CountAudioRegions(ViewTrackAudio(CurrentTrackAudio()).Regions()));
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(regions, RegionBytes());
  EXPECT_EQ(original, Samples(0, 20000));
}

// A region whose file is missing plays as silence. A gain change (each region pointed at its
// part of the new file) leaves it on its old file and points the regions after it at their
// own samples; consolidating (one new region) writes it as zeros and keeps the length.
TEST_F(ProcessFrameTest, AMissingFilesRegionInsideTheSelectionStaysSilence) {
  gGainPercent = 50;
  for (bool consolidate : {false, true}) {
    SCOPED_TRACE(consolidate ? "consolidate" : "gain change");
    Import(WriteRamp(consolidate ? "b.aif" : "a.aif", 1, 20000, 5));
    Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
    ASSERT_EQ(noErr, SplitRegionAt(list, 6000, 9000));
    int64_t a = 0, b = 0;
    uint8_t* missing = RegionRecord(list, FindRegionAtPosition(6000, &a, &b, list));
    ASSERT_EQ(6000, a);
    ASSERT_EQ(9000, b);
    WriteU16BE(missing + kRegionFlagsAt, uint16_t(RegionFlags(missing) | kRegionFlagMissing));
    std::vector<int16_t> original = Samples(0, 20000);
    for (int64_t i = 6000; i < 9000; ++i) ASSERT_EQ(0, original[size_t(i)]);
    SelectFrames(2000, 16000);
    SelectionFrames(&a, &b);
    if (consolidate) ConsolidateCommand();
    else RunGainChangeCommand();
    EXPECT_EQ(0, errorsShown_);
    std::vector<int16_t> now = Samples(0, 20000);
    for (int64_t i = 0; i < 20000; ++i) {
      double s = original[size_t(i)];
      double v = s * 32767.0 / (32768.0 * 100.0 / 50.0) + (s >= 0 ? 0.5 : -0.5);
      int16_t want = consolidate || i < a || i >= b ? int16_t(s) : int16_t(std::trunc(v));
      ASSERT_EQ(want, now[size_t(i)]) << "frame " << i;
    }
    EXPECT_EQ(20000, RegionListEnd(ViewTrackAudio(CurrentTrackAudio()).Regions()));
  }
  gGainPercent = 100;
}

// A write that fails midway (a full disk) deletes the new file; the track keeps its regions
// and the error is shown once.
TEST_F(ProcessFrameTest, AFailedWriteLeavesTheTrackAndTheFolderAsTheyWere) {
  Import(WriteRamp("ramp.aif", 2, 30000, 7));
  std::vector<std::string> files = FolderFiles();
  std::vector<uint8_t> regions = RegionBytes();
  SelectFrames(1000, 25000);
  InjectFileFault(kFileFaultWrite, 3, dskFulErr);
  ConsolidateCommand();
  ClearFileFault();
  EXPECT_EQ(1, errorsShown_);
  EXPECT_EQ(regions, RegionBytes());
  EXPECT_EQ(files, FolderFiles());
}

// A track of 8-bit offset-binary samples (an AIFF-C 'raw ' file, as libsndfile writes
// unsigned bytes) plays its bytes as offset binary, so the new files hold offset binary too:
// Consolidate writes the bytes unchanged and a silent region as the format's silence (0x80);
// a gain change of 50 percent scales each byte's distance from 0x80.
TEST_F(ProcessFrameTest, OffsetBinaryTracksKeepTheirFormThroughProcessing) {
  std::string path = folder_.File("unsigned.aif");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_U8;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(f) << sf_strerror(nullptr);
  std::vector<short> ramp(20000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = short(int((i * 3) % 251) - 125) * 256;
  ASSERT_EQ(sf_count_t(ramp.size()), sf_write_short(f, ramp.data(), sf_count_t(ramp.size())));
  sf_close(f);
  Import(path);
  ASSERT_EQ(FourCC("raw "), ViewTrackAudio(CurrentTrackAudio()).Encoding());
  // The track's bytes (the fixture reads into 16-bit words: two frames each).
  auto bytes = [&] {
    std::vector<uint8_t> b;
    for (int16_t w : Samples(0, 20000)) b.push_back(uint8_t(uint16_t(w) >> 8)), b.push_back(uint8_t(w));
    b.resize(20000);
    return b;
  };
  std::vector<uint8_t> original = bytes();
  for (size_t i = 0; i < 20000; ++i) ASSERT_EQ(uint8_t(ramp[i] / 256 + 128), original[i]) << i;
  SelectFrames(2000, 16000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  gGainPercent = 50;
  RunGainChangeCommand();
  gGainPercent = 100;
  EXPECT_EQ(0, errorsShown_);
  std::vector<uint8_t> now = bytes();
  for (int64_t i = 0; i < 20000; ++i) {
    double s = double(original[size_t(i)]) - 128.0;
    // Rounded half away from zero, 0x80 added back, stored truncated.
    double v = std::clamp(s * 127.0 / 256.0 + (s >= 0 ? 0.5 : -0.5), -128.0, 127.0);
    uint8_t want = i >= a && i < b ? uint8_t(std::trunc(double(float(v + 128.0)))) : original[size_t(i)];
    ASSERT_EQ(want, now[size_t(i)]) << "gain change, frame " << i;
  }
  ASSERT_EQ(noErr, UndoLastEdit());
  ASSERT_EQ(original, bytes());
  bool remove = false;
  ASSERT_EQ(noErr, SetRegionRange(ViewTrackAudio(CurrentTrackAudio()).Regions(), 6000, 9000, &remove, false));
  ConsolidateCommand();
  EXPECT_EQ(0, errorsShown_);
  now = bytes();
  for (int64_t i = 0; i < 20000; ++i) {
    uint8_t want = i >= 6000 && i < 9000 ? 0x80 : original[size_t(i)];
    ASSERT_EQ(want, now[size_t(i)]) << "consolidated, frame " << i;
  }
}

// 8-bit offset-binary data made signed on reading: silence (128) is processed as 0 and
// written back as signed bytes.
TEST(ProcessBlockSamples, UnsignedBytesBecomeSignedAndBack) {
  uint8_t bytes[4] = {0x80, 0x81, 0x7F, 0x00};
  AddToEachByte(bytes, 4, 0x80);
  EXPECT_EQ(0, GetBlockSample(bytes, 1, 1, 0, 0));
  EXPECT_EQ(1, GetBlockSample(bytes, 1, 1, 0, 1));
  EXPECT_EQ(-1, GetBlockSample(bytes, 1, 1, 0, 2));
  EXPECT_EQ(-128, GetBlockSample(bytes, 1, 1, 0, 3));
  uint8_t wide[6] = {0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF};
  EXPECT_EQ(-2, GetBlockSample(wide, 3, 1, 0, 0));
  EXPECT_EQ(0x7FFFFF, GetBlockSample(wide, 3, 1, 0, 1));
}

// A channel read and stored as a whole holds the same bytes as sample by sample, in each
// layout a block can have: values past either end, fractions of both signs, and NaN (stored
// as minus full scale, which for 12 bits is not the word's own minimum).
TEST(ProcessBlockSamples, ChannelsReadAndStoreAsSampleBySample) {
  struct Layout {
    int16_t cls;
    int32_t bits;
    int32_t channels;
    bool isFloat;
  };
  const Layout layouts[] = {
      {kSampleClassSignedBig, 16, 2, false}, {kSampleClassSignedBig, 16, 1, false},
      {kSampleClassSignedBig, 12, 2, false}, {kSampleClassSignedBig, 24, 2, false},
      {kSampleClassSignedLittle, 16, 2, false}, {kSampleClassUnsigned, 8, 1, false},
      {kSampleClassFloatBig, 32, 2, true},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> values = {0.0f, 1.5f, -1.5f, -0.7f, 32767.9f, -32768.9f, 40000.0f,
                                     -40000.0f, 2047.5f, -3000.25f, 9e9f, nan, 255.9f, 0.25f};
  for (const Layout& l : layouts) {
    AudioProcessContext ctx;
    ctx.bitsPerSample = l.bits;
    ctx.channelCount = l.channels;
    ctx.isFloat = l.isFloat;
    ctx.fullScale = l.isFloat ? 1.0f : std::ldexp(1.0f, l.bits - 1);
    ctx.bytesPerFrame = int16_t((l.bits + 7) / 8 * l.channels);
    const int64_t frames = int64_t(values.size());
    std::vector<uint8_t> single(size_t(frames * ctx.bytesPerFrame)), whole(single.size());
    for (int16_t c = 0; c < l.channels; ++c) {
      std::vector<float> in(values);
      if (c == 1) std::reverse(in.begin(), in.end());
      for (int64_t f = 0; f < frames; ++f) StoreBlockSample(&ctx, single.data(), l.cls, int16_t(l.channels), c, f, in[size_t(f)]);
      StoreChannelSamples(&ctx, whole.data(), l.cls, c, frames, in.data());
    }
    SCOPED_TRACE(testing::Message() << "class " << l.cls << ", " << l.bits << " bits, " << l.channels << " channels");
    EXPECT_EQ(single, whole);
    for (int16_t c = 0; c < l.channels; ++c) {
      std::vector<float> got(static_cast<size_t>(frames));
      ReadChannelSamples(&ctx, whole.data(), l.cls, c, frames, got.data());
      for (int64_t f = 0; f < frames; ++f) {
        float one = ReadBlockSample(&ctx, whole.data(), l.cls, c, f);
        if (std::isnan(one)) EXPECT_TRUE(std::isnan(got[size_t(f)]));
        else EXPECT_EQ(one, got[size_t(f)]) << "frame " << f << ", channel " << c;
      }
    }
  }
}

}  // namespace

