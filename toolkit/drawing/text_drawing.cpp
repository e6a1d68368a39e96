/*
 * Draws and measures Pascal strings in one of two modes, chosen by the classic-text bit in
 * gDrawPrefs: plain QuickDraw text in the port's font, or Appearance theme text through CFStrings
 * made from MacRoman. Theme drawing lays out a box from the pen or from a rectangle using
 * GetThemeTextDimensions, then moves the pen itself as DrawString would. Line metrics follow the
 * same mode, so rows sized with GetLineMetrics match what the draw routines produce.
 * gDefaultFontInfo is filled only by UpdateDefaultFontInfo.
 */
#include "toolkit/drawing/text_drawing.h"

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/quickdraw/theme_text.h"
#include "platform/text/cf_string.h"
#include "toolkit/drawing/scratch_rect.h"

uint16_t gDrawPrefs = 0;
int16_t gDefaultFontId = 1;
int16_t gDefaultFontSize = 10;
FontInfo gDefaultFontInfo{};

namespace {

constexpr int16_t kSmallFontId = 1;
constexpr int16_t kSmallFontSize = 9;
// A length-prefixed sample with capitals and descenders, used to measure a line's full height in
// theme mode.
constexpr unsigned char kMeasureSample[] = "\4Mgjy";

bool ClassicText() { return gDrawPrefs & kDrawPrefsClassicText; }

// Width and height of the string in a theme font, and the baseline (minus the ascent).
Point ThemeStringSize(CFStringRef string, int16_t themeFont, int16_t* baseline) {
  Point size{0, 0};
  // baseline comes back as a negative offset from the box top to the baseline, so that callers
  // subtract it from the pen's vertical position.
  GetThemeTextDimensions(string, ThemeFontID(themeFont), kThemeStateActive, false, &size, baseline);
  return size;
}

Point ThemeTextSize(ConstStr255Param text, int16_t themeFont, int16_t* baseline) {
  CFStringRef string = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  // When no CFString can be made, the size is 0, 0 and baseline is left untouched.
  if (!string) return Point{0, 0};
  Point size = ThemeStringSize(string, themeFont, baseline);
  CFRelease(string);
  return size;
}

}  // namespace

void GetPenLocation(Point* point) { GetPen(point); }

void SetTextFontSize(int16_t font, int16_t size) {
  TextFont(font);
  TextSize(size);
}

void RestoreDefaultTextFont() { SetTextFontSize(gDefaultFontId, gDefaultFontSize); }

void SetSmallTextFont() { SetTextFontSize(kSmallFontId, kSmallFontSize); }

void SetDefaultFontSrcCopy() {
  RestoreDefaultTextFont();
  TextMode(srcCopy);
}

void UpdateDefaultFontInfo() { GetFontInfoFor(gDefaultFontId, gDefaultFontSize, 0, &gDefaultFontInfo); }

void DrawPString(ConstStr255Param text) { DrawPStringWithThemeFont(text, kProgramThemeFont); }

void DrawPStringWithThemeFont(ConstStr255Param text, int16_t themeFont) {
  // Null or empty text draws nothing and leaves the pen where it was.
  if (!text || text[0] == 0) return;
  if (ClassicText()) {
    DrawString(text);
    return;
  }
  Point pen;
  GetPen(&pen);
  CFStringRef string = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  if (!string) return;
  int16_t baseline = 0;
  Point size = ThemeStringSize(string, themeFont, &baseline);
  // Example: pen at h 10, v 20, baseline -9 and size 12 tall by 40 wide give a box with top 11,
  // left 10, bottom 23 and right 51, one pixel wider than measured.
  Rect box{int16_t(pen.v + baseline), pen.h, int16_t(pen.v + baseline + size.v), int16_t(pen.h + size.h + 1)};
  DrawThemeTextBox(string, ThemeFontID(themeFont), kThemeStateActive, false, &box, teFlushLeft, nullptr);
  CFRelease(string);
  // The pen moves right by the measured width and stays on the same baseline.
  MoveTo(int16_t(pen.h + size.h), pen.v);
}

int16_t MeasurePString(ConstStr255Param text) {
  if (!text || text[0] == 0) return 0;
  if (ClassicText()) return StringWidth(text);
  // Width is measured in the program theme font, whatever font a later draw call uses.
  return ThemeTextSize(text, kProgramThemeFont, nullptr).h;
}

