// Merging placed audio into a track's audio: the two ramps are mixed sample by sample into a
// new file that takes the stretch's place (before, a merge over audio replaced the track's
// audio, and then was refused); full-scale sums are held to the 16-bit range; the crossfade
// falls from the placed audio to the track's linearly; a failure leaves the track whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "audio/regions/region_window_copy.h"
#include "media/processing/mix_regions.h"
#include "media/track_audio/track_audio.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/files/file_faults.h"
#include "platform/memory/memory.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

class MixRegionsTest : public ProcessingFixture {
 protected:
  // Track 0 holds own, the second track placed; the second's region list is the source.
  void Prepare(const std::vector<int16_t>& own, const std::vector<int16_t>& placed) {
    Import(WriteSamples("placed.aif", 1, placed));
    source_ = ViewTrackAudio(CurrentTrackAudio()).Regions();
    placedTrack_ = CurrentTrackAudio();
    Import(WriteSamples("own.aif", 1, own));
    track_ = CurrentTrackAudio();
  }
  std::vector<int16_t> TrackSamples(int64_t frames) { return Samples(0, frames); }
  Handle source_, placedTrack_, track_;
};

std::vector<int16_t> Ramp(size_t n, int step, int offset) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = int16_t(int(i) * step % 30000 - offset);
  return v;
}

TEST_F(MixRegionsTest, MergeMixesThePlacedAudioIntoTheTracksAudio) {
  std::vector<int16_t> own = Ramp(30000, 3, 15000), placed = Ramp(20000, 5, 2000);
  Prepare(own, placed);
  ASSERT_EQ(2u, FolderFiles().size());
  int32_t first = 0, end = 0;
  OSErr err = noErr;
  Handle piece = CutRegionWindow(source_, 2000, 12000, &first, &end, &err);
  ASSERT_EQ(noErr, err);
  ASSERT_EQ(noErr, ReplaceRegions(track_, 8000, 18000, piece, first, end, true));
  DisposeHandle(piece);
  std::vector<int16_t> now = TrackSamples(30000);
  for (int64_t i = 0; i < 30000; ++i) {
    int want = own[size_t(i)];
    if (i >= 8000 && i < 18000) want = std::clamp(want + placed[size_t(i - 8000 + 2000)], -32768, 32767);
    ASSERT_EQ(want, now[size_t(i)]) << i;
  }
  EXPECT_EQ(3u, FolderFiles().size()) << "the mix is a new file";
}

TEST_F(MixRegionsTest, FullScaleSumsAreHeldToTheSampleRange) {
  std::vector<int16_t> loud(8000);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? 32767 : -32768;
  Prepare(loud, loud);
  int32_t first = 0, end = 0;
  OSErr err = noErr;
  Handle piece = CutRegionWindow(source_, 0, 8000, &first, &end, &err);
  ASSERT_EQ(noErr, ReplaceRegions(track_, 0, 8000, piece, first, end, true));
  DisposeHandle(piece);
  EXPECT_EQ(loud, TrackSamples(8000));
}

TEST_F(MixRegionsTest, TheCrossfadeGoesLinearlyFromThePlacedAudioToTheTracks) {
  std::vector<int16_t> own = Ramp(10000, 7, 9000), placed = Ramp(10000, 3, 1000);
  Prepare(own, placed);
  Handle out;
  Handle list = ViewTrackAudio(track_).Regions();
  ASSERT_EQ(noErr, MixRegionsIntoTrack(track_, &out, source_, list, 0, 1000, 5000, 0, CountAudioRegions(source_), true));
  ASSERT_EQ(noErr, ReplaceRegions(track_, 1000, 5000, out, 0, 1, false));
  DisposeHandle(out);
  std::vector<int16_t> now = TrackSamples(10000);
  for (int64_t i = 1000; i < 5000; ++i) {
    float t = float(double(i - 1000) / 4000.0);
    double down = double(100.0f + (0.0f - 100.0f) * t) / 100.0, up = double(0.0f + 100.0f * t) / 100.0;
    double sum = double(float(placed[size_t(i - 1000)] * down)) + double(float(own[size_t(i)] * up));
    ASSERT_EQ(int16_t(std::trunc(double(float(sum)))), now[size_t(i)]) << i;
  }
}

// With the A key held, the track's audio is shaped by the placed audio: times a quarter of the
// placed sample's decimal logarithm with its sign, nothing where the placed audio just changed
// its sign, the track's own sample where the placed one is zero.
TEST_F(MixRegionsTest, HoldingTheAKeyMixesTheAlternateWay) {
  std::vector<int16_t> own = Ramp(12000, 3, 15000), placed = Ramp(12000, 7, 6000);
  for (size_t i = 0; i < placed.size(); i += 97) placed[i] = 0;
  Prepare(own, placed);
  Handle out;
  Handle list = ViewTrackAudio(track_).Regions();
  ASSERT_EQ(noErr, PostHostKeyEvent(kEventRawKeyDown, kVK_ANSI_A, 0, -1));
  OSErr err = MixRegionsIntoTrack(track_, &out, source_, list, 0, 2000, 10000, 0, CountAudioRegions(source_), false);
  ResetHostInputState();
  ASSERT_EQ(noErr, err);
  ASSERT_EQ(noErr, ReplaceRegions(track_, 2000, 10000, out, 0, 1, false));
  DisposeHandle(out);
  std::vector<int16_t> now = TrackSamples(12000);
  int lastSign = 0;
  for (int64_t i = 0; i < 12000; ++i) {
    double want = own[size_t(i)];
    int p = i >= 2000 && i < 10000 ? placed[size_t(i - 2000)] : 0;
    if (p != 0) {
      int sign = p < 0 ? -1 : 1;
      double y = lastSign != 0 && sign != lastSign ? 0.0 : 0.25 * std::log10(std::abs(p)) * sign;
      lastSign = sign;
      want = std::clamp(want * y, -32768.0, 32767.0);
    }
    ASSERT_EQ(int16_t(std::trunc(double(float(want)))), now[size_t(i)]) << i;
  }
}

TEST_F(MixRegionsTest, AFailedMixLeavesTheTrackWhole) {
  std::vector<int16_t> own = Ramp(30000, 3, 15000), placed = Ramp(20000, 5, 2000);
  Prepare(own, placed);
  std::vector<std::string> files = FolderFiles();
  int32_t first = 0, end = 0;
  OSErr err = noErr;
  Handle piece = CutRegionWindow(source_, 0, 15000, &first, &end, &err);
  InjectFileFault(kFileFaultWrite, 2, dskFulErr);
  EXPECT_EQ(dskFulErr, ReplaceRegions(track_, 5000, 20000, piece, first, end, true));
  ClearFileFault();
  DisposeHandle(piece);
  EXPECT_EQ(1, CountAudioRegions(ViewTrackAudio(track_).Regions()));
  EXPECT_EQ(files, FolderFiles());
  EXPECT_EQ(own, TrackSamples(30000));
}

}  // namespace
