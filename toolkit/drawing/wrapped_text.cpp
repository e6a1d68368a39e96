/*
 * Draws text wrapped into a rectangle in the port's current font, one line per StyledLineBreak
 * result. GetLineHeight gives the distance between baselines; outline metrics can enlarge it when
 * no fixed height is asked for. DrawWrappedText walks the lines under a clip limited to the
 * rectangle. It hands each line to DrawTextLine, which places the pen by the justification. The
 * Pascal string and char forms only forward to DrawWrappedText.
 */
#include "toolkit/drawing/wrapped_text.h"

#include <algorithm>

#include "platform/quickdraw/quickdraw.h"
#include "platform/quickdraw/text_layout.h"

namespace {

// Clamps 32-bit coordinates to QuickDraw's 16-bit range.
int16_t ClampToShort(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

int16_t ResolveJustification(int16_t justification) {
  if (justification != kJustifyDefault) return justification;
  // The default follows the system direction: 0 gives left, anything else right.
  return GetSysDirection() == 0 ? kJustifyLeft : kJustifyRight;
}

bool EndsWithLineEnd(const unsigned char* text, int32_t end) {
  return end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n');
}

// Limits the port's clip to rect while it lives.
class ClipToRect {
 public:
  // The clip is the intersection of rect and the current clip, so drawing leaves neither. The
  // destructor restores the old clip and disposes both regions.
  explicit ClipToRect(const Rect* rect) {
    GetClip(saved_);
    RectRgn(clip_, rect);
    SectRgn(clip_, saved_, clip_);
    SetClip(clip_);
  }
  ~ClipToRect() {
    SetClip(saved_);
    DisposeRgn(saved_);
    DisposeRgn(clip_);
  }
  ClipToRect(const ClipToRect&) = delete;
  ClipToRect& operator=(const ClipToRect&) = delete;

 private:
  RgnHandle saved_ = NewRgn();
  RgnHandle clip_ = NewRgn();
};

}  // namespace

int16_t GetLineHeight(const void* text, int32_t length, int16_t lineHeight, int16_t* ascent,
                      int16_t* leading) {
  FontInfo info;
  GetFontInfo(&info);
  int16_t up = info.ascent, down = info.descent;
  // Only when lineHeight is negative and the font is an outline font are the glyphs' real extents
  // measured; the larger of each pair wins.
  if (lineHeight < 0 && text && length > 0 && IsOutline(Point{1, 1}, Point{1, 1})) {
    short yMax = 0, yMin = 0;
    if (OutlineMetrics(short(std::min<int32_t>(length, 32767)), text, Point{1, 1}, Point{1, 1},
                       &yMax, &yMin, nullptr, nullptr, nullptr) == noErr) {
      up = std::max<int16_t>(up, yMax);
      down = std::max<int16_t>(down, int16_t(-yMin));
    }
  }
  if (ascent) *ascent = up;
  if (leading) *leading = info.leading;
  // A positive lineHeight is returned as given; otherwise, for example, ascent 12 + descent 3 +
  // leading 2 = 17.
  if (lineHeight > 0) return lineHeight;
  return ClampToShort(int32_t(up) + down + info.leading);
}

void DrawTextLine(const void* text, int32_t start, int32_t length, int16_t left, int16_t right,
                  int16_t v, int16_t justification, bool endsParagraph) {
  if (!text || start < 0 || length <= 0) return;
  const auto* line = static_cast<const unsigned char*>(text) + start;
  // VisibleLength leaves out trailing white space, so it does not count in width or alignment.
  short visible = short(std::min<int32_t>(VisibleLength(line, length), 32767));
  // slop is the unused width. For a 100-pixel span and a 60-pixel line, right alignment starts at
  // left + 40 and centring at left + 20.
  int32_t slop = int32_t(right) - left - TextWidth(line, 0, visible);
  switch (ResolveJustification(justification)) {
    case kJustifyRight:
      MoveTo(ClampToShort(left + slop), v);
      break;
    case kJustifyCenter:
      MoveTo(ClampToShort(left + slop / 2), v);
      break;
    case kJustifyFull:
      MoveTo(left, v);
      // Full justification spreads the slop (shifted into Fixed) over the line. A paragraph's last
      // line is drawn left-aligned instead.
      if (!endsParagraph) {
        DrawJustified(line, visible, Fixed(std::clamp<int32_t>(slop, -32768, 32767)) << 16,
                      onlyStyleRun, Point{1, 1}, Point{1, 1});
        return;
      }
      break;
    default:
      MoveTo(left, v);
      break;
  }
  DrawText(line, 0, visible);
}

int16_t DrawWrappedText(const void* text, int32_t length, const Rect* rect, int16_t justification,
                        int16_t lineHeight, int16_t* lastBaseline, int16_t* lineStep) {
  if (!text || !rect || length < 0) return 0;
  int16_t ascent = 0, leading = 0;
  int16_t step = GetLineHeight(text, length, lineHeight, &ascent, &leading);
  // First baseline: top + the fixed height or the ascent + leading, for example 10 + 12 + 2 = 24.
  int32_t baseline = int32_t(rect->top) + (lineHeight > 0 ? lineHeight : ascent) + leading;
  if (lineStep) *lineStep = step;
  if (lastBaseline) *lastBaseline = ClampToShort(baseline);
  const auto* bytes = static_cast<const unsigned char*>(text);
  // A rectangle with right left of left gives width 0, not a negative one.
  Fixed width = Fixed(std::max<int32_t>(0, int32_t(rect->right) - rect->left)) << 16;
  ClipToRect clip(rect);
  int16_t lines = 0;
  for (int32_t lineStart = 0; lineStart < length && lines < 32767; ++lines) {
    Fixed room = width;
    SInt32 lineEnd = 1;  // first run of the line
    StyledLineBreakCode code =
        StyledLineBreak(text, length, lineStart, length, 0, &room, &lineEnd);
    if (lineEnd <= lineStart) lineEnd = lineStart + 1;  // always move on
    // smBreakOverflow (the text ran out within the width) and a line ending in CR or LF both end a
    // paragraph, so full justification leaves such lines unstretched.
    bool endsParagraph = code == smBreakOverflow || EndsWithLineEnd(bytes, lineEnd);
    // Lines whose top reaches the bottom are not drawn but are still counted. They also advance
    // the baseline and lastBaseline, so the results describe the whole text.
    if (baseline - ascent < rect->bottom)
      DrawTextLine(text, lineStart, lineEnd - lineStart, rect->left, rect->right,
                   ClampToShort(baseline), justification, endsParagraph);
    if (lastBaseline) *lastBaseline = ClampToShort(baseline);
    baseline += step;
    lineStart = lineEnd;
  }
  return lines;
}

int16_t DrawWrappedPString(ConstStr255Param text, const Rect* rect, int16_t justification,
                           int16_t lineHeight, int16_t* lastBaseline, int16_t* lineStep) {
  if (!text) return 0;
  // The length byte is the count, and the characters follow it.
  return DrawWrappedText(text + 1, text[0], rect, justification, lineHeight, lastBaseline,
                         lineStep);
}

int16_t DrawWrappedTextChars(const char* text, int32_t length, const Rect* rect,
                             int16_t justification, int16_t lineHeight, int16_t* lastBaseline,
                             int16_t* lineStep) {
  return DrawWrappedText(text, length, rect, justification, lineHeight, lastBaseline, lineStep);
}