namespace {

constexpr int16_t kAlignLeft = 0;
constexpr int16_t kAlignRight = 1;

int16_t AlignedLeft(const Rect& rect, int16_t width, int16_t align) {
  if (align == kAlignLeft) return rect.left;
  if (align == kAlignRight) return int16_t(rect.right - width);
  // Any align other than 0 or 1 centres: a rect spanning 0..100 with width 40 gives left 30.
  return int16_t(rect.left + (rect.right - rect.left - width) / 2);
}

bool PortErasesText() {
  GrafPtr port = GetQDGlobalsThePort();
  // A srcCopy text mode means the caller expects the rectangle to be erased before drawing.
  return port && GetPortTextMode(port) == srcCopy;
}

}  // namespace

Point DrawThemeTextInRect(const Rect* rect, ConstStr255Param text, bool truncate, int16_t align,
                          int16_t themeFont, ThemeDrawState state) {
  if (!rect || !text || text[0] == 0) return Point{0, 0};
  if (PortErasesText()) EraseRect(rect);
  CFStringRef string = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  if (!string) return Point{0, 0};
  int16_t baseline = 0;
  Point size{0, 0};
  GetThemeTextDimensions(string, ThemeFontID(themeFont), state, false, &size, &baseline);
  int16_t boxWidth = int16_t(rect->right - rect->left);
  // Truncation only narrows the box to the rect's width. Example: boxWidth 50 and size.h 80 give
  // width 50, so a left-aligned box spans 0..51.
  int16_t width = truncate && size.h > boxWidth ? boxWidth : size.h;
  int16_t left = AlignedLeft(*rect, width, align);
  Rect box{rect->top, left, rect->bottom, int16_t(left + width + 1)};
  // Without truncation, the box takes the full measured width + 1, even past rect's right edge.
  if (!truncate) box.right = int16_t(left + size.h + 1);
  DrawThemeTextBox(string, ThemeFontID(themeFont), state, false, &box, teFlushLeft, nullptr);
  CFRelease(string);
  // The full measured size is returned, not the truncated width.
  return size;
}

void DrawPStringRightAligned(ConstStr255Param text, bool eraseFirst, int16_t lineHeight) {
  // lineHeight 0 or less takes the height from GetLineMetrics in the current text mode.
  if (lineHeight <= 0) lineHeight = GetLineMetrics(nullptr);
  // Erasing happens even when the text turns out to be empty.
  if (eraseFirst) EraseRect(&gScratchRect);
  if (!text || text[0] == 0) return;
  Rect line = gScratchRect;
  // Only the bottom lineHeight of a taller scratch rect is used: top 0, bottom 30 and lineHeight
  // 12 give top 18.
  if (line.bottom - line.top > lineHeight) line.top = int16_t(line.bottom - lineHeight);
  if (ClassicText()) {
    FontInfo info{};
    GetFontInfo(&info);
    // Classic text ends flush at the right edge, with its baseline at the bottom minus the font's
    // descent.
    MoveTo(int16_t(line.right - StringWidth(text)), int16_t(line.bottom - info.descent));
    DrawString(text);
    return;
  }
  DrawThemeTextInRect(&line, text, false, kAlignRight, kProgramThemeFont, kThemeStateActive);
}

void EraseAndDrawPStringRight(ConstStr255Param text, int16_t lineHeight) {
  DrawPStringRightAligned(text, true, lineHeight);
}

int16_t GetLineMetrics(FontInfo* info) {
  FontInfo metrics{};
  int16_t height = 0;
  if (ClassicText()) {
    GetFontInfo(&metrics);
    height = int16_t(metrics.ascent + metrics.descent + metrics.leading);
  } else {
    int16_t baseline = 0;
    // Example: size.v 13 and baseline -10 give ascent 10, descent 3, leading 1 and height 14.
    Point size = ThemeTextSize(kMeasureSample, kProgramThemeFont, &baseline);
    metrics.ascent = int16_t(-baseline);
    metrics.descent = int16_t(size.v + baseline);
    metrics.leading = 1;
    height = int16_t(size.v + 1);
  }
  if (info) *info = metrics;
  return height;
}

int16_t GetDefaultFontLineHeight() {
  // Reads the cached metrics, which stay zero until UpdateDefaultFontInfo runs.
  return int16_t(gDefaultFontInfo.ascent + gDefaultFontInfo.descent + gDefaultFontInfo.leading);
}
