// The note-value symbols, read back from the pixels: which head, stem, flags, dot and triplet
// mark each of the 18 values shows, in the order of the note-value table.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "song/conductor/timebase.h"
#include "toolkit/drawing/note_value_glyphs.h"
#include "tests/shell/drawing/drawing_test_support.h"

namespace {

using namespace drawing_test;

// The symbol drawn at (10, 40) read back: head centre, stem, flag strokes crossing the column
// right of the stem, the dot and the 3 at the top-left.
struct Seen {
  bool filledHead, stem;
  int flags;
  bool dot, three;
};

Seen ReadSymbol() {
  Seen s{};
  const short left = 10, bottom = 40;
  s.filledHead = IsInk(PixelAt(short(left + 3), short(bottom - 4)));
  s.stem = IsInk(PixelAt(short(left + 6), short(bottom - 12)));
  bool inFlag = false;
  for (short v = short(bottom - 20); v < bottom - 8; ++v) {
    bool ink = IsInk(PixelAt(short(left + 8), v));
    if (ink && !inFlag) ++s.flags;
    inFlag = ink;
  }
  s.dot = IsInk(PixelAt(short(left + 9), short(bottom - 3)));
  s.three = IsInk(PixelAt(short(left + 1), short(bottom - 19)));
  return s;
}

TEST(NoteValueGlyphs, EachValueShowsItsHeadStemFlagsAndMark) {
  struct Case {
    int16_t index;
    int ticksOfWhole960;  // the value, to tie the row to the note-value table
    Seen seen;
  };
  const Case kCases[] = {
      {0, 960, {false, false, 0, false, false}},  // whole
      {1, 720, {false, true, 0, true, false}},    // dotted half
      {2, 640, {false, false, 0, false, true}},   // whole triplet
      {3, 480, {false, true, 0, false, false}},   // half
      {4, 360, {true, true, 0, true, false}},     // dotted quarter
      {6, 240, {true, true, 0, false, false}},    // quarter
      {7, 180, {true, true, 1, true, false}},     // dotted eighth
      {11, 80, {true, true, 1, false, true}},     // eighth triplet
      {12, 60, {true, true, 2, false, false}},    // sixteenth
      {16, 20, {true, true, 3, false, true}},     // 32nd triplet
      {17, 15, {true, true, 4, false, false}},    // 64th
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(c.ticksOfWhole960, kNoteValueBase[c.index]);
    ScopedGWorld world(Rect{0, 0, 40, 50});
    DrawNoteValueGlyph(c.index, Point{40, 10});
    Seen s = ReadSymbol();
    EXPECT_EQ(c.seen.filledHead, s.filledHead);
    EXPECT_EQ(c.seen.stem, s.stem);
    EXPECT_EQ(c.seen.flags, s.flags);
    EXPECT_EQ(c.seen.dot, s.dot);
    EXPECT_EQ(c.seen.three, s.three);
  }
}

// The box is erased first (a symbol drawn over another leaves nothing of it), and nothing is
// drawn outside it.
TEST(NoteValueGlyphs, TheSymbolReplacesWhatTheBoxHeldAndStaysInIt) {
  ScopedGWorld world(Rect{0, 0, 40, 50});
  Rect all{0, 0, 40, 50};
  PaintRect(&all);
  DrawNoteValueGlyph(17, Point{40, 10});
  DrawNoteValueGlyph(0, Point{40, 10});
  Rect box{20, 10, 40, 23};
  EXPECT_FALSE(IsInk(PixelAt(16, 30))) << "the 64th's stem went with the erase";
  EXPECT_EQ(0, CountPixels(Rect{0, 0, 20, 50}, [](uint32_t p) { return p != kBlack; })) << "above the box";
  EXPECT_EQ(0, CountPixels(Rect{20, 0, 40, 10}, [](uint32_t p) { return p != kBlack; })) << "left of the box";
  EXPECT_EQ(0, CountPixels(Rect{20, 23, 40, 50}, [](uint32_t p) { return p != kBlack; })) << "right of the box";
  EXPECT_GT(CountPixels(box, IsInk), 0) << "the whole note's head";
}

}  // namespace

namespace {

using namespace drawing_test;

// The ink of the box drawn for index at (10, 40), pixel by pixel.
std::vector<bool> InkOf(int16_t index) {
  ScopedGWorld world(Rect{0, 0, 40, 50});
  DrawNoteValueGlyph(index, Point{40, 10});
  std::vector<bool> ink;
  for (short v = 20; v < 40; ++v)
    for (short h = 10; h < 23; ++h) ink.push_back(IsInk(PixelAt(h, v)));
  return ink;
}

// Past the note values come the six rests and then one symbol for anything else (a value read
// from a file that no table knows): each draws something inside its box, no two of them alike,
// none like a note value's.
TEST(NoteValueGlyphs, RestsAndUnknownValuesHaveSymbolsOfTheirOwn) {
  std::vector<std::vector<bool>> seen;
  for (int16_t index = 0; index <= kNoteGlyphCount + kRestGlyphCount; ++index) {
    SCOPED_TRACE(index);
    std::vector<bool> ink = InkOf(index);
    EXPECT_NE(std::count(ink.begin(), ink.end(), true), 0);
    for (const auto& before : seen) EXPECT_NE(before, ink);
    seen.push_back(ink);
  }
  EXPECT_EQ(seen.back(), InkOf(30)) << "every value past the rests shows the same symbol";
}

}  // namespace
