// The track rows' level meters drawn into an offscreen of a meter row's size: the geometry
// from the meter's width, the segments a level lights in their zones' colours, and the fall
// of two segments an update under a held peak.
#include <gtest/gtest.h>

#include <cstring>

#include "editors/track_meters.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/system/host_time.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"

namespace {

// The colour EraseRect leaves with the white background set in SetUp, as 24 bits; any pixel that
// differs from it has been drawn.
constexpr uint32_t kWhite = 0xFFFFFF;

// Only the low 24 bits are kept, so a colour compares equal to a pixel read back by Pixel whatever
// the top byte holds.
uint32_t Rgb(const RGBColor& c) { return PixelFromRGB(c) & 0xFFFFFF; }

// Each test draws into a 32-bit offscreen 200 pixels wide and 40 tall, erased to white, with every
// meter state zeroed and the colour depth level set; TearDown puts back the port and device that
// were current before.
class TrackMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colour level is set before anything is drawn and is reset to 0 in TearDown, so no later
    // test inherits it.
    gScreenDepthIndex = kColourScreenLevel;
    // bar_ views gMeterStates, so zeroing it starts Current, Drawn, Peak and the deadline from 0
    // in every test.
    std::memset(gMeterStates, 0, sizeof gMeterStates);
    GetGWorld(&savedPort_, &savedDevice_);
    Rect bounds{0, 0, 40, 200};
    // An ASSERT in SetUp ends the test before any drawing if the offscreen could not be made.
    ASSERT_EQ(noErr, NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0));
    SetGWorld(world_, nullptr);
    // Clipping to the whole offscreen lets every drawn pixel land where Pixel and CountNotWhite
    // read it back.
    ClipRect(&bounds);
    BackColor(whiteColor);
    EraseRect(&bounds);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    // world_ stays null when NewGWorld failed, and only a made world is disposed.
    if (world_) DisposeGWorld(world_);
    gScreenDepthIndex = 0;
  }
  // The meter rectangle (left 10, top 0, bottom 20) of the width, and its geometry.
  void UseWidth(int16_t width) {
    // InitMeterGeometry takes the geometry from gScratchRect, so the rectangle is set first; only
    // its width differs between calls.
    SetRectFields(&gScratchRect, 10, 0, int16_t(10 + width), 20);
    InitMeterGeometry();
  }
  uint32_t Pixel(int16_t h, int16_t v) {
    RGBColor c;
    // GetCPixel reads from the current port, which SetUp made the offscreen.
    GetCPixel(h, v, &c);
    return PixelFromRGB(c) & 0xFFFFFF;
  }
  // The colour in the middle of segment n of the row.
  uint32_t SegmentPixel(int16_t n) {
    Rect r;
    GetMeterSegmentRect(row_, n, &r);
    // The left edge of segment n at its vertical middle; row_ runs from 0 to 20, so this reads row
    // 10.
    return Pixel(r.left, int16_t((r.top + r.bottom) / 2));
  }
  // A segment counts as lit only when it shows the colour GetMeterSegmentColor gives its own
  // index; erased or white pixels do not match.
  bool Lit(int16_t n) { return SegmentPixel(n) == Rgb(GetMeterSegmentColor(n)); }
  // Scans all 200 × 40 pixels; 0 means nothing was drawn anywhere.
  int CountNotWhite() {
    int n = 0;
    for (int16_t v = 0; v < 40; ++v)
      for (int16_t h = 0; h < 200; ++h) n += Pixel(h, v) != kWhite;
    return n;
  }

  // Rect fields run top, left, bottom, right: rows 0 to 20 and columns 10 to 200, matching the
  // left edge 10 that UseWidth gives the meter.
  Rect row_{0, 10, 20, 200};
  // The bar under test is the first entry of gMeterStates.
  MeterStateView bar_{gMeterStates};
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// Widths step by three pixels a segment (5, 8 and 11 give 1, 2 and 3), 4 or less gives none, and
// 2000 stops at 255; the red zone starts two below the count but never below 0, and the green
// limit is about two thirds of it (16 gives 11, 255 gives 170).
TEST_F(TrackMeterTest, TheMeterWidthGivesTheSegmentsAndTheirZones) {
  struct Case {
    int16_t width, segments, greenLimit, redStart;
  } cases[] = {{0, 0, 0, 0}, {-6, 0, 0, 0}, {4, 0, 0, 0},   {5, 1, 1, 0},
               {8, 2, 1, 0},  {11, 3, 2, 1}, {50, 16, 11, 14}, {2000, 255, 170, 253}};
  for (const Case& c : cases) {
    UseWidth(c.width);
    EXPECT_EQ(gMeterGeometry.segments, c.segments) << "width " << c.width;
    EXPECT_EQ(gMeterGeometry.greenLimit, c.greenLimit) << "width " << c.width;
    EXPECT_EQ(gMeterGeometry.redStart, c.redStart) << "width " << c.width;
  }
}

