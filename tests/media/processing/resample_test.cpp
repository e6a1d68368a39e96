// Resampling a selection of ramps, mono and stereo, of odd lengths: each output frame checked
// against the linear interpolation of the input at its position (k x ratio frames from the
// selection's start), the range replaced by the result (a faster one shortens it and the audio
// behind moves up), the audio before and behind unchanged, and Undo giving the original
// samples back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/regions/region_lists.h"
#include "editing/edit_context.h"
#include "editors/scale_time/scale_time.h"
#include "audio/regions/region_track_edits.h"
#include "media/processing/resample.h"
#include "media/track_audio/track_audio.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "tests/media/processing/processing_fixture.h"

namespace {

class ResampleTest : public ProcessingFixture {
 protected:
  // The resample as one undoable step, as Scale Time runs it.
  OSErr ResampleAsOneStep(double ratio) {
    struct Step {
      double ratio;
      OSErr status;
    } step{ratio, noErr};
    RunUndoableEdit(
        [](void* arg) -> int32_t {
          Step* s = static_cast<Step*>(arg);
          SetCurrentUndoKind(kUndoKindEdit);
          s->status = ResampleCurrentTrackSelection(s->ratio);
          return 0;
        },
        &step);
    return step.status;
  }
};

struct ResampleCase {
  int16_t channels;
  int64_t frames;  // of the file
  int64_t a, b;    // the selection
  double ratio;
};

// The interpolated input at position t (frames from the selection's start), stored as the
// program stores a sample (truncated toward zero); silence past the source's last frame.
int16_t Interpolated(const std::vector<int16_t>& in, int16_t channels, int16_t c, int64_t a, int64_t sourceFrames,
                     double t) {
  if (t > double(sourceFrames - 1)) return 0;
  int64_t i = int64_t(std::floor(t));
  double frac = t - double(i);
  double lo = in[size_t((a + i) * channels + c)];
  double hi = frac > 0 ? in[size_t((a + i + 1) * channels + c)] : lo;
  return int16_t(std::trunc(double(float(lo + (hi - lo) * frac))));
}

TEST_F(ResampleTest, EachOutputFrameIsTheInputInterpolatedAtItsPosition) {
  const ResampleCase cases[] = {
      {1, 9001, 1001, 6002, 1.0},  {2, 9001, 1001, 6002, 1.0},  {1, 12001, 999, 5004, 2.0},
      {2, 12001, 999, 5004, 2.0},  {1, 20003, 501, 5502, 0.5},  {2, 20003, 501, 5502, 0.5},
      {2, 15001, 2000, 7001, 0.75}, {1, 15001, 2000, 7001, 1.5},
  };
  int n = 0;
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, ratio " << c.ratio);
    Import(WriteRamp("ramp" + std::to_string(n++) + ".aif", c.channels, c.frames, 7));
    std::vector<int16_t> original = Samples(0, c.frames);
    SelectFrames(c.a, c.b);
    int64_t a = 0, b = 0;
    SelectionFrames(&a, &b);
    ASSERT_LT(a, b);
    int64_t source = b - a;
    double q = double(source) / c.ratio;
    // Slower: the range grows to the whole quotient; faster: one frame per ratio step that
    // lies within the source.
    int64_t replaced = c.ratio >= 1.0 ? int64_t(std::floor(double(source - 1) / c.ratio + 1e-9)) + 1
                       : std::fabs(q - std::round(q)) < 1e-6 ? std::llround(q)
                                                              : int64_t(q);
    ASSERT_EQ(noErr, ResampleAsOneStep(c.ratio));
    EXPECT_EQ(0, errorsShown_);
    int64_t length = RegionListEnd(ViewTrackAudio(CurrentTrackAudio()).Regions());
    // What follows the range: from b on for a slower result (it overwrote the frames up to
    // a + replaced), moved up to a + replaced for a faster one.
    int64_t behind = c.ratio >= 1.0 ? c.frames - source + replaced : std::max(c.frames, a + replaced);
    EXPECT_EQ(behind, length) << "the range holds the result exactly";
    std::vector<int16_t> now = Samples(0, length);
    for (int64_t f = 0; f < length; ++f)
      for (int16_t ch = 0; ch < c.channels; ++ch) {
        int16_t want = 0;
        if (f < a) want = original[size_t(f * c.channels + ch)];
        else if (f < a + replaced) {
          want = Interpolated(original, c.channels, ch, a, source, double(f - a) * c.ratio);
        } else if (c.ratio >= 1.0) {
          want = original[size_t((f + source - replaced) * c.channels + ch)];
        } else if (f < c.frames) {
          want = original[size_t(f * c.channels + ch)];
        }
        ASSERT_EQ(want, now[size_t(f * c.channels + ch)]) << "frame " << f << " channel " << ch;
      }
    ASSERT_EQ(noErr, UndoLastEdit());
    EXPECT_EQ(original, Samples(0, c.frames)) << "Undo gives the original samples back";
  }
}

// Scale Time with the audio's pitch following the speed: the range's audio resampled to the
// scaled range's length (each frame within one step of the interpolation, as the ratio of the
// two lengths is not exact in binary), the audio behind the range in place.
TEST_F(ResampleTest, ScaleTimeWithThePitchFollowingResamplesTheRange) {
  Import(WriteRamp("ramp.aif", 2, 30001, 3));
  std::vector<int16_t> original = Samples(0, 30001);
  SelectFrames(2001, 9002);
  int64_t a = 0, b = 0;
  SelectionFrames(&a, &b);
  float rate = ViewTrackAudio(CurrentTrackAudio()).SampleRate();
  uint32_t saved = gEditContextKind;
  gEditContextKind = kContextTrackWindow;
  ScaleTrackStep step{gTimeSelection.start.tick, gTimeSelection.end.tick, 3, 2};
  step.flags = kScaleKeepsRatioOrder | kScaleStretchesAudio;
  step.stretchesAudio = true;
  step.newEnd = step.start + uint32_t((int64_t(step.end) - step.start) * 3 / 2);
  ScaleTrackTime(step);
  gEditContextKind = saved;
  EXPECT_EQ(0, errorsShown_);
  int64_t frames = TickToSamplePosition(int32_t(step.newEnd), rate) - a;
  ASSERT_GT(frames, b - a);
  double ratio = double(b - a) / double(frames);
  std::vector<int16_t> now = Samples(0, 30001);
  for (int64_t f = 0; f < 30001; ++f)
    for (int16_t ch = 0; ch < 2; ++ch) {
      size_t k = size_t(f * 2 + ch);
      if (f < a || f >= a + frames) {
        ASSERT_EQ(original[k], now[k]) << "frame " << f;
        continue;
      }
      int16_t want = Interpolated(original, 2, ch, a, b - a, double(f - a) * ratio);
      ASSERT_NEAR(want, now[k], 1) << "frame " << f << " channel " << ch;
    }
}

TEST_F(ResampleTest, ARatioThatIsNotPositiveChangesNothing) {
  Import(WriteRamp("ramp.aif", 1, 3001, 5));
  SelectFrames(100, 2000);
  std::vector<uint8_t> regions = RegionBytes();
  std::vector<std::string> files = FolderFiles();
  for (double ratio : {0.0, -1.0, std::nan("")}) EXPECT_EQ(paramErr, ResampleCurrentTrackSelection(ratio));
  EXPECT_EQ(regions, RegionBytes());
  EXPECT_EQ(files, FolderFiles());
}

}  // namespace
