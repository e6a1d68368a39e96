/*
 * Tests the shared gScratchRect and its helpers. The setters take left, top, width and height, and
 * the hit test, erase, frame and clip helpers act on whatever the global holds, so each test sets
 * it just before use.
 */
#include <gtest/gtest.h>

#include "base/event_records.h"
#include "toolkit/drawing/scratch_rect.h"
#include "tests/shell/drawing/drawing_test_support.h"

namespace {

using namespace drawing_test;

// SetScratchRect(10, 20, 30, 40) gives left 10, top 20, right 10 + 30 = 40, bottom 20 + 40 = 60,
// written in Rect order as {20, 10, 60, 40}; InsetScratchRect(5) moves each side 5 inwards.
TEST(ScratchRect, SetFromLeftTopWidthHeight) {
  SetScratchRect(10, 20, 30, 40);
  EXPECT_EQ(gScratchRect, (Rect{20, 10, 60, 40}));
  Rect r;
  SetRectFields(&r, 1, 2, 3, 4);
  EXPECT_EQ(r, (Rect{2, 1, 4, 3}));
  SetScratchRectFrom(&r);
  EXPECT_EQ(gScratchRect, r);
  SetScratchRect(10, 20, 30, 40);
  InsetScratchRect(5);
  EXPECT_EQ(gScratchRect, (Rect{25, 15, 55, 35}));
}

// Points are {v, h}: v 60 lies on the bottom edge and h 40 on the right edge, both outside, while
// v 20, h 10 on the top-left corner is inside.
TEST(ScratchRect, MouseHitTestExcludesTheRightAndBottomEdges) {
  SetScratchRect(10, 20, 30, 40);
  struct Row {
    Point where;
    bool inside;
  } rows[] = {{{20, 10}, true}, {{59, 39}, true}, {{60, 20}, false}, {{30, 40}, false},
              {{19, 15}, false}};
  for (const Row& r : rows) {
    gLastMousePoint = r.where;
    EXPECT_EQ(IsMouseInScratchRect(), r.inside) << r.where.v << "," << r.where.h;
  }
}

// A 20-square erases 400 pixels, and its one-pixel frame inks 4 * 19 = 76; ClipToPortBounds must
// undo the clip, so the second paint fills all 2500.
TEST(ScratchRect, EraseFrameAndClip) {
  ScopedGWorld world(Rect{0, 0, 50, 50});
  Rect all{0, 0, 50, 50};
  PaintRect(&all);
  SetScratchRect(10, 10, 20, 20);
  EraseScratchRect();
  EXPECT_EQ(CountColor(all, kWhite), 400);
  EXPECT_EQ(PixelAt(9, 10), kBlack);
  EXPECT_EQ(PixelAt(29, 29), kWhite);

  EraseRect(&all);
  FrameScratchRect();
  EXPECT_EQ(CountColor(all, kBlack), 4 * 19);
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  EXPECT_EQ(PixelAt(11, 11), kWhite);

  EraseRect(&all);
  ClipToScratchRect();
  PaintRect(&all);
  EXPECT_EQ(CountColor(all, kBlack), 400);
  ClipToPortBounds();
  PaintRect(&all);
  EXPECT_EQ(CountColor(all, kBlack), 2500);
}

}  // namespace
