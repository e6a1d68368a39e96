/*
 * Computes every rectangle of the mixer window from the expanded flag and each row's shape. Three
 * fader columns sit at the left from x 12, the rows start after them, and the knob grid starts 20
 * pixels further right. Vertically, the header comes first, then rows stacked by their heights.
 * Inside a row, knob lines come below the optional program and sound-bank lines. Drawing and
 * help-tag code both call these functions, so hits line up with what is drawn.
 */
#include "mixer/window/mixer_layout.h"

#include <algorithm>

// Nonzero selects the expanded layout; the help-tag code reads it as a bool.
uint8_t gMixerExpanded = 0;

namespace {

constexpr int16_t kCollapsedHeader = 33;
constexpr int16_t kCollapsedRow = 64;
constexpr int16_t kExpandedRow = 82;
constexpr int16_t kLineExtra = 12;        // a program or sound-bank line
constexpr int16_t kParameterRowBase = 86;
constexpr int16_t kGridOffset = 20;
constexpr int16_t kExpandedGridWidth = 492;
constexpr int16_t kFaderGap = 33;         // from the fader area's top to the top of the travel
constexpr int16_t kFaderLeft = 12;

// Takes left, top, width and height and fills QuickDraw's top, left, bottom, right order, cutting
// each to int16_t.
Rect MakeRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

// For example, an expanded row with both extra lines starts its knobs 27 + 12 + 12 = 51 below its
// top.
int16_t FirstLineOffset(const MixerRowShape& row, bool expanded) {
  int16_t v = expanded ? 27 : 23;
  if (RowHasProgramLine(row)) v += kLineExtra;
  if (RowHasSoundBankLine(row)) v += kLineExtra;
  return v;
}

// The distance between knob lines. For example, an expanded row with a program line gives 82 + 12
// = 94.
int16_t LineSpacing(const MixerRowShape& row, bool expanded) {
  return int16_t(MixerBaseRowHeight(expanded) + (RowHasProgramLine(row) ? kLineExtra : 0));
}

int16_t FaderBottom(bool expanded) {
  return int16_t(MixerHeaderHeight(expanded) + kFaderGap + kRackFaderTravel + kRackFaderThumbHeight);
}

}  // namespace

// The expanded header adds kMixerBandHeight below the 33-pixel collapsed header.
int16_t MixerHeaderHeight(bool expanded) { return expanded ? kCollapsedHeader + kMixerBandHeight : kCollapsedHeader; }
// Three fader widths plus a 39-pixel (expanded) or 15-pixel (collapsed) gap.
int16_t MixerRowsLeft(bool expanded) { return int16_t(3 * kRackFaderWidth + (expanded ? 39 : 15)); }
int16_t MixerGridLeft(bool expanded) { return int16_t(MixerRowsLeft(expanded) + kGridOffset); }
int16_t MixerBaseRowHeight(bool expanded) { return expanded ? kExpandedRow : kCollapsedRow; }
int16_t MixerSecondColumnLeft(bool expanded) { return int16_t(MixerRowsLeft(expanded) + kSecondColumnOffset); }

// The expanded grid has a fixed 492-pixel width, while the collapsed grid runs to the window's
// right edge. The result is clamped to 1..kMaxKnobsPerLine.
int32_t MixerKnobsPerLine(bool expanded) {
  int32_t n = expanded ? kExpandedGridWidth / kKnobCellWidth : (kMixerWidth - MixerGridLeft(false)) / kKnobCellWidth;
  return std::clamp(n, 1, kMaxKnobsPerLine);
}

// Any state flag brings a program line, so a row with a sound-bank line always has a program line
// too.
bool RowHasProgramLine(const MixerRowShape& row) { return row.stateFlags != 0 || row.hasPresets; }
bool RowHasSoundBankLine(const MixerRowShape& row) { return (row.stateFlags & kRowStateSoundBank) != 0; }

int16_t MixerRowHeight(const MixerRowShape& row, bool expanded) {
  int16_t r = MixerBaseRowHeight(expanded);
  // Rows without a knob grid keep the base height.
  if (row.parameters <= 0 || row.withoutParameters) return r;
  // The sound-bank case counts two lines, because it implies the program line as well.
  int32_t extra = RowHasSoundBankLine(row) ? 2 * kLineExtra : RowHasProgramLine(row) ? kLineExtra : 0;
  int32_t perLine = MixerKnobsPerLine(expanded);
  // A single line of knobs gives 86 plus the extra lines, whatever the mode.
  if (row.parameters <= perLine) return int16_t(kParameterRowBase + extra);
  // Each added line costs the base height plus the extras. For example, expanded with no extras
  // and 3 lines gives 82 * 3 - 82 + 86 = 250.
  int32_t lines = (row.parameters + perLine - 1) / perLine;
  return int16_t(std::min<int32_t>((r + extra) * lines - r + kParameterRowBase, 32000));
}

