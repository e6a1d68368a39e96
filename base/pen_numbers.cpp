/*
 * Draws numbers and strings at the current pen, aligned to columns measured in widths of '8' as
 * cached by CacheDigitWidth. Numbers are right-aligned by first erasing and skipping the unused
 * digit cells. Strings are right-aligned by measuring their pixel width against the column's right
 * edge. Positions are computed in 32 bits and clamped into QuickDraw's 16-bit range.
 */
#include "base/pen_numbers.h"

#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pascal_strings.h"
#include "base/position_formats.h"

DigitMetrics gDigitMetrics;

namespace {

int16_t ClampToShort(int32_t v) {
  return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

}  // namespace

void CacheDigitWidth() {
  FontInfo info;
  GetFontInfo(&info);
  gDigitMetrics.ascent = info.ascent;
  gDigitMetrics.descent = info.descent;
  gDigitMetrics.leading = info.leading;
  gDigitMetrics.digitWidth = CharWidth('8');
}

void PadAndMoveTo(int16_t n) {
  if (n <= 0) return;
  Point pen;
  GetPen(&pen);
  // For example, with the pen at 100, n = 3 and a digit width of 7, the cell ends at 121.
  int16_t right = ClampToShort(int32_t(pen.h) + int32_t(n) * gDigitMetrics.digitWidth);
  GrafPtr port = nullptr;
  GetPort(&port);
  // In any other text mode the cell is not erased, but the pen still moves to its end.
  if (port && GetPortTextMode(port) == srcCopy) {
    Rect cell{ClampToShort(pen.v - gDigitMetrics.ascent), pen.h,
              ClampToShort(pen.v + gDigitMetrics.descent), right};
    EraseRect(&cell);
  }
  MoveTo(right, pen.v);
}

void PadForNumber(int32_t n, int16_t width) {
  Str255 digits;
  NumToString(n, digits);
  // The sign counts as one cell: -45 in width 5 has 3 characters, so 2 cells are padded.
  PadAndMoveTo(int16_t(width - digits[0]));
}

void DrawNumber(int32_t n) {
  Str255 digits;
  NumToString(n, digits);
  DrawString(digits);
}

void DrawNumberRightAligned(int32_t n, int16_t width) {
  PadForNumber(n, width);
  DrawNumber(n);
}

void DrawStringCentered(ConstStr255Param text, const Rect* rect, int16_t v) {
  if (!text || !rect) return;
  // Slack is negative when the text is wider than rect, and the text then starts left of rect. For
  // a rect from 0 to 100 and text 40 wide, drawing starts at 30.
  int32_t slack = int32_t(rect->right) - rect->left - StringWidth(text);
  MoveTo(ClampToShort(rect->left + slack / 2), v);
  DrawString(text);
}

void PrepareRightAlignedText(ConstStr255Param text, int16_t columnWidth) {
  FontInfo info;
  GetFontInfo(&info);
  Point pen;
  GetPen(&pen);
  int16_t right = ClampToShort(int32_t(pen.h) + columnWidth + 1);
  Rect cell{ClampToShort(pen.v - info.ascent), pen.h,
            ClampToShort(pen.v + info.descent + info.leading), right};
  EraseRect(&cell);
  // For example, with the pen at 50, columnWidth 30 and text 12 wide, the edge is 81 and drawing
  // starts at 69.
  MoveTo(ClampToShort(int32_t(right) - StringWidth(text)), pen.v);
}

void DrawStringRightAligned(ConstStr255Param text, int16_t columnWidth) {
  if (!text) return;
  PrepareRightAlignedText(text, columnWidth);
  DrawString(text);
}

void DrawBarBeatTick(int32_t bar, int32_t beat, int32_t tick, int16_t columnWidth) {
  Str255 text;
  FormatBarBeatTick(text, bar, beat, tick);
  DrawStringRightAligned(text, columnWidth);
}

void SetTextBold() { TextFace(bold); }