TEST_F(TrackMeterTest, AMeterWithoutSegmentsOrHeightDrawsNothing) {
  for (int16_t width : {0, 3, 4}) {
    UseWidth(width);
    // 127 is the full level, yet with no segments nothing is lit or counted drawn.
    UpdateMeterBar(bar_, row_, 127);
    EXPECT_EQ(bar_.Current(), 0) << "width " << width;
    EXPECT_EQ(bar_.Drawn(), 0) << "width " << width;
  }
  UseWidth(50);
  for (int16_t height : {0, 1, 2}) {
    // Each height starts from zeroed states, so nothing kept from the previous update can stop a
    // draw.
    std::memset(gMeterStates, 0, sizeof gMeterStates);
    // top 5 and bottom 5 + height: rows of 0, 1 and 2 pixels, on a meter of 16 segments.
    UpdateMeterBar(bar_, Rect{5, 10, int16_t(5 + height), 60}, 127);
  }
  // Neither the segmentless widths nor the short rows left a single pixel.
  EXPECT_EQ(CountNotWhite(), 0);
}

TEST_F(TrackMeterTest, FullLevelLightsEverySegmentTheLastTwoRed) {
  for (int16_t width : {50, 23}) {
    // Each width starts from an erased row and zeroed states, so the 50-pixel pass leaves nothing
    // for the 23-pixel one (7 segments) to be judged by.
    EraseRect(&row_);
    std::memset(gMeterStates, 0, sizeof gMeterStates);
    UseWidth(width);
    const int16_t count = gMeterGeometry.segments;
    UpdateMeterBar(bar_, row_, 127);
    ASSERT_EQ(bar_.Current(), count);
    EXPECT_EQ(bar_.Drawn(), count);
    EXPECT_EQ(bar_.Peak(), count);
    for (int16_t n = 1; n <= count; ++n) {
      // Zone 0 up to the green limit, zone 1 up to two below the count, zone 2 for the last two;
      // for 16 segments that is 1 to 11, 12 to 14, and 15 to 16.
      int zone = n <= gMeterGeometry.greenLimit ? 0 : n <= count - 2 ? 1 : 2;
      EXPECT_EQ(SegmentPixel(n), Rgb(gMeterZoneColors[zone])) << "segment " << n << " of " << count;
    }
    // At three pixels a segment from left 10, the 16-segment meter ends before x 60, which must
    // stay white.
    EXPECT_EQ(Pixel(int16_t(row_.left + 3 * count + 2), 10), kWhite) << "nothing past the last segment";
  }
}

