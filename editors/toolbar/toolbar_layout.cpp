/*
 * Maps tool bar positions to rectangles measured from one origin (x0, y0), which comes from the
 * editor layout, so drawing and hit-testing agree. Value fields come from a fixed table of offsets
 * and rows. Tool buttons come from a grid of 26-pixel columns and 13-pixel rows. The hit tests
 * walk these in order and return the first match.
 */
#include "editors/toolbar/toolbar_layout.h"

#include "editors/rulers/bar_ruler.h"
#include "platform/quickdraw/geometry.h"

namespace {

constexpr int16_t kLastCellRight = 104;  // a cell ending here ends at kLastCellRight - 2
constexpr int16_t kFirstColumnToolsBelow = 3;

// Half-open range: from is included, to is not.
bool Within(int16_t v, int32_t from, int32_t to) { return v >= from && v < to; }

// Column c's cell: x0 + 1 + 26c, 25 wide; rows from row to row + rows.
Rect Cell(int16_t column, int16_t columns, int16_t row, int16_t rows) {
  Point o = GetToolbarOrigin();
  int16_t left = int16_t(o.h + 1 + column * kToolButtonStep);
  int16_t right = int16_t(left + columns * kToolButtonStep - 1);
  // For example, column 3 alone gives left = x0 + 79 and right = x0 + 104, which is trimmed to x0
  // + 102.
  if (right == o.h + kLastCellRight) right = int16_t(right - 2);
  int16_t top = int16_t(o.v + row * kToolbarRowHeight);
  // The cell is rows * 13 - 1 tall, leaving a one-pixel gap before the next row.
  return Rect{top, left, int16_t(top + rows * kToolbarRowHeight - 1), right};
}

// Left, right (from x0) and the first and last row (0..2) of each field.
struct FieldPlace {
  int16_t left, right, firstRow, lastRow;
};
constexpr FieldPlace kFieldPlaces[kToolbarFieldCount] = {
    {105, 130, 0, 0},  // zoom out
    {131, 156, 0, 0},  // zoom in
    {105, 156, 1, 1},  // bend
    {105, 156, 2, 2},  // 'R'
    {157, 183, 0, 0},  // swing
    {157, 183, 1, 2},  // note value pop-up (the mode setting field)
    {183, 209, 0, 0},  // channel
    {209, 262, 0, 0},  // note value in ticks
    {209, 262, 1, 1},  // note length percentage
    {209, 262, 2, 2},  // velocity
    {327, 403, 1, 1},  // program
    {487, 515, 0, 0},  // instrument
    {487, 515, 1, 1},  // volume
    {487, 515, 2, 2},  // pan
    {327, 403, 0, 0},  // patch name
};

}  // namespace

Rect GetReadoutBoxRect() {
  Point o = GetToolbarOrigin();
  return Rect{o.v, int16_t(o.h + kReadoutBoxLeft), int16_t(o.v + kToolbarHeight), int16_t(o.h + kReadoutBoxRight)};
}

Rect GetToolbarFieldRect(ToolbarField field) {
  Point o = GetToolbarOrigin();
  // An out-of-range field falls back to the zoom-out button's place. The bottom is the row after
  // lastRow, so the note-value pop-up (rows 1 to 2) spans y0 + 13 to y0 + 39.
  const FieldPlace& f = kFieldPlaces[field < kToolbarFieldCount ? field : 0];
  return Rect{int16_t(o.v + f.firstRow * kToolbarRowHeight), int16_t(o.h + f.left),
              int16_t(o.v + (f.lastRow + 1) * kToolbarRowHeight), int16_t(o.h + f.right)};
}

ToolbarField HitTestToolbarFields(Point mouse) {
  for (int16_t k = 0; k < kToolbarFieldCount; ++k) {
    Rect r = GetToolbarFieldRect(ToolbarField(k));
    // PtInRect excludes the right and bottom edges, so x = x0 + 183 in row 0 hits the channel
    // field, not swing.
    if (PtInRect(mouse, &r)) return ToolbarField(k);
  }
  return kToolbarFieldCount;
}

Point GetToolbarOrigin() {
  return Point{gEditorLayout.originY, int16_t(gEditorLayout.toolbar.left + gEditorLayout.originX)};
}

ToolbarArea HitTestToolbar(Point mouse) {
  Point o = GetToolbarOrigin();
  int16_t width = int16_t(gEditorLayout.toolbar.right - gEditorLayout.toolbar.left);
  // The horizontal span runs from x0 + 1 up to x0 + width - 3. Below, the tool block is tested
  // first; the mode and state icon areas count only in rows 1 and 2, and everything else is
  // background.
  if (!Within(mouse.v, o.v, o.v + kToolbarHeight) || !Within(mouse.h, o.h + 1, o.h + 1 + width - 4)) return kOutsideToolbar;
  if (Within(mouse.h, o.h + 1, o.h + kToolBlockRight)) return kToolBlockArea;
  bool lowerRows = mouse.v >= o.v + kToolbarRowHeight;
  if (lowerRows && Within(mouse.h, o.h + kModeFieldLeft, o.h + kStateIconsLeft)) return kModeSettingArea;
  if (lowerRows && Within(mouse.h, o.h + kStateIconsLeft, o.h + kStateIconsRight)) return kStateIconArea;
  return kToolbarBackground;
}

Rect GetToolButtonRect(int16_t index) {
  // Buttons 0 and 1 sit in columns 0 and 1 over rows 1 to 2. Button 2 spans columns 0 to 1 in row
  // 0. Buttons 3 and 4 sit in columns 2 and 3 over rows 1 to 2. Buttons 5 and up run along row 0
  // from column 2, so button 6 is column 3, trimmed at x0 + 102.
  switch (index) {
    case 0:
    case 1: return Cell(index, 1, 1, 2);
    case 2: return Cell(0, 2, 0, 1);
    case 3:
    case 4: return Cell(int16_t(index - 1), 1, 1, 2);
    default: return Cell(int16_t(index - kFirstColumnToolsBelow), 1, 0, 1);
  }
}

int16_t HitTestToolButtons(Point mouse, int16_t buttonCount) {
  // Returns the lowest index whose cell holds the mouse.
  for (int16_t k = 0; k < buttonCount; ++k) {
    Rect r = GetToolButtonRect(k);
    if (PtInRect(mouse, &r)) return k;
  }
  return -1;
}
