/*
 * Tests the digit-column text helpers. CacheDigitWidth stores the width of '8' and the current
 * font's ascent, descent and leading in gDigitMetrics, and the drawing calls use that digit width
 * to right-align numbers in columns, pad with blank cells, right-align and centre strings and draw
 * a bar:beat:tick position. Every test draws into a 60-tall, 200-wide offscreen with the font and
 * size SetUp sets, then checks where the pen ended and which pixels changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text/pascal_strings.h"
#include "base/pen_numbers.h"
#include "tests/shell/drawing/drawing_test_support.h"

namespace {

using namespace drawing_test;

class PenNumbers : public ::testing::Test {
 protected:
  // The font and size must be set before CacheDigitWidth, which takes its metrics from the port at
  // the moment it is called.
  void SetUp() override {
    TextFont(3);
    TextSize(12);
    TextMode(srcCopy);
    CacheDigitWidth();
    GetFontInfo(&info_);
  }
  ScopedGWorld world_{Rect{0, 0, 60, 200}};
  Rect all_{0, 0, 60, 200};
  FontInfo info_;
};

TEST_F(PenNumbers, CachesTheFontAndTheWidthOfEight) {
  EXPECT_EQ(gDigitMetrics.digitWidth, CharWidth('8'));
  EXPECT_GT(gDigitMetrics.digitWidth, 0);
  EXPECT_EQ(gDigitMetrics.ascent, info_.ascent);
  EXPECT_EQ(gDigitMetrics.descent, info_.descent);
  EXPECT_EQ(gDigitMetrics.leading, info_.leading);
}

// A number shorter than 5 characters is moved right by (5 - length) digit widths first: 42 starts
// at 10 + 3 * dw and, since all digits share one width, ends at 10 + 5 * dw. A minus sign may be
// wider or narrower than a digit, so -5 and the six-character 123456 (no padding) are checked only
// against the start-plus-string-width rule.
TEST_F(PenNumbers, RightAlignedNumbersEndAtTheColumn) {
  const short dw = gDigitMetrics.digitWidth;
  for (int32_t n : {0, 7, 42, 1234, 99999, -5, 123456}) {
    SCOPED_TRACE(n);
    Str255 text;
    NumToString(n, text);
    MoveTo(10, 30);
    DrawNumberRightAligned(n, 5);
    Point pen;
    GetPen(&pen);
    // text[0] is the Pascal length byte.
    short start = text[0] < 5 ? short(10 + (5 - text[0]) * dw) : short(10);
    EXPECT_EQ(pen.h, start + StringWidth(text));
    if (n >= 0 && n <= 99999) {
      EXPECT_EQ(pen.h, 10 + 5 * dw);  // digits share one width
    }
    EXPECT_EQ(pen.v, 30);
  }
}

// PadAndMoveTo moves the pen by whole digit widths; in srcCopy it erases exactly the cell from
// ascent above the baseline to descent below it, in srcOr it erases nothing, and a count of 0 or
// less does not move the pen.
TEST_F(PenNumbers, PaddingErasesOnlyInCopyMode) {
  const short dw = gDigitMetrics.digitWidth;
  PaintRect(&all_);
  MoveTo(10, 30);
  PadAndMoveTo(3);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + 3 * dw);
  Rect cell{short(30 - info_.ascent), 10, short(30 + info_.descent), pen.h};
  EXPECT_EQ(CountColor(cell, kWhite), (cell.bottom - cell.top) * (cell.right - cell.left));
  EXPECT_EQ(CountColor(all_, kWhite), (cell.bottom - cell.top) * (cell.right - cell.left));

  PaintRect(&all_);
  TextMode(srcOr);
  MoveTo(10, 30);
  PadAndMoveTo(3);
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + 3 * dw);
  EXPECT_EQ(CountColor(all_, kWhite), 0);

  MoveTo(10, 30);
  PadAndMoveTo(0);
  PadAndMoveTo(-4);
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10);
}

// From h 20 with a 40-pixel column the pen ends at 20 + 40 + 1 = 61; the erased cell also takes in
// the leading below the descent.
TEST_F(PenNumbers, RightAlignedStringErasesItsCellAndEndsPastTheColumn) {
  PaintRect(&all_);
  MoveTo(20, 30);
  DrawStringRightAligned(PStr("abc"), 40);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 61);
  // The cell 20..60 from ascent to descent + leading is erased except for the glyphs; what
  // lies outside it is untouched.
  Rect cell{short(30 - info_.ascent), 20, short(30 + info_.descent + info_.leading), 61};
  Rect left{cell.top, 0, cell.bottom, 20};
  Rect right{cell.top, 61, cell.bottom, 200};
  EXPECT_EQ(CountColor(left, kWhite), 0);
  EXPECT_EQ(CountColor(right, kWhite), 0);
  Rect above{0, 0, cell.top, 200};
  EXPECT_EQ(CountColor(above, kWhite), 0);
  int lastInk = RightmostWhere(cell, [](uint32_t p) { return p != kWhite; });
  EXPECT_LE(lastInk, 60);
  EXPECT_GE(lastInk, 57);
  EXPECT_GE(LeftmostWhere(cell, [](uint32_t p) { return p != kWhite; }),
            61 - StringWidth(PStr("abc")));
}

// The arguments 0, 0, 5 show as "1:01:005", bar and beat one higher and the tick in three digits;
// from h 10 with width 80 the pen ends at 10 + 80 + 1 = 91, as a right-aligned string does.
TEST_F(PenNumbers, BarBeatTickIsRightAlignedText) {
  MoveTo(10, 30);
  DrawBarBeatTick(0, 0, 5, 80);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 91);
  int firstInk = LeftmostInk(all_);
  EXPECT_GE(firstInk, 91 - StringWidth(PStr("1:01:005")));
  EXPECT_LE(firstInk, 91 - StringWidth(PStr("1:01:005")) + 2);
}

// The box spans columns 20..119; the two ink margins must match within 3 pixels.
TEST_F(PenNumbers, CentredStringAndBold) {
  Rect box{0, 20, 50, 120};
  DrawStringCentered(PStr("HH"), &box, 30);
  int left = LeftmostInk(all_) - box.left;
  int right = box.right - 1 - RightmostInk(all_);
  EXPECT_LE(std::abs(left - right), 3);
  EXPECT_GT(left, 30);
  SetTextBold();
  EXPECT_EQ(GetPortTextFace(world_.get()), bold);
}

}  // namespace
