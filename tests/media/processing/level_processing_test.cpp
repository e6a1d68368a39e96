// Level commands and strip silence on real files and ramps: each result checked sample for
// sample against the test's own computation of the curve, the gain or the scaling; strip
// silence's borders against the gaps of zeros written into a ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/gain_processing.h"
#include "media/processing/strip_silence.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "tests/media/ogg_files.h"
#include "song/undo/undo_exchange.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

constexpr const char* kFrontCenter = "/usr/share/sounds/alsa/Front_Center.wav";

class LevelProcessingTest : public ProcessingFixture {
 protected:
  void SetUp() override {
    ProcessingFixture::SetUp();
    gFadeCurve = kCurveSquareLaw;
    gFadeKind = 1;
    gFadeStartPercent = 100.0f;
    gFadeEndPercent = 0.0f;
    gGainPercent = 100;
    gNormalizeTargetPercent = 100;
    gSilenceThreshold = 0.0f;
    gSilenceMinLength = 6144;
  }
  // The real file copied into the test's folder and imported (the import converts it).
  void ImportFrontCenter() {
    std::string copy = folder_.File("Front_Center.wav");
    ASSERT_TRUE(zarin_test::WriteWholeFile(copy, zarin_test::ReadWholeFile(kFrontCenter))) << "alsa-utils";
    Import(copy);
  }
  // Checks every sample of [0, frames): inside [a, b) expected(original, frame), outside as
  // it was.
  template <typename F>
  void ExpectProcessed(const std::vector<int16_t>& original, int64_t frames, F expected) {
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    std::vector<int16_t> now = Samples(0, frames);
    int16_t channels = Channels();
    for (int64_t i = 0; i < frames; ++i)
      for (int16_t c = 0; c < channels; ++c) {
        size_t k = size_t(i * channels + c);
        int16_t want = i >= a && i < b ? expected(original[k], i, a, b) : original[k];
        ASSERT_EQ(want, now[k]) << "frame " << i << " channel " << c;
      }
  }
};

int16_t Store(double v) { return int16_t(std::clamp(std::trunc(double(float(v))), -32768.0, 32767.0)); }

struct FadeCase {
  uint32_t curve;
  float from, to;
};

TEST_F(LevelProcessingTest, FadesFollowTheirCurveOnARealFile) {
  ImportFrontCenter();
  int64_t frames = RegionListEnd(ViewTrackAudio(CurrentTrackAudio()).Regions());
  ASSERT_GT(frames, 40000);
  const FadeCase cases[] = {{kCurveLinear, 0, 100}, {kCurveSquareLaw, 100, 0}, {kCurveLogarithmic, 0, 100},
                            {kCurveLinear, 100, 300}};
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << c.curve << " " << c.from << " to " << c.to);
    std::vector<int16_t> original = Samples(0, frames);
    SelectFrames(7000, 31000);
    gFadeCurve = c.curve;
    gFadeStartPercent = c.from;
    gFadeEndPercent = c.to;
    RunFadeCommand();
    EXPECT_EQ(0, errorsShown_);
    ExpectProcessed(original, frames, [&](int16_t s, int64_t i, int64_t a, int64_t b) {
      double t = double(i - a) / double(b - a), g = 0;
      if (c.curve == kCurveLinear) return Store(s * (double(float(c.from + (c.to - c.from) * float(t))) / 100.0));
      if (c.curve == kCurveSquareLaw) {
        double x = std::sqrt(c.from / 100.0), y = std::sqrt(c.to / 100.0);
        g = x + (y - x) * t;
        return Store(std::clamp(s * g * g, -32768.0, 32767.0));
      }
      double x = std::expm1(c.from / 141.0), y = std::expm1(c.to / 141.0);
      g = x + (y - x) * t;
      return Store(std::clamp(s * 1.41 * std::log1p(g), -32768.0, 32767.0));
    });
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(original, Samples(0, frames)) << "Undo gives the original samples back";
  }
}

