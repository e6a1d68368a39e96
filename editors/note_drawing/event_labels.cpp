/*
 * Draws the two non-note kinds a note pane shows on its timeline. Labelled events get a small foot
 * at the pane's bottom and a tall label holding their name upright, one character per step.
 * Sequence references get a block on a row taken from the reference, with start and end marks, the
 * child song's name once or twice, and a bar in the child's colour. Each rectangle comes from a
 * tick through the timeline axis and the current pane's content rect. Drawing is clipped inside
 * the pane and right of the origin x, and the pane clip is set again at the end.
 * HitTestSequenceBlock sorts the last mouse point against a block's bounds.
 */
#include "editors/note_drawing/event_labels.h"

#include <algorithm>
#include <cstring>

#include "editors/note_drawing/note_boxes.h"
#include "editors/timeline/timeline_axis.h"
#include "performance/child_songs.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "base/event_records.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

constexpr int16_t kLabelFont = 4;
constexpr int16_t kLabelSize = 9;
constexpr int16_t kLabelStep = 9;
// The name lives in the event's data: a count byte at offset 14, then up to 15 characters from
// offset 15.
constexpr int32_t kDataEventName = 14;
constexpr int32_t kDataEventNameMax = 15;
// The first name starts 13 pixels right of the block's left; the end mark sits 10 pixels in from
// its right.
constexpr int16_t kBlockNameInset = 13;
constexpr int16_t kEndGlyphInset = 10;
constexpr int16_t kGlyphSize = 11;

// The block's start and end marks, 11 by 11 one-bit images, two bytes a row.
const uint8_t kStartGlyphBits[kGlyphSize * 2] = {
    0xC0, 0x00, 0xF0, 0x00, 0xFC, 0x00, 0xFF, 0x00, 0xFF, 0xC0, 0xFF, 0xE0,
    0xFF, 0xC0, 0xFF, 0x00, 0xFC, 0x00, 0xF0, 0x00, 0xC0, 0x00};
const uint8_t kEndGlyphBits[kGlyphSize * 2] = {
    0x00, 0x60, 0x01, 0xE0, 0x07, 0xE0, 0x1F, 0xE0, 0x7F, 0xE0, 0xFF, 0xE0,
    0x7F, 0xE0, 0x1F, 0xE0, 0x07, 0xE0, 0x01, 0xE0, 0x00, 0x60};

// The static bits are wrapped in a BitMap; two row bytes hold the 11 pixels of a row. srcOr marks
// only the set bits, so the erased block shows through around the mark.
void CopyGlyph(const uint8_t* bits, int16_t left, int16_t top) {
  BitMap glyph;
  glyph.baseAddr = Ptr(bits);
  glyph.rowBytes = 2;
  glyph.bounds = Rect{0, 0, kGlyphSize, kGlyphSize};
  Rect to{top, left, int16_t(top + kGlyphSize), int16_t(left + kGlyphSize)};
  GrafPtr port = nullptr;
  GetPort(&port);
  CopyBits(&glyph, GetPortBitMapForCopyBits(port), &glyph.bounds, &to, srcOr, nullptr);
}

Rect CurrentPaneRect() {
  Rect pane;
  GetPaneContentRect(gCurrentPaneIndex, &pane);
  return pane;
}

// r is clamped to the pane and kept right of the origin x. An inverted result is collapsed to an
// empty rect, so ClipRect always gets a well-formed one.
void ClipInside(Rect r, const Rect& pane) {
  r.left = std::max(r.left, std::max(pane.left, gTimelineFrame.originX));
  r.top = std::max(r.top, pane.top);
  r.right = std::min(r.right, pane.right);
  r.bottom = std::min(r.bottom, pane.bottom);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  ClipRect(&r);
}

void DrawUprightName(const uint8_t* event, const Rect& label) {
  // The length check covers all 15 name bytes before the count byte is trusted. The count is
  // further capped by 15 and by kSysExLabelChars.
  if (GetSeqEventLength(event) < uint32_t(kDataEventName + kDataEventNameMax + 1)) return;
  int32_t count = std::min<int32_t>({event[kDataEventName], kDataEventNameMax, kSysExLabelChars});
  TextFont(kLabelFont);
  TextSize(kLabelSize);
  for (int32_t i = 0; i < count; ++i) {
    MoveTo(int16_t(label.left + 3), int16_t(label.top + kLabelStep + i * kLabelStep));
    DrawChar(event[kDataEventName + 1 + i]);
  }
  RestoreDefaultTextFont();
}

// The child's own colour is three big-endian 16-bit components at kSongColour. An all-black value,
// or no child, means the given colour is used. When the given colour is the ghost colour (a repeat
// or section pass), the child's colour is blended with it at 95; otherwise the child's colour is
// used as is.
void BlockColour(const uint8_t* child, const RGBColor& given, RGBColor* out) {
  RGBColor own{};
  if (child) own = RGBColor{ReadU16BE(child + kSongColour), ReadU16BE(child + kSongColour + 2),
                            ReadU16BE(child + kSongColour + 4)};
  bool black = own.red == 0 && own.green == 0 && own.blue == 0;
  if (black) *out = given;
  else if (std::memcmp(&given, &gGhostColor, sizeof given) == 0) BlendRGB(out, &own, &given, 95);
  else *out = own;
}

}  // namespace