int32_t MixerVisibleKnobs(const MixerRowShape& row, bool expanded) {
  if (row.parameters <= 0 || row.withoutParameters) return 0;
  int32_t perLine = MixerKnobsPerLine(expanded);
  int16_t height = MixerRowHeight(row, expanded);
  int32_t shown = perLine;
  // For rows taller than one line, height / spacing gives the number of lines. For example, 250 /
  // 82 gives 3 lines.
  if (height > kParameterRowBase) shown = perLine * (height / LineSpacing(row, expanded));
  // A negative firstVisible counts as 0. The answer is what remains from firstVisible, capped to
  // the knobs that fit.
  int32_t left = row.parameters - std::max(row.firstVisible, 0);
  return std::clamp(left, 0, shown);
}

Rect MixerKnobCell(const MixerRowShape& row, bool expanded, int16_t rowTop, int32_t k) {
  int32_t perLine = MixerKnobsPerLine(expanded);
  int32_t left = MixerGridLeft(expanded) + kKnobCellWidth * (k % perLine);
  int32_t top = rowTop + FirstLineOffset(row, expanded) + (k / perLine) * LineSpacing(row, expanded);
  // The cell height is a 12-pixel label above the knob plus 20 pixels below it.
  return MakeRect(left, top, kKnobCellWidth, 12 + kKnobSize + 20);
}

// The knob is centred horizontally in its cell, 12 pixels down.
Rect MixerKnobRect(const MixerRowShape& row, bool expanded, int16_t rowTop, int32_t k) {
  Rect cell = MixerKnobCell(row, expanded, rowTop, k);
  return MakeRect(cell.left + (kKnobCellWidth - kKnobSize) / 2, cell.top + 12, kKnobSize, kKnobSize);
}

// One cell wide and centred on the knob, 10 pixels tall, directly below it.
Rect MixerValueTextRect(const Rect& knob) {
  int16_t centre = int16_t((knob.left + knob.right) / 2);
  return MakeRect(centre - kKnobCellWidth / 2, knob.bottom, kKnobCellWidth, 10);
}

// Uses a default-constructed shape instead of the row's own. The left arrow is 14 pixels and the
// right arrow 28 pixels below that first-line offset.
Rect MixerPageArrowRect(bool expanded, int16_t rowTop, bool right) {
  MixerRowShape plain;
  return MakeRect(MixerRowsLeft(expanded) + 4, rowTop + FirstLineOffset(plain, expanded) + (right ? 28 : 14), 12, 10);
}

Rect MixerBypassRect(bool expanded, int16_t rowTop) {
  int16_t size = expanded ? 16 : 10;
  return MakeRect(MixerRowsLeft(expanded) + 4, rowTop + 4, size, size);
}

// The expanded right edge is fixed from the fader columns; the collapsed one is 8 pixels from the
// window's edge.
Rect MixerEditorButtonRect(bool expanded, int16_t rowTop) {
  int32_t right = expanded ? 3 * kRackFaderWidth + 531 : kMixerWidth - 8;
  return MakeRect(right - 48, rowTop + 3, 48, 14);
}

// Collapsed rows have an empty rect, so no point hits it.
Rect MixerRemoveButtonRect(bool expanded, int16_t rowTop) {
  if (!expanded) return Rect{0, 0, 0, 0};
  Rect editor = MixerEditorButtonRect(true, rowTop);
  return MakeRect(editor.left - 22, rowTop + 2, 16, 16);
}

// Sits 18 pixels left of the remove button when expanded, or of the editor button when collapsed.
Rect MixerOptionsButtonRect(bool expanded, int16_t rowTop) {
  int16_t right = expanded ? MixerRemoveButtonRect(true, rowTop).left : MixerEditorButtonRect(false, rowTop).left;
  return MakeRect(right - 18, rowTop + 3, 14, 14);
}

// Runs from past the bypass box to 4 pixels before the options button.
Rect MixerNameRect(bool expanded, int16_t rowTop) {
  int16_t right = MixerOptionsButtonRect(expanded, rowTop).left;
  Rect r = MakeRect(MixerRowsLeft(expanded) + 24, rowTop + 3, 0, 13);
  r.right = int16_t(right - 4);
  return r;
}

Rect MixerProgramRect(bool expanded, int16_t rowTop) {
  return MakeRect(MixerGridLeft(expanded), rowTop + 18, 200, 11);
}

// Moves down one line when a program line is above it.
Rect MixerSoundBankRect(const MixerRowShape& row, bool expanded, int16_t rowTop) {
  int32_t top = rowTop + 18 + (RowHasProgramLine(row) ? kLineExtra : 0);
  return MakeRect(MixerGridLeft(expanded), top, 300, 11);
}