// Gain change and normalising scale each sample by 32767 / (divisor x 100 / percent), rounded
// half away from zero and held to the 16-bit range: gain change divides by full scale (200
// percent doubles, less one part in 32768), normalising by the selection's own peak.
struct ScaleCase {
  const char* name;
  bool normalize;
  int16_t channels;
  int32_t percent;
  int64_t frames, a, b;
};

TEST_F(LevelProcessingTest, GainChangeAndNormalizeScaleAndLimit) {
  const ScaleCase cases[] = {
      {"gain change of a stereo ramp", false, 2, 200, 20000, 3000, 17000},
      {"normalising a quiet mono saw", true, 1, 50, 12000, 1000, 11000},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.normalize) {
      std::vector<int16_t> quiet;
      for (int64_t i = 0; i < c.frames; ++i) quiet.push_back(int16_t((i % 400) * 25 - 5000));
      Import(WriteSamples("quiet.aif", c.channels, quiet));
    } else {
      Import(WriteRamp("ramp.aif", c.channels, c.frames, 11));
    }
    std::vector<int16_t> original = Samples(0, c.frames);
    SelectFrames(c.a, c.b);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    double divisor = 32768.0;
    if (c.normalize) {
      divisor = 0;
      for (int64_t i = a * c.channels; i < b * c.channels; ++i) divisor = std::max(divisor, std::fabs(double(original[size_t(i)])));
      gNormalizeTargetPercent = c.percent;
      RunNormalizeCommand(false);
    } else {
      gGainPercent = c.percent;
      RunGainChangeCommand();
    }
    EXPECT_EQ(0, errorsShown_);
    ExpectProcessed(original, c.frames, [&](int16_t s, int64_t, int64_t, int64_t) {
      double v = s * 32767.0 / (divisor * 100.0 / c.percent);
      v += s >= 0 ? 0.5 : -0.5;
      return Store(std::clamp(v, -32768.0, 32767.0));
    });
    if (!c.normalize) continue;
    // The peak is at the target now: normalising again leaves the track alone, silently.
    std::vector<std::string> files = FolderFiles();
    std::vector<uint8_t> regions = RegionBytes();
    RunNormalizeCommand(false);
    EXPECT_EQ(0, errorsShown_);
    EXPECT_EQ(regions, RegionBytes());
    EXPECT_EQ(files, FolderFiles());
  }
}

// Normalising together scales every selected track by the one gain that brings the loudest
// peak of them all to the target: what sox's --norm makes of the two files played one after
// the other. With the loudest peak already at or above the target nothing changes.
TEST_F(LevelProcessingTest, NormalisingTogetherGivesEveryTrackTheLoudestPeaksGain) {
  constexpr int64_t kFrames = 4800;
  auto wave = [](double peak, int32_t period) {
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < kFrames; ++i)
      samples.push_back(int16_t(std::lround(peak * std::sin(2.0 * M_PI * double(i) / period) * double(kFrames - i) / kFrames)));
    return samples;
  };
  const std::string loud = WriteSamples("loud.aif", 1, wave(12000.0, 480));
  const std::string quiet = WriteSamples("quiet.aif", 1, wave(5000.0, 300));
  Import(loud);
  const int32_t loudTrack = GetCurrentTrackIndex();
  Import(quiet);
  const int32_t quietTrack = GetCurrentTrackIndex();
  SelectTrackSlot(TrackEntryView(GetTrackEntryAt(loudTrack)).Number());
  SelectFrames(0, kFrames);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  ASSERT_EQ(0, a);
  ASSERT_GT(b, kFrames - 100);
  auto track = [&](int32_t index) {
    SetCurrentTrackIndex(index);
    return Samples(0, kFrames);
  };
  const std::vector<int16_t> loudBefore = track(loudTrack), quietBefore = track(quietTrack);

  // Above the loudest peak's level already: nothing is written.
  const std::vector<std::string> files = FolderFiles();
  gNormalizeTargetPercent = 30;
  RunNormalizeCommand(true);
  EXPECT_EQ(0, errorsShown_);
  EXPECT_EQ(files, FolderFiles());
  EXPECT_EQ(loudBefore, track(loudTrack));

  gNormalizeTargetPercent = 100;
  RunNormalizeCommand(true);
  EXPECT_EQ(0, errorsShown_);
  const std::vector<int16_t> loudAfter = track(loudTrack), quietAfter = track(quietTrack);
  ASSERT_TRUE(zarin_test::RunCommand("sox -D --norm '" + loud + "' '" + quiet + "' -b 16 '" + folder_.File("both.wav") + "'"));
  SF_INFO info;
  const std::vector<int16_t> sox = ReadWithSndfile(folder_.File("both.wav"), &info);
  ASSERT_EQ(size_t(2 * kFrames), sox.size());
  int32_t worstLoud = 0, worstQuiet = 0;
  for (int64_t i = 0; i < b; ++i) {
    worstLoud = std::max(worstLoud, std::abs(int32_t(loudAfter[size_t(i)]) - sox[size_t(i)]));
    worstQuiet = std::max(worstQuiet, std::abs(int32_t(quietAfter[size_t(i)]) - sox[size_t(kFrames + i)]));
  }
  EXPECT_LE(worstLoud, 2) << "the loudest track is not at full scale as sox makes it";
  EXPECT_LE(worstQuiet, 2) << "the quieter track did not get the loudest one's gain";
  EXPECT_NE(quietBefore, quietAfter);
}

