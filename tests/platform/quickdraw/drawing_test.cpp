/*
 * Tests the drawing layer by drawing into offscreen 32-bit worlds and reading the pixels back. It
 * covers rectangle arithmetic, creating and resizing offscreen worlds, port origins and pen state,
 * shapes, lines, regions, pixel patterns, scrolling, highlighting and clipping. Most tests open a
 * ScopedGWorld, draw through the current port, and count results with PixelAt and CountColor.
 * PixelAt takes the horizontal coordinate first, while Rect and Point literals list the vertical
 * one first (top, left, bottom, right and v, h). Two tests check the internal line-area builder,
 * once against an unclipped build and once against a plain pixel walk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/quickdraw/qd_internal.h"
#include "tests/platform/quickdraw/qd_test_support.h"

namespace {

using namespace qd_test;

TEST(Geometry, RectangleArithmetic) {
  // The rectangles a and b overlap in the 10x10 square running from 10 to 20 on both axes.
  Rect a{0, 0, 20, 20}, b{10, 10, 30, 30}, out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  EXPECT_EQ(out, (Rect{10, 10, 20, 20}));
  Rect far{50, 50, 60, 60};
  EXPECT_FALSE(SectRect(&a, &far, &out));
  // When the rectangles do not meet, SectRect returns false and still writes an all-zero result.
  EXPECT_EQ(out, Rect{});
  UnionRect(&a, &b, &out);
  EXPECT_EQ(out, (Rect{0, 0, 30, 30}));
  Rect r = a;
  InsetRect(&r, 3, 4);
  // InsetRect(3, 4) moves left and right in by 3 and top and bottom in by 4, so 0,0,20,20 becomes
  // top 4, left 3, bottom 16, right 17.
  EXPECT_EQ(r, (Rect{4, 3, 16, 17}));
  // Insetting by another 10 horizontally puts left at 13, past right at 7.
  InsetRect(&r, 10, 0);
  EXPECT_EQ(r, Rect{});  // emptied rectangles become (0, 0, 0, 0)
  OffsetRect(&a, 5, -5);
  // OffsetRect(5, -5) shifts h by 5 and v by -5, giving top -5, left 5, bottom 15, right 25.
  EXPECT_EQ(a, (Rect{-5, 5, 15, 25}));
  EXPECT_TRUE(PtInRect(Point{-5, 5}, &a));
  // Point{15, 5} has v 15, which equals the bottom edge. The top-left corner counts as inside, but
  // the bottom edge does not.
  EXPECT_FALSE(PtInRect(Point{15, 5}, &a));
  EXPECT_TRUE(EmptyRect(&r));
  Rect frame{0, 0, 100, 200}, dst{0, 0, 50, 100};
  Point p{40, 60};
  // MapPt scales from a 100-high, 200-wide frame into a 50-high, 100-wide one, which halves both
  // coordinates: v 40 becomes 20 and h 60 becomes 30.
  MapPt(&p, &frame, &dst);
  EXPECT_EQ(p, (Point{20, 30}));
}

TEST(GWorlds, NewGWorldIsWhiteAndChecksItsArguments) {
  Rect bounds{10, 20, 30, 60};
  GWorldPtr gw = nullptr;
  ASSERT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
  PixMapHandle pm = GetGWorldPixMap(gw);
  EXPECT_TRUE(LockPixels(pm));
  EXPECT_EQ(GetPixelsState(pm), GWorldFlags(pixelsLocked));
  // The bounds hold 20 rows of 40 pixels; at 32 bits each row takes 40 * 4 = 160 bytes.
  EXPECT_EQ(GetPixRowBytes(pm), 40 * 4);
  EXPECT_EQ(GetPixDepth(pm), 32);
  Rect got;
  GetPixBounds(pm, &got);
  EXPECT_EQ(got, bounds);
  GetPortBounds(gw, &got);
  EXPECT_EQ(got, bounds);
  auto* px = reinterpret_cast<uint32_t*>(GetPixBaseAddr(pm));
  EXPECT_EQ(px[0] & 0xFFFFFF, kWhite);
  UnlockPixels(pm);
  DisposeGWorld(gw);

  // One rectangle has zero height and the other is 20000 rows high. Both are refused, as are a
  // 12-bit depth and a null result pointer, and a failed call leaves gw null.
  Rect empty{0, 0, 0, 10}, huge{0, 0, 20000, 10};
  EXPECT_EQ(NewGWorld(&gw, 32, &empty, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(gw, nullptr);
  EXPECT_EQ(NewGWorld(&gw, 32, &huge, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(NewGWorld(&gw, 12, &bounds, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(NewGWorld(nullptr, 32, &bounds, nullptr, nullptr, 0), paramErr);
}

TEST(GWorlds, UpdateGWorldKeepsOrStretchesPixels) {
  ScopedGWorld world(Rect{0, 0, 10, 10});
  SetFore(kRed);
  Rect left{0, 0, 10, 5};
  PaintRect(&left);
  GWorldPtr gw = world.get();
  Rect wider{0, 0, 10, 20};
  // The red rectangle covers columns 0 to 5. With clipPix, the world widens to 20 columns and
  // keeps its old pixels in place; the new columns start white.
  EXPECT_EQ(UpdateGWorld(&gw, 32, &wider, nullptr, nullptr, clipPix), GWorldFlags(reallocPix));
  EXPECT_EQ(PixelAt(4, 5), kRed);
  EXPECT_EQ(PixelAt(15, 5), kWhite);
  Rect back{0, 0, 10, 10};
  // stretchPix scales 20 columns back to 10, so red columns 0 to 5 shrink to 0 to 2.5: column 2
  // stays red and column 7 is white.
  UpdateGWorld(&gw, 32, &back, nullptr, nullptr, stretchPix);
  EXPECT_EQ(PixelAt(2, 5), kRed);
  EXPECT_EQ(PixelAt(7, 5), kWhite);
}

TEST(Ports, OriginMovesLocalCoordinates) {
  ScopedGWorld world(Rect{0, 0, 100, 100});
  SetOrigin(50, 50);
  Rect r;
  GetPortBounds(world.get(), &r);
  EXPECT_EQ(r, (Rect{50, 50, 150, 150}));
  Point p{50, 50};
  LocalToGlobal(&p);
  EXPECT_EQ(p, (Point{0, 0}));
  GlobalToLocal(&p);
  EXPECT_EQ(p, (Point{50, 50}));
  SetFore(kBlue);
  Rect box{50, 50, 60, 60};
  PaintRect(&box);
  SetOrigin(0, 0);
  // The box was painted at local 50 to 60, which lands in the first ten pixel columns and rows;
  // PixelAt reads those pixels once the origin is back at zero.
  EXPECT_EQ(PixelAt(5, 5), kBlue);
  EXPECT_EQ(PixelAt(15, 5), kWhite);
}

TEST(Ports, PenStateRoundTripsAndHidePenStopsDrawing) {
  ScopedGWorld world;
  // Size, xor mode, the gray pattern and the pen location all go into the saved state. PenNormal
  // then resets the size to 1x1 before the state is restored.
  PenSize(3, 4);
  PenMode(patXor);
  PenPat(&qd.gray);
  MoveTo(7, 9);
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  Point size;
  GetPortPenSize(world.get(), &size);
  EXPECT_EQ(size, (Point{1, 1}));
  SetPenState(&saved);
  EXPECT_EQ(GetPortPenMode(world.get()), patXor);
  Point at;
  GetPen(&at);
  // MoveTo takes h then v, while Point stores v then h, hence {9, 7}.
  EXPECT_EQ(at, (Point{9, 7}));
  PenNormal();
  // While the pen is hidden, neither PaintRect nor LineTo may change any of the 10000 pixels
  // counted below.
  HidePen();
  Rect r{0, 0, 50, 50};
  PaintRect(&r);
  LineTo(90, 90);
  ShowPen();
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kWhite), 10000);
}

TEST(Shapes, FrameRectUsesThePenInsideTheRectangle) {
  ScopedGWorld world;
  PenSize(2, 3);
  Rect r{10, 10, 30, 40};  // 30 wide, 20 high
  FrameRect(&r);
  // Outline area: 30x20 minus the inner 26x14.
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kBlack), 30 * 20 - 26 * 14);
  // The pen stays inside the rectangle. Its 2-wide left band covers columns 10 and 11 and its
  // 3-high top band covers rows 10 to 12, so (12, 13) is the first inside pixel.
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  EXPECT_EQ(PixelAt(11, 12), kBlack);
  EXPECT_EQ(PixelAt(12, 13), kWhite);
  EXPECT_EQ(PixelAt(39, 29), kBlack);
  EXPECT_EQ(PixelAt(40, 29), kWhite);
}

TEST(Shapes, PaintEraseFillAndInvert) {
  ScopedGWorld world;
  Rect r{0, 0, 10, 10};
  PaintRect(&r);
  EXPECT_EQ(CountColor(Rect{0, 0, 20, 20}, kBlack), 100);
  SetBack(kGreen);
  Rect inner{2, 2, 8, 8};
  EraseRect(&inner);
  // The 6x6 inner square is erased with the green background, leaving 36 green pixels.
  EXPECT_EQ(CountColor(r, kGreen), 36);
  SetBack(kWhite);
  Rect fill{20, 20, 28, 28};
  FillRect(&fill, &qd.gray);
  EXPECT_EQ(CountColor(fill, kBlack), 32);  // half of a checkerboard
  EXPECT_NE(PixelAt(20, 20), PixelAt(21, 20));
  InvertRect(&fill);
  EXPECT_EQ(CountColor(fill, kBlack), 32);
  Rect all{0, 0, 10, 10};
  InvertRect(&all);
  // Inversion turns the 64 black pixels white and the 36 green pixels into the inverted colour.
  EXPECT_EQ(CountColor(all, kWhite), 64);
  EXPECT_EQ(CountColor(all, 0xFF00FF), 36);  // green inverted
}

TEST(Shapes, OvalsAreSymmetricAndInsideTheirRectangle) {
  ScopedGWorld world;
  Rect r{10, 10, 50, 70};  // 60 wide, 40 high
  // The oval's half-axes are 30 across and 20 down, centred at h 40, v 30.
  PaintOval(&r);
  EXPECT_EQ(PixelAt(40, 30), kBlack);
  EXPECT_EQ(PixelAt(10, 10), kWhite);
  EXPECT_EQ(PixelAt(69, 49), kWhite);
  EXPECT_EQ(PixelAt(10, 30), kBlack);  // the middle row reaches both sides
  EXPECT_EQ(PixelAt(69, 30), kBlack);
  // The halves split at column 40 and at row 30, so a symmetric oval has equal black counts on
  // each side.
  int left = CountColor(Rect{10, 10, 50, 40}, kBlack), right = CountColor(Rect{10, 40, 50, 70}, kBlack);
  int top = CountColor(Rect{10, 10, 30, 70}, kBlack), bottom = CountColor(Rect{30, 10, 50, 70}, kBlack);
  EXPECT_EQ(left, right);
  EXPECT_EQ(top, bottom);
  // The ideal area is pi * 30 * 20, about 1885 pixels. The painted count may differ by up to 3%,
  // about 57 pixels.
  double area = left + right, ideal = 3.14159265 * 30 * 20;
  EXPECT_NEAR(area, ideal, ideal * 0.03);
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kBlack), left + right);
}

TEST(Shapes, FramedOvalAndRoundRectLeaveTheirInsideAlone) {
  ScopedGWorld world;
  Rect r{10, 10, 50, 50};
  FrameOval(&r);
  EXPECT_EQ(PixelAt(30, 30), kWhite);
  EXPECT_EQ(PixelAt(10, 30), kBlack);
  EXPECT_EQ(PixelAt(30, 49), kBlack);
  Rect rr{60, 10, 90, 90};
  // This rectangle spans rows 60 to 90 and columns 10 to 90 with 20x20 corner ovals. Row 60 is
  // therefore its top edge, and (10, 60) falls in a cut-away corner.
  FrameRoundRect(&rr, 20, 20);
  EXPECT_EQ(PixelAt(50, 60), kBlack);  // straight top edge
  EXPECT_EQ(PixelAt(10, 60), kWhite);  // rounded corner
  EXPECT_EQ(PixelAt(50, 75), kWhite);
}

TEST(Shapes, ArcsCoverTheirAnglesOnly) {
  ScopedGWorld world;
  Rect r{0, 0, 80, 80};
  PaintArc(&r, 0, 90);  // 12 o'clock to 3 o'clock: the top right quarter
  EXPECT_EQ(PixelAt(60, 20), kBlack);
  EXPECT_EQ(PixelAt(20, 20), kWhite);
  EXPECT_EQ(PixelAt(60, 60), kWhite);
  EXPECT_EQ(PixelAt(20, 60), kWhite);
  Rect r2{0, 0, 80, 80};
  EraseRect(&r2);
  PaintArc(&r2, 90, -180);  // anticlockwise from 3 o'clock to 9 o'clock: the top half
  EXPECT_EQ(PixelAt(20, 20), kBlack);
  EXPECT_EQ(PixelAt(60, 20), kBlack);
  EXPECT_EQ(PixelAt(40, 60), kWhite);
  EraseRect(&r2);
  FrameArc(&r2, 180, 90);  // bottom left quarter of the outline
  EXPECT_EQ(PixelAt(0, 45), kBlack);
  EXPECT_EQ(PixelAt(20, 60), kWhite);
  EXPECT_EQ(PixelAt(79, 35), kWhite);
}

TEST(Shapes, PolygonsFillEvenOddAndFrameTheirEdges) {
  ScopedGWorld world;
  PolyHandle tri = OpenPoly();
  MoveTo(10, 10);
  LineTo(90, 10);
  LineTo(10, 90);
  // The last LineTo returns to the start, closing a right triangle with 80-pixel legs along row 10
  // and column 10.
  LineTo(10, 10);
  ClosePoly();
  ASSERT_TRUE(tri);
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kWhite), 10000);  // nothing drawn while open
  PaintPoly(tri);
  EXPECT_EQ(PixelAt(20, 20), kBlack);
  EXPECT_EQ(PixelAt(80, 80), kWhite);
  int area = CountColor(Rect{0, 0, 100, 100}, kBlack);
  // The ideal area is 80 * 80 / 2 = 3200 pixels; the 80 pixels of slack allow for rounding along
  // the slanted edge.
  EXPECT_NEAR(area, 80 * 80 / 2, 80);
  Rect all{0, 0, 100, 100};
  EraseRect(&all);
  FramePoly(tri);
  EXPECT_EQ(PixelAt(50, 10), kBlack);
  EXPECT_EQ(PixelAt(10, 50), kBlack);
  EXPECT_EQ(PixelAt(30, 30), kWhite);
  // Moving the triangle 5 right puts its vertical edge at column 15, so column 12 turns white and
  // column 16 stays black.
  OffsetPoly(tri, 5, 0);
  EraseRect(&all);
  PaintPoly(tri);
  EXPECT_EQ(PixelAt(12, 20), kWhite);
  EXPECT_EQ(PixelAt(16, 20), kBlack);
  KillPoly(tri);
}

TEST(Shapes, LinesCarryThePenRectangle) {
  ScopedGWorld world;
  MoveTo(10, 10);
  // Both ends are drawn, so the diagonal from 10 to 20 covers 11 pixels.
  LineTo(20, 20);
  for (short i = 10; i <= 20; ++i) EXPECT_EQ(PixelAt(i, i), kBlack) << i;
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kBlack), 11);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{20, 20}));
  PenSize(1, 3);
  MoveTo(30, 50);
  Line(20, 0);
  // The line spans columns 30 to 50, which is 21 columns, each 3 rows deep. That gives 63 pixels
  // in rows 40 to 60, which the earlier diagonal does not reach.
  EXPECT_EQ(CountColor(Rect{40, 0, 60, 100}, kBlack), 21 * 3);
}

// A line's area within a limit is the part of its whole area that lies there, for lines that
// cross the limit from far outside it (a clipped line keeps only the rows it needs).
TEST(Shapes, LineAreaWithinALimitIsTheWholeLinesAreaThere) {
  // The limit is a 64x64 square starting at row 10 and column 20. The cases range from end points
  // near the 16-bit extremes to lines wholly inside or wholly outside it.
  const Rect limit{10, 20, 74, 84};  // top, left, bottom, right
  struct Case {
    Point a, b, pen;
  } cases[] = {
      {{-30000, -20000}, {30000, 25000}, {1, 1}},  // steep, down to the right
      {{30000, -400}, {-30000, 700}, {3, 2}},      // shallow, down to the left
      {{32767, 30}, {-32768, 50}, {1, 4}},
      {{40, -32768}, {45, 32767}, {2, 5}},
      {{50, 70}, {50, 60}, {2, 2}},                // inside, upward
      {{-500, 15}, {500, 15}, {1, 1}},             // one row
      {{0, 0}, {5, 5}, {1, 1}},                    // outside
  };
  for (const Case& c : cases) {
    qd_internal::PixRegion whole, within;
    // The unclipped area, cut to the limit afterwards, is the reference that the area built with
    // the limit must match.
    qd_internal::LineArea(c.a, c.b, c.pen, &whole);
    whole.Intersect(qd_internal::PixRegion(limit));
    qd_internal::LineArea(c.a, c.b, c.pen, &within, &limit);
    within.Intersect(qd_internal::PixRegion(limit));  // the limit bounds the rows it builds
    // Xor keeps only the pixels where the two areas differ, so an empty result means they are
    // equal.
    within.Xor(whole);
    EXPECT_TRUE(within.Empty()) << c.a.h << "," << c.a.v << " to " << c.b.h << "," << c.b.v;
  }
}

// The one-pixel line, pixel by pixel (Bresenham's walk over all octants), as one box a pixel.
qd_internal::PixRegion LinePixels(Point a, Point b) {
  std::vector<pixman_box32_t> boxes;
  // dx is kept positive and dy negative, so err = dx + dy balances the two axes; sx and sy give
  // the step direction on each axis.
  int x = a.h, y = a.v, dx = std::abs(b.h - x), dy = -std::abs(b.v - y);
  int sx = x < b.h ? 1 : -1, sy = y < b.v ? 1 : -1, err = dx + dy;
  // Each pass records a pixel, then steps x when twice the error is at least dy and steps y when
  // it is at most dx. For (0, 0) to (2, 1): dx is 2, dy is -1 and err is 1. The walk records (0,
  // 0), steps both ways to (1, 1) with err 2, then steps x only to (2, 1) and stops.
  for (;;) {
    boxes.push_back({x, y, x + 1, y + 1});
    if (x == b.h && y == b.v) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  qd_internal::PixRegion region;
  region.FromBoxes(boxes);
  return region;
}

// A line's area is the pixels of its walk, in every direction and slope, whether its runs
// along one axis are short or thousands of pixels long.
TEST(Shapes, LineAreaIsTheLinesPixels) {
  // The pairs include a single point, long vertical and horizontal runs, shallow and steep slopes
  // in each direction, exact diagonals, and runs of about 30000 pixels along one axis.
  const Point ends[][2] = {
      {{0, 0}, {0, 0}},      {{5, 3}, {5, 900}},   {{-7, 2}, {4000, 2}},   {{0, 0}, {37, 5}},
      {{0, 0}, {5, 37}},     {{10, 10}, {-27, 3}}, {{10, 10}, {3, -27}},   {{0, 0}, {20, 20}},
      {{0, 0}, {-20, 21}},   {{3, -9}, {9001, 7}}, {{-40, 9000}, {-45, -3}}, {{100, 100}, {-3000, 97}},
      {{0, 0}, {30001, 3}},  {{0, 0}, {2, 29999}}, {{-1000, -999}, {1000, 1001}},
  };
  for (const auto& e : ends) {
    qd_internal::PixRegion area;
    qd_internal::LineArea(e[0], e[1], Point{1, 1}, &area);
    area.Xor(LinePixels(e[0], e[1]));
    EXPECT_TRUE(area.Empty()) << e[0].h << "," << e[0].v << " to " << e[1].h << "," << e[1].v;
  }
}

TEST(Shapes, RegionsPaintAndFrame) {
  ScopedGWorld world;
  RgnHandle rgn = NewRgn(), other = NewRgn();
  SetRectRgn(rgn, 10, 10, 40, 40);
  SetRectRgn(other, 30, 30, 60, 60);
  // The two 30x30 squares overlap in a 10x10 corner, so their union covers 900 + 900 - 100 = 1700
  // pixels.
  UnionRgn(rgn, other, rgn);
  PaintRgn(rgn);
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kBlack), 900 + 900 - 100);
  EraseRgn(rgn);
  FrameRgn(rgn);
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  EXPECT_EQ(PixelAt(20, 20), kWhite);
  EXPECT_EQ(PixelAt(59, 59), kBlack);
  InvertRgn(rgn);
  EXPECT_EQ(PixelAt(20, 20), kBlack);
  FillRgn(rgn, &qd.white);
  EXPECT_EQ(CountColor(Rect{0, 0, 100, 100}, kBlack), 0);
  DisposeRgn(rgn);
  DisposeRgn(other);
}

TEST(Shapes, PixelPatternsPaintTheirColours) {
  ScopedGWorld world;
  RGBColor green = Rgb(kGreen);
  PixPatHandle pp = NewPixPatFromRGB(&green);
  ASSERT_TRUE(pp);
  PenPixPat(pp);
  Rect r{0, 0, 10, 10};
  PaintRect(&r);
  EXPECT_EQ(CountColor(r, kGreen), 100);
  PenPat(&qd.black);  // back to the pattern
  Rect r2{20, 20, 30, 30};
  PaintRect(&r2);
  EXPECT_EQ(PixelAt(25, 25), kBlack);
  Rect r3{40, 40, 50, 50};
  FillCOval(&r3, pp);
  EXPECT_EQ(PixelAt(45, 45), kGreen);
  // BackPixPat makes erasing fill with the pattern's green instead of the background colour.
  BackPixPat(pp);
  Rect r4{60, 60, 70, 70};
  EraseRect(&r4);
  EXPECT_EQ(PixelAt(65, 65), kGreen);
  DisposePixPat(pp);
}

TEST(Shapes, ScrollRectMovesPixelsAndReportsTheUncoveredStrip) {
  ScopedGWorld world;
  Rect bar{0, 10, 50, 20};
  PaintRect(&bar);
  SetBack(kGreen);
  RgnHandle update = NewRgn();
  Rect area{0, 0, 50, 50};
  // The black bar covers columns 10 to 20. Scrolling 15 to the right moves it to columns 25 to 35
  // and uncovers columns 0 to 15.
  ScrollRect(&area, 15, 0, update);
  EXPECT_EQ(PixelAt(12, 5), kGreen);  // uncovered, erased with the background
  EXPECT_EQ(PixelAt(27, 5), kBlack);  // the bar moved right by 15
  EXPECT_EQ(PixelAt(22, 5), kWhite);
  EXPECT_EQ(PixelAt(60, 5), kWhite);  // outside the scrolled rectangle
  Rect ub;
  GetRegionBounds(update, &ub);
  // The update region is exactly that uncovered strip: all 50 rows of columns 0 to 15.
  EXPECT_EQ(ub, (Rect{0, 0, 50, 15}));
  DisposeRgn(update);
}

TEST(Shapes, HiliteSwapsBackgroundAndHighlightOnce) {
  ScopedGWorld world;
  RGBColor hil = Rgb(0x3366CC);
  RGBColor savedHil;
  LMGetHiliteRGB(&savedHil);
  LMSetHiliteRGB(&hil);
  Rect black{0, 0, 10, 10};
  PaintRect(&black);
  UInt8 mode = LMGetHiliteMode();
  // Clearing the top bit of the hilite mode makes the next inversion a highlight instead of a
  // plain invert.
  LMSetHiliteMode(mode & 127);
  Rect r{0, 0, 20, 20};
  // The highlighting inversion swaps the white background with the highlight colour and leaves
  // black alone; afterwards the mode bit is set again.
  InvertRect(&r);
  EXPECT_EQ(PixelAt(15, 15), 0x3366CCu);  // background became highlight
  EXPECT_EQ(PixelAt(5, 5), kBlack);       // other colours stay
  EXPECT_TRUE(LMGetHiliteMode() & kHiliteModeBit);
  InvertRect(&r);  // the bit is back: a plain inversion
  EXPECT_EQ(PixelAt(5, 5), kWhite);
  // In hilite pen mode, PaintRect over the freshly erased white area turns it into the highlight
  // colour.
  PenMode(hilite);
  SetFore(kBlack);
  Rect again{0, 0, 20, 20};
  EraseRect(&again);
  PaintRect(&again);
  EXPECT_EQ(PixelAt(15, 15), 0x3366CCu);
  // The saved highlight colour is restored so that later tests see the original setting.
  LMSetHiliteRGB(&savedHil);
}

// Every primitive drawn over the whole port must stay inside the clip and visible regions.
TEST(Clipping, EveryPrimitiveStaysInsideTheClip) {
  // Each primitive draws well beyond the 40x40 square that drawing is restricted to, so any leak
  // shows up as a changed pixel outside it.
  std::vector<std::pair<std::string, std::function<void()>>> primitives = {
      {"LineTo", [] { PenSize(3, 3); MoveTo(0, 0); LineTo(99, 99); MoveTo(0, 99); LineTo(99, 0); }},
      {"FrameRect", [] { PenSize(30, 30); Rect r{0, 0, 100, 100}; FrameRect(&r); }},
      {"PaintRect", [] { Rect r{0, 0, 100, 100}; PaintRect(&r); }},
      {"EraseRect", [] { SetBack(kRed); Rect r{0, 0, 100, 100}; EraseRect(&r); }},
      {"InvertRect", [] { Rect r{0, 0, 100, 100}; InvertRect(&r); }},
      {"FillRect", [] { Rect r{0, 0, 100, 100}; FillRect(&r, &qd.dkGray); }},
      {"PaintRoundRect", [] { Rect r{0, 0, 100, 100}; PaintRoundRect(&r, 30, 30); }},
      {"PaintOval", [] { Rect r{0, 0, 100, 100}; PaintOval(&r); }},
      {"FrameOval", [] { PenSize(20, 20); Rect r{0, 0, 100, 100}; FrameOval(&r); }},
      {"PaintArc", [] { Rect r{0, 0, 100, 100}; PaintArc(&r, 0, 300); }},
      {"PaintPoly", [] {
         PolyHandle p = OpenPoly(); MoveTo(0, 0); LineTo(99, 0); LineTo(50, 99); LineTo(0, 0);
         ClosePoly(); PaintPoly(p); KillPoly(p); }},
      {"PaintRgn", [] { RgnHandle r = NewRgn(); SetRectRgn(r, 0, 0, 100, 100); PaintRgn(r); DisposeRgn(r); }},
      {"SetCPixel", [] { RGBColor c = Rgb(kRed); for (short i = 0; i < 100; ++i) SetCPixel(i, i, &c); }},
      {"DrawString", [] {
         TextSize(40); MoveTo(0, 60);
         DrawString(reinterpret_cast<const unsigned char*>("\x06WWWWWW")); }},
      {"CopyBits", [] {
         GWorldPtr src; Rect b{0, 0, 100, 100};
         NewGWorld(&src, 32, &b, nullptr, nullptr, 0);
         // The test's own world is saved so that painting can go into the source world and
         // CopyBits can then target the saved one.
         CGrafPtr self; GDHandle gd; GetGWorld(&self, &gd);
         SetGWorld(src, nullptr); PaintRect(&b); SetGWorld(self, gd);
         CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(self), &b, &b, srcCopy, nullptr);
         DisposeGWorld(src); }},
      {"FillCRect", [] {
         RGBColor c = Rgb(kBlue); PixPatHandle pp = NewPixPatFromRGB(&c);
         Rect r{0, 0, 100, 100}; FillCRect(&r, pp); DisposePixPat(pp); }},
      {"ScrollRect", [] {
         // Scrolling a white world over itself leaves it white, so only the strip erased with the
         // red background can show a change.
         Rect r{0, 0, 100, 100}; SetBack(kRed); ScrollRect(&r, 10, 10, nullptr); }},
  };
  // Each primitive runs twice in a fresh white world: once restricted by the clip region and once
  // by the visible region.
  for (bool useVisRgn : {false, true}) {
    for (auto& [name, draw] : primitives) {
      SCOPED_TRACE(name + (useVisRgn ? " (visible region)" : " (clip region)"));
      ScopedGWorld world;
      Rect inside{20, 20, 60, 60};
      if (useVisRgn) {
        RgnHandle vis = NewRgn();
        RectRgn(vis, &inside);
        SetPortVisibleRegion(world.get(), vis);
        DisposeRgn(vis);
      } else {
        ClipRect(&inside);
      }
      draw();
      int changedInside = CountPixels(inside, [](uint32_t p) { return p != kWhite; });
      int changedTotal = CountPixels(Rect{0, 0, 100, 100}, [](uint32_t p) { return p != kWhite; });
      // Requiring a change inside the square rejects a primitive that draws nothing. Equal counts
      // mean no changed pixel lies outside the square.
      EXPECT_GT(changedInside, 0);
      EXPECT_EQ(changedTotal, changedInside);
    }
  }
}

}  // namespace