// The sum of the heights before row, clamped to 32767.
int16_t MixerRowTop(const int16_t* heights, int32_t row, bool expanded) {
  int32_t v = MixerHeaderHeight(expanded);
  for (int32_t i = 0; i < row; ++i) v += heights[i];
  return int16_t(std::min(v, 32767));
}

// For example, collapsed, heights {64, 64}, v = 33 + 70: 70 - 64 = 6 stays in range, and 6 - 64 <
// 0, so row 1.
int32_t FindMixerRowAt(int16_t v, const int16_t* heights, int32_t count, bool expanded, bool toLast) {
  int32_t rest = v - MixerHeaderHeight(expanded);
  if (rest < 0 || count <= 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    rest -= heights[i];
    if (rest < 0) return i;
  }
  // Below the last row, toLast answers the last row instead of -1.
  return toLast ? count - 1 : -1;
}

// Runs from the header's bottom to below the fader's full travel.
Rect RackFaderColumn(bool expanded, int32_t fader) {
  int16_t top = MixerHeaderHeight(expanded);
  return MakeRect(kFaderLeft + kRackFaderWidth * fader, top, kRackFaderWidth, FaderBottom(expanded) - top);
}

Rect RackFaderThumb(bool expanded, int32_t fader, double value, double maximum) {
  Rect column = RackFaderColumn(expanded, fader);
  // A non-positive maximum puts the thumb at the bottom.
  double fraction = maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0.0;
  // Fraction 0 puts the thumb at the travel's bottom, and 1 moves it up the full kRackFaderTravel.
  int32_t top = column.top + kFaderGap + kRackFaderTravel - int32_t(kRackFaderTravel * fraction);
  int32_t left = column.left + (kRackFaderWidth - kRackFaderThumbWidth) / 2;
  return MakeRect(left, top, kRackFaderThumbWidth, kRackFaderThumbHeight);
}

// Seven pixels wide, centred on the boundary between the second and third columns, 10 pixels under
// the faders.
Rect RackLinkSwitchRect(bool expanded) {
  return MakeRect(kFaderLeft + 2 * kRackFaderWidth - 3, FaderBottom(expanded) + 10, 7, 10);
}

// In the header's top-right corner, 20 pixels from the window's edge.
Rect RackPowerSwitchRect() { return MakeRect(kMixerWidth - 20, 3, 12, 12); }

Rect MixerHeaderNameRect(bool expanded) {
  return MakeRect(5, 0, MixerSecondColumnLeft(expanded) - 9, 12);
}

// Output labels in a row at v 12; the channel labels of MixerChannelLabelRect sit below them at v
// 22 in the same columns.
Rect MixerOutputLabelRect(bool expanded, int32_t i) {
  return MakeRect(MixerSecondColumnLeft(expanded) + kSendLabelWidth * i, 12, kSendLabelWidth, 10);
}

Rect MixerChannelLabelRect(bool expanded, int32_t i) {
  return MakeRect(MixerSecondColumnLeft(expanded) + kSendLabelWidth * i, 22, kSendLabelWidth, 10);
}

// Just left of the expanded rows, 2 pixels under their bottom.
Rect MixerAddButtonRect(int16_t rowsBottom) {
  return MakeRect(MixerRowsLeft(true) - 10, rowsBottom + 2, 10, 10);
}

// The rows' bottom plus one more base row, the bottom bar when expanded, and the margin. It is at
// least tall enough for the faders and link switch, and at most 32000.
int16_t MixerWindowHeight(const int16_t* heights, int32_t count, bool expanded) {
  int32_t h = MixerRowTop(heights, count, expanded) + MixerBaseRowHeight(expanded) +
              (expanded ? kMixerBottomBar : 0) + kMixerBottomMargin;
  int32_t faders = RackLinkSwitchRect(expanded).bottom + 6;
  return int16_t(std::min(std::max(h, faders), 32000));
}

// Colour index 2 gets a shorter limit than the others. The result never passes the name rect's
// right edge.
int16_t MixerLargeNameRight(uint8_t colourIndex, const Rect& nameRect) {
  int16_t end = int16_t(MixerRowsLeft(true) + (colourIndex == 2 ? 369 : 445) - 90);
  return std::min(end, nameRect.right);
}

// The input box is 44 pixels wide from the name's end; the output box starts 46 pixels after that
// end. Both take the name line's height.
Rect MixerChannelCountRect(uint8_t colourIndex, const Rect& nameRect, bool outputs) {
  int16_t left = MixerLargeNameRight(colourIndex, nameRect);
  return outputs ? Rect{nameRect.top, int16_t(left + 46), nameRect.bottom, int16_t(left + 90)}
                 : Rect{nameRect.top, left, nameRect.bottom, int16_t(left + 44)};
}