TEST_F(TrackMeterTest, LevelsLightTheirShareOfTheSegments) {
  // (50 − 2) / 3 = 16 segments, as the geometry cases show.
  UseWidth(50);  // 16 segments
  struct Case {
    int32_t level, segments;
  } cases[] = {{0, 0}, {4, 1}, {20, 3}, {60, 8}, {100, 13}, {127, 16}, {500, 16}, {-3, 0}};
  for (const Case& c : cases) {
    // Each level is drawn on a zeroed state and an erased row, so only its own segments can be
    // lit.
    std::memset(gMeterStates, 0, sizeof gMeterStates);
    EraseRect(&row_);
    UpdateMeterBar(bar_, row_, c.level);
    EXPECT_EQ(bar_.Current(), c.segments) << "level " << c.level;
    for (int16_t n = 1; n <= 16; ++n)
      EXPECT_EQ(Lit(n), n <= c.segments) << "level " << c.level << " segment " << n;
  }
}

TEST_F(TrackMeterTest, ADropToSilenceFallsTwoSegmentsAnUpdateUnderTheHeldPeak) {
  UseWidth(50);
  UpdateMeterBar(bar_, row_, 127);
  uint32_t deadline = bar_.Deadline();
  // The deadline lies at least the hold time ahead, less two ticks that may pass during the
  // update; the difference is taken as signed so a tick count that wraps still compares.
  EXPECT_GE(int32_t(deadline - TickCount()), int32_t(kMeterPeakHoldTicks) - 2);
  // From 16 drawn, each silent update takes two away: 14, 12 and on to 0, eight updates in all.
  for (int16_t drawn = 14; drawn >= 0; drawn = int16_t(drawn - 2)) {
    UpdateMeterBar(bar_, row_, 0);
    ASSERT_EQ(bar_.Drawn(), drawn);
    EXPECT_EQ(bar_.Current(), 0);
    EXPECT_EQ(bar_.Peak(), 16) << "held while the deadline lies ahead";
    EXPECT_EQ(SegmentPixel(16), Rgb(gMeterZoneColors[2])) << "the peak stays lit";
    // Segment 16 is the held peak and is checked above, so only segments 1 to 15 show the fall.
    for (int16_t n = 1; n < 16; ++n) EXPECT_EQ(Lit(n), n <= drawn) << "segment " << n;
  }
  // A deadline one tick behind the clock lets the next update release the peak.
  bar_.SetDeadline(TickCount() - 1);  // the second has passed
  UpdateMeterBar(bar_, row_, 0);
  EXPECT_EQ(bar_.Peak(), 0);
  EXPECT_NE(SegmentPixel(16), Rgb(gMeterZoneColors[2])) << "the peak is erased";
  // A released segment is painted in the erase colour, not left as it was.
  EXPECT_EQ(SegmentPixel(16), Rgb(gMeterEraseColor));
}

TEST_F(TrackMeterTest, ALouderLevelRaisesThePeakAndARiseDrawsOnlyTheNewSegments) {
  UseWidth(50);
  // Level 60 draws 8 segments.
  UpdateMeterBar(bar_, row_, 60);
  ASSERT_EQ(bar_.Drawn(), 8);
  EraseRect(&row_);  // what was drawn already is not drawn again
  UpdateMeterBar(bar_, row_, 100);
  // 100 raises Current and Peak to 13.
  EXPECT_EQ(bar_.Peak(), 13);
  // Segments 1 to 8 were erased by hand and stay white, so only 9 to 13 were drawn by the rise.
  for (int16_t n = 1; n <= 16; ++n) EXPECT_EQ(Lit(n), n > 8 && n <= 13) << "segment " << n;
}

TEST_F(TrackMeterTest, AStereoRowSplitsIntoTwoBarsAMonoRowLosesItsLastLine) {
  struct Case {
    bool stereo, second;
    Rect expected;
  } cases[] = {{false, false, {0, 10, 19, 200}}, {true, false, {0, 10, 10, 200}}, {true, true, {10, 10, 20, 200}}};
  for (const Case& c : cases) {
    Rect r = row_;
    SplitMeterRowRect(c.stereo, c.second, &r);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.right, c.expected.right);
  }
  // top 5 and bottom 5: a row of no height.
  Rect empty{5, 10, 5, 60};
  SplitMeterRowRect(false, false, &empty);
  EXPECT_EQ(empty.bottom, 5) << "a row of no height stays empty";
}

}  // namespace