// A ramp with runs of zeros: a run longer than the shortest stretch becomes a silent region
// from its first zero to its last; one exactly as long stays; one running to the selection's
// end is closed there.
TEST_F(LevelProcessingTest, StripSilenceSilencesRunsOfZerosLongerThanTheShortestStretch) {
  struct Gap {
    int64_t start, length;
    bool silenced;
  };
  const Gap gaps[] = {{5000, 6145, false}, {20000, 6146, true}, {40000, 9000, true}, {52000, 8000, true}};
  std::vector<int16_t> samples(60000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(100 + (i * 7) % 20000);
  for (const Gap& g : gaps) std::fill_n(samples.begin() + g.start, g.length, int16_t(0));
  Import(WriteSamples("gaps.aif", 1, samples));
  SelectFrames(0, 60000);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  ASSERT_EQ(0, a);
  StripSilenceCommand();
  EXPECT_EQ(0, errorsShown_);
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  std::vector<std::pair<int64_t, int64_t>> silent;
  for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
    int64_t s = 0, e = 0;
    RegionSpan(list, i, &s, &e);
    if (IsSilentRegion(RegionRecord(list, i))) silent.push_back({s, e});
  }
  std::vector<std::pair<int64_t, int64_t>> want;
  for (const Gap& g : gaps)
    if (g.silenced) want.push_back({g.start, g.start + g.length - 1});
  EXPECT_EQ(want, silent);
  EXPECT_EQ(samples, Samples(0, 60000)) << "the audio outside the stretches plays as before";
  ASSERT_EQ(noErr, UndoLastEdit());
  list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  EXPECT_EQ(1, CountAudioRegions(list));
}

// A selection inside the track: the borders the scans split at go again, so the track keeps
// one region for each loud stretch and one for each silenced one, the first and the last loud
// ones reaching across the selection's borders.
TEST_F(LevelProcessingTest, StripSilenceInsideTheTrackLeavesNoRegionBorderAtTheSelection) {
  std::vector<int16_t> samples(60000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(100 + (i * 7) % 20000);
  std::fill_n(samples.begin() + 20000, 7000, int16_t(0));
  std::fill_n(samples.begin() + 35000, 8000, int16_t(0));
  Import(WriteSamples("inner gaps.aif", 1, samples));
  SelectFrames(10000, 50000);
  StripSilenceCommand();
  EXPECT_EQ(0, errorsShown_);
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  std::vector<std::pair<int64_t, int64_t>> spans;
  std::vector<bool> silent;
  for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
    int64_t a = 0, b = 0;
    RegionSpan(list, i, &a, &b);
    spans.push_back({a, b});
    silent.push_back(IsSilentRegion(RegionRecord(list, i)));
  }
  EXPECT_EQ((std::vector<bool>{false, true, false, true, false}), silent);
  ASSERT_EQ(5u, spans.size());
  EXPECT_EQ(0, spans[0].first);
  EXPECT_EQ((std::pair<int64_t, int64_t>{20000, 26999}), spans[1]);
  EXPECT_EQ((std::pair<int64_t, int64_t>{35000, 42999}), spans[3]);
  EXPECT_EQ(60000, spans[4].second);
  EXPECT_EQ(samples, Samples(0, 60000));
}