// Example with tick x 100 and pane bottom 300: the foot is {288, 102, 293, 109}. The label runs
// from pane top - 2 down to 289, and from 100 to 112, overlapping the foot's top row.
void GetSysExLabelRects(int32_t tick, Rect* foot, Rect* label) {
  Rect pane = CurrentPaneRect();
  int16_t x = TickToClampedPixel(tick);
  *foot = Rect{int16_t(pane.bottom - 12), ClampToQDRange(x + 2), int16_t(pane.bottom - 7), ClampToQDRange(x + 9)};
  *label = Rect{int16_t(pane.top - 2), int16_t(foot->left - 2), int16_t(pane.bottom - 11), int16_t(foot->right + 3)};
}

Rect SequenceBlockRect(int32_t tick, const uint8_t* event) {
  Rect pane = CurrentPaneRect();
  // The reference word divided by 4 picks the row; reference 9 lands on row 2, at frame top + 2 ×
  // kSequenceRowHeight.
  int32_t row = ReadU16BE(event + kEventChildIndex) / 4;
  Rect block;
  block.left = std::max(TickToClampedPixel(tick), gTimelineFrame.originX);
  // tick + duration is capped at INT32_MAX in 64 bits before conversion, so a long block cannot
  // wrap to a negative tick.
  block.right = std::min(TickToClampedPixel(int32_t(std::min<int64_t>(int64_t(tick) + GetEventLongDuration(event), INT32_MAX))),
                         pane.right);
  block.top = ClampToQDRange(int32_t(gTimelineFrame.top) + row * kSequenceRowHeight);
  block.bottom = ClampToQDRange(int32_t(block.top) + gStandardLineHeight + 2);
  return block;
}

void DrawSysExLabel(int32_t tick, const uint8_t* event) {
  if (!gShowSysExLabels) return;
  Rect pane = CurrentPaneRect();
  // The pen is set only in one-colour mode on a colour screen for the selected track; otherwise
  // the caller's pen draws the label.
  if (IsColourScreen() && IsCurrentTrackSelected() && AreNotesInOneColour())
    SetOneColourFore(event[kEventFlags] & kEventSelected);
  Rect foot, label;
  GetSysExLabelRects(tick, &foot, &label);
  for (const Rect* r : {&foot, &label}) {
    // Each rect is erased before it is framed, so notes beneath do not show through.
    EraseRect(r);
    FrameRect(r);
  }
  ClipInside(label, pane);
  DrawUprightName(event, label);
  ClipInside(pane, pane);
}

void DrawSequenceBlock(int32_t tick, const uint8_t* event, BlockPattern pattern, const RGBColor& colour) {
  Rect pane = CurrentPaneRect();
  uint16_t reference = ReadU16BE(event + kEventChildIndex);
  const uint8_t* child = GetChildSongByRef(reference);
  Rect block = SequenceBlockRect(tick, event);
  if (block.right <= block.left) return;
  // The clip leaves out the pane's top row.
  ClipInside(block, Rect{int16_t(pane.top + 1), pane.left, pane.bottom, pane.right});
  EraseRect(&block);
  Str255 name;
  GetChildDisplayName(reference, name);
  int16_t width = MeasurePString(name);
  int16_t glyphTop = int16_t(block.top + (gStandardLineHeight - 9) / 2);
  int16_t endGlyph = int16_t(block.right - kEndGlyphInset);
  CopyGlyph(kStartGlyphBits, block.left, glyphTop);
  CopyGlyph(kEndGlyphBits, endGlyph, glyphTop);
  // Example with block 100..400 and a name 50 wide: firstEnd is 163 and the end mark is at 390, so
  // secondLeft is 338. Since 338 > 167, the name is drawn again and the bar runs 165..336. With a
  // right edge of 220, secondLeft is 158, the name is drawn once, and the bar ends at 208.
  int16_t firstEnd = int16_t(block.left + kBlockNameInset + width);
  MoveTo(int16_t(block.left + kBlockNameInset), int16_t(block.bottom - 3));
  DrawPString(name);
  int16_t secondLeft = int16_t(endGlyph - 2 - width);
  int16_t barRight = int16_t(endGlyph - 2);
  if (secondLeft > firstEnd + 4) {  // room for the name a second time, ending at the end mark
    MoveTo(secondLeft, int16_t(block.bottom - 3));
    DrawPString(name);
    barRight = int16_t(secondLeft - 2);
  }
  Rect bar{int16_t(block.top + 2), int16_t(firstEnd + 2), int16_t(block.bottom - 2), barRight};
  RGBColor fill;
  BlockColour(child, colour, &fill);
  if (bar.right > bar.left) {
    RGBForeColor(&fill);
    Pattern gray;
    // The gray pattern is used only for kGrayBlockPattern on a monochrome screen; otherwise the
    // bar is painted solid in the fill colour.
    if (pattern == kGrayBlockPattern && !IsColourScreen()) FillRect(&bar, GetQDGlobalsGray(&gray));
    else PaintRect(&bar);
    // Black is restored so the frame below is drawn in black.
    ForeColor(blackColor);
  }
  FrameRect(&block);
  ClipInside(pane, pane);
}

int16_t HitTestSequenceBlock(bool act, const Rect& bounds) {
  (void)act;
  // Example with bounds 100..400: h 105 is the start mark (first 11 pixels), h 395 is the end mark
  // (last 10), and h 200 is the body.
  Point p = gLastMousePoint;
  if (!PtInRect(p, &bounds)) return kOutsideBlock;
  if (p.h < bounds.left + kGlyphSize) return kBlockStartMark;
  if (p.h >= bounds.right - kEndGlyphInset) return kBlockEndMark;
  return kBlockBody;
}
