// The track overview's axis: ticks to pixels and back at each zoom shift, the rows under a y
// (above the first row too), the QuickDraw overflow, and the bar snap and the snap modes in 4/4
// and 6/8 at an odd resolution (an eighth of 97 ticks a quarter is 48).
#include <gtest/gtest.h>

#include <utility>

#include "editors/tracklist/track_overview_geometry.h"
#include "song/conductor/conductor_map.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

// Strips begin at x 400 and end at 1000 less the scroll bar's width; the first row's top is y 31,
// so every case below is measured from those numbers.
OverviewFrame Frame(int16_t shift, int32_t leftTick, int32_t firstRow = 0, int16_t rowHeight = 16) {
  OverviewFrame f;
  f.originX = 400;
  f.right = 1000;
  f.rowTop = 31;
  f.rowHeight = rowHeight;
  f.firstRow = firstRow;
  f.shift = shift;
  f.leftTick = leftTick;
  return f;
}

TEST(TrackOverviewGeometry, TicksAndPixelsAtEachShift) {
  struct Case {
    int16_t shift;
    int32_t leftTick, tick;
    int16_t x;
  } cases[] = {
      {0, 1, 1, 400},     {0, 1, 101, 500},      {3, 1, 801, 500},   {6, 1, 6337, 499},
      {6, 6401, 12801, 500}, {4, 1601, 1, 300},  {10, 1, 1 << 20, 1423},
  };
  // At shift 6 from tick 1, tick 6337 gives (6336 >> 6) = 99 pixels, so x 499. A tick before the
  // left tick gives a negative offset: (1 - 1601) >> 4 is -100, so x 300.
  for (const Case& c : cases) {
    const OverviewFrame f = Frame(c.shift, c.leftTick);
    EXPECT_EQ(c.x, OverviewTickToX(c.tick, f)) << "shift " << c.shift << " tick " << c.tick;
    const int32_t back = OverviewXToTick(c.x, f);
    // Left of the origin the inverse clamps to tick 1, so the round trip is checked only from the
    // origin rightward.
    if (c.x >= f.originX) {
      EXPECT_LE(back, c.tick) << "the pixel's first tick";
      EXPECT_GT(back + (1 << c.shift), c.tick) << "within one pixel";
    }
  }
  EXPECT_EQ(1, OverviewXToTick(399, Frame(3, 8001))) << "left of the origin is the song's start";
  // A tick this far out does not fit a 16-bit coordinate, so it maps to the offscreen marker
  // rather than wrapping.
  EXPECT_EQ(kOverviewOffscreen, OverviewTickToX(0x7ffffffe, Frame(0, 1))) << "beyond QuickDraw's range";
  EXPECT_EQ(OverviewXToTick(1000 - kOverviewScrollBarWidth, Frame(2, 5)), OverviewRightTick(Frame(2, 5)));
  // The event index holds times already shifted: its x agrees with the tick's to a pixel.
  EXPECT_NEAR(OverviewTickToX(12800, Frame(6, 6401)), OverviewIndexToX(12800 >> 6, Frame(6, 6401)), 1);
  // 12800 >> 6 is 200, the index's x is 500, the same as tick 12801's. Tick 12800 is (6399 >> 6) =
  // 99 pixels in, so it lands at 499.
  EXPECT_EQ(OverviewTickToX(12801, Frame(6, 6401)), OverviewIndexToX(12800 >> 6, Frame(6, 6401)));
}

TEST(TrackOverviewGeometry, RowsAndTracksAtY) {
  struct Case {
    int32_t firstRow;
    int16_t rowHeight;
    int32_t y, track;
  } cases[] = {
      {0, 16, 31, 0}, {0, 16, 46, 0}, {0, 16, 47, 1}, {3, 16, 31, 3},
      {3, 16, 30, 2}, {3, 16, 15, 2}, {3, 16, 14, 1}, {0, 11, 31 + 11 * 47, 47},
  };
  // With rows of 16 from y 31, y 46 is row 0's last line and y 47 starts row 1. From first row 3,
  // y 15 to 30 is the row above, track 2.
  for (const Case& c : cases) {
    const OverviewFrame f = Frame(0, 1, c.firstRow, c.rowHeight);
    EXPECT_EQ(c.track, OverviewTrackAtY(c.y, f)) << "y " << c.y << " first " << c.firstRow;
    const int16_t top = OverviewRowTop(c.track, f);
    EXPECT_LE(top, c.y);
    EXPECT_GT(top + c.rowHeight, c.y);
  }
}

class TrackOverviewSnap : public edit_test::EditSongTest {};

TEST_F(TrackOverviewSnap, ToTheNearestBarLineIn44And68AtAnOddResolution) {
  struct Meter {
    int32_t resolution, numerator, denominator, barTicks;
  } meters[] = {{97, 4, 4, 388}, {97, 6, 8, 288}, {480, 6, 8, 1440}};
  for (const Meter& m : meters) {
    MakeSong(2, m.resolution, m.numerator, m.denominator);
    const int32_t bar3 = BarToTick(2);
    // The song starts at tick 1, so bar 3 (index 2) is two bars later. In 6/8 at 97 an eighth is
    // 97 / 2 = 48, so a bar is 288.
    ASSERT_EQ(1 + 2 * m.barTicks, bar3) << m.numerator << "/" << m.denominator << " at " << m.resolution;
    EXPECT_EQ(bar3, SnapOverviewTickToBar(bar3));
    EXPECT_EQ(bar3, SnapOverviewTickToBar(bar3 + m.barTicks / 2)) << "half a bar stays";
    EXPECT_EQ(bar3 + m.barTicks, SnapOverviewTickToBar(bar3 + m.barTicks * 6 / 10)) << "60% goes on";
    EXPECT_EQ(bar3, SnapOverviewTickToBar(bar3 - m.barTicks * 4 / 10)) << "40% before comes back";
    // The snap modes of the corner button, on a tick 60% into bar 3.
    const int32_t tick = bar3 + m.barTicks * 6 / 10, into = tick - bar3;
    // At 97 in 4/4, into is 232. The sixteenth of 24 snaps to 216, the eighth of 48 to 192, the
    // quarter to 194. Bar mode takes the next bar line.
    const int32_t sixteenth = m.resolution / 4, eighth = m.resolution / 2, quarter = m.resolution;
    const std::pair<uint8_t, int32_t> modes[] = {{kOverviewSnapNone, tick},
                                                 {kOverviewSnapFirst, bar3 + into / sixteenth * sixteenth},
                                                 {kOverviewSnapHalfSecond, bar3 + into / eighth * eighth},
                                                 {kOverviewSnapSecond, bar3 + into / quarter * quarter},
                                                 {kOverviewSnapBar, bar3 + m.barTicks}};
    for (const auto& [mode, expected] : modes) {
      gOverviewSnapMode = mode;
      EXPECT_EQ(expected, SnapOverviewTick(tick)) << "mode " << int(mode);
    }
    gOverviewSnapMode = kOverviewSnapSecond;
    // The beat modes round down, so bar3 + 96 stays on bar3 when a quarter is 97.
    EXPECT_EQ(bar3, SnapOverviewTick(bar3 + quarter - 1)) << "down, never past the beat";
    // The snap mode is a global, so it is reset to bar snapping before the next meter.
    gOverviewSnapMode = kOverviewSnapBar;
  }
}

}  // namespace