// A stereo track is quiet only where both channels are: the left channel's long run of zeros
// keeps the right channel's loud audio, and only the frames where both are zero go.
TEST_F(LevelProcessingTest, StripSilenceOnStereoSilencesOnlyWhereBothChannelsAreQuiet) {
  const int64_t frames = 60000;
  std::vector<int16_t> samples(size_t(frames * 2));
  for (int64_t i = 0; i < frames; ++i) {
    samples[size_t(i * 2)] = i >= 10000 && i < 30000 ? 0 : int16_t(100 + (i * 7) % 20000);
    samples[size_t(i * 2 + 1)] = i >= 18000 && i < 40000 ? 0 : int16_t(-100 - (i * 5) % 20000);
  }
  Import(WriteSamples("stereo gaps.aif", 2, samples));
  SelectFrames(0, frames);
  StripSilenceCommand();
  EXPECT_EQ(0, errorsShown_);
  EXPECT_EQ(samples, Samples(0, frames)) << "no loud sample of either channel is silenced";
  Handle list = ViewTrackAudio(CurrentTrackAudio()).Regions();
  std::vector<std::pair<int64_t, int64_t>> silent;
  for (int32_t i = 0; i < CountAudioRegions(list); ++i) {
    int64_t a = 0, b = 0;
    RegionSpan(list, i, &a, &b);
    if (IsSilentRegion(RegionRecord(list, i))) silent.push_back({a, b});
  }
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{18000, 30000}}), silent);
}

// Without memory for the stretches the track is left alone: the regions split at the
// selection's edges for the scan are joined again.
TEST_F(LevelProcessingTest, StripSilenceWithoutMemoryForItsStretchesLeavesTheRegionsWhole) {
  std::vector<int16_t> samples(60000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i >= 20000 && i < 40000 ? 0 : int16_t(100 + (i * 7) % 20000);
  Import(WriteSamples("budget.aif", 1, samples));
  SelectFrames(10000, 50000);
  auto regions = [] { return CountAudioRegions(ViewTrackAudio(CurrentTrackAudio()).Regions()); };
  ASSERT_EQ(1, regions());
  // The budget grows until the scan's set-up fits: then the stretches find no room.
  const uint64_t budget = GetMemoryBudget();
  OSErr err = memFullErr;
  for (uint64_t extra = 0; extra <= 65536 && err == memFullErr; extra += 8) {
    SetMemoryBudget(GetMemoryInUse() + extra);
    err = StripSilenceTrack();
    SetMemoryBudget(budget);
    ASSERT_EQ(1, regions()) << extra << " bytes: a set-up that failed leaves the region whole";
  }
  EXPECT_EQ(noErr, err);
  EXPECT_EQ(1, regions());
  EXPECT_EQ(samples, Samples(0, 60000));
}

TEST(DecibelTexts, ReadAndWrite) {
  uint8_t text[256];
  FormatDecibelPString(0.0, text, 5);
  EXPECT_EQ("-oo", std::string(reinterpret_cast<char*>(text + 1), text[0]));
  FormatDecibelPString(0.5, text, 5);
  EXPECT_EQ("-6.02", std::string(reinterpret_cast<char*>(text + 1), text[0]));
  EXPECT_EQ(2.0, ReadDecibelText("-oo"));
  EXPECT_EQ(0.0, DecibelToAmplitude(ReadDecibelText("-oo")));
  EXPECT_DOUBLE_EQ(1.0, DecibelToAmplitude(ReadDecibelText("0")));
  EXPECT_NEAR(0.1, DecibelToAmplitude(-20.0), 1e-12);
  EXPECT_EQ(1.0, DecibelToAmplitude(12.0));
}

}  // namespace
