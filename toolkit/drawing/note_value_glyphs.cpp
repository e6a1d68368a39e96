#include "toolkit/drawing/note_value_glyphs.h"

#include <algorithm>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"

namespace {

// Per index: the plain note (0 whole .. 6 sixty-fourth) and what is added to it.
enum : uint8_t { kPlain, kDotted, kTriplet };
struct GlyphEntry {
  uint8_t level;
  uint8_t kind;
};
constexpr GlyphEntry kGlyphs[kNoteGlyphCount] = {
    {0, kPlain}, {1, kDotted}, {0, kTriplet}, {1, kPlain}, {2, kDotted}, {1, kTriplet},
    {2, kPlain}, {3, kDotted}, {2, kTriplet}, {3, kPlain}, {4, kDotted}, {3, kTriplet},
    {4, kPlain}, {5, kDotted}, {4, kTriplet}, {5, kPlain}, {5, kTriplet}, {6, kPlain},
};

constexpr int16_t kHeadWidth = 7, kHeadHeight = 5;

void Line(int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

// A 3 of three bars and a right edge, 3 x 5 pixels from (h, v).
void DrawSmallThree(int16_t h, int16_t v) {
  for (int16_t k = 0; k < 3; ++k) Line(h, int16_t(v + 2 * k), int16_t(h + 2), int16_t(v + 2 * k));
  Line(int16_t(h + 2), v, int16_t(h + 2), int16_t(v + 4));
}

// The rest of level 0 (whole) .. 5 (32nd) in the box from (left, top): the whole rest hangs
// under a line, the half rest sits on it, the quarter rest is a zigzag and the shorter ones a
// slanted stem with one blob a flag.
void DrawRest(int16_t level, int16_t left, int16_t top) {
  if (level < 2) {
    const int16_t line = int16_t(top + (level == 0 ? 8 : 12));
    Line(int16_t(left + 1), line, int16_t(left + 11), line);
    Rect block{int16_t(level == 0 ? line : line - 3), int16_t(left + 3), int16_t(level == 0 ? line + 3 : line),
               int16_t(left + 9)};
    PaintRect(&block);
    return;
  }
  if (level == 2) {
    MoveTo(int16_t(left + 4), int16_t(top + 3));
    LineTo(int16_t(left + 8), int16_t(top + 7));
    LineTo(int16_t(left + 4), int16_t(top + 11));
    LineTo(int16_t(left + 8), int16_t(top + 15));
    LineTo(int16_t(left + 5), int16_t(top + 18));
    return;
  }
  Line(int16_t(left + 10), int16_t(top + 3), int16_t(left + 6), int16_t(top + 18));
  for (int16_t k = 0; k < level - 2; ++k) {
    Rect blob{int16_t(top + 3 + 4 * k), int16_t(left + 3 - k), int16_t(top + 6 + 4 * k), int16_t(left + 6 - k)};
    PaintOval(&blob);
    Line(int16_t(blob.right - 1), int16_t(blob.bottom - 1), int16_t(left + 10 - k), int16_t(top + 3 + 4 * k));
  }
}

}  // namespace

NoteGlyphShape GetNoteGlyphShape(int16_t index) {
  const GlyphEntry e = kGlyphs[std::clamp<int16_t>(index, 0, kNoteGlyphCount - 1)];
  return NoteGlyphShape{uint8_t(e.level > 2 ? e.level - 2 : 0), e.level < 2, e.level > 0, e.kind == kDotted,
                        e.kind == kTriplet};
}

void DrawNoteValueGlyph(int16_t index, Point bottomLeft) {
  const int16_t left = bottomLeft.h, bottom = bottomLeft.v, top = int16_t(bottom - kNoteGlyphHeight);
  Rect box{top, left, bottom, int16_t(left + kNoteGlyphWidth)};
  EraseRect(&box);
  PenNormal();
  if (index >= kNoteGlyphCount + kRestGlyphCount) {
    MoveTo(int16_t(left + 3), int16_t(bottom - 4));
    DrawChar('?');
    return;
  }
  if (index >= kNoteGlyphCount) {
    DrawRest(int16_t(index - kNoteGlyphCount), left, top);
    return;
  }
  const NoteGlyphShape shape = GetNoteGlyphShape(index);
  Rect head{int16_t(bottom - kHeadHeight - 1), left, int16_t(bottom - 1), int16_t(left + kHeadWidth)};
  if (shape.hollow) FrameOval(&head);
  else PaintOval(&head);
  const int16_t stemH = int16_t(head.right - 1), stemTop = int16_t(top + 1);
  if (shape.stem) Line(stemH, int16_t(head.top + 2), stemH, stemTop);
  for (int16_t k = 0; k < shape.flags; ++k) {
    const int16_t v = int16_t(stemTop + 3 * k);
    Line(stemH, v, int16_t(stemH + 3), int16_t(v + 2));
  }
  if (shape.dotted) {
    Rect dot{int16_t(head.bottom - 3), int16_t(head.right + 2), int16_t(head.bottom - 1), int16_t(head.right + 4)};
    PaintRect(&dot);
  }
  if (shape.triplet) DrawSmallThree(left, stemTop);
}
