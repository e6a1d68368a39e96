// The start and length the audio region dialog takes: the start held to 0..0x7fffffff, the
// length to at least one frame and, when the file is known, to the file's end from the
// region's first frame in it.
#include <gtest/gtest.h>

#include "editors/note_entry/audio_region_dialog.h"

namespace {

struct LimitCase {
  RegionFrameLimits limits;
  int64_t start, length;
  int64_t wantStart, wantLength;
};

TEST(AudioRegionDialogLimits, StartAndLengthStayInsideTheFile) {
  const LimitCase cases[] = {
      {{0, 0}, 100, 0, 100, 1},                 // a length of 0 becomes one frame
      {{0, 0}, -5, -3, 0, 1},
      {{0, 0}, 0x80000000LL, 10, 0x7fffffff, 10},
      {{1000, 5001}, 20, 9000, 20, 4001},       // no further than the file's end
      {{1000, 5001}, 20, 4001, 20, 4001},
      {{5001, 5001}, 20, 7, 20, 1},             // a region at the file's very end keeps a frame
      {{0, 0}, 3, 0x100000000LL, 3, 0x7fffffff},
  };
  for (const LimitCase& c : cases) {
    int64_t start = c.start, length = c.length;
    LimitRegionFrames(c.limits, &start, &length);
    EXPECT_EQ(c.wantStart, start) << c.start << " " << c.length;
    EXPECT_EQ(c.wantLength, length) << c.start << " " << c.length;
  }
}

}  // namespace
