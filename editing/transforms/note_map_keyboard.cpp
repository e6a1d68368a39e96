/*
 * Draws a note map as two rows of fixed-width keys, the upper row for each note as it is and the
 * lower for what it becomes, with black keys filled and white keys framed. CountVisibleMapKeys
 * fixes how many keys fit, and DrawNoteMapKeyboard clamps the first key so the shown keys stay
 * within 0..127. It then erases the view, draws both rows, and joins each moved note's upper
 * centre to its target's lower centre through KeyCentre.
 */
#include "editing/transforms/note_map_keyboard.h"

#include <algorithm>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"

namespace {

constexpr int32_t kNoteCount = 128;

bool IsBlackKey(int32_t note) {
  const int32_t pc = note % 12;
  return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

void DrawKeyRow(const Rect& view, short top, short bottom, int32_t firstKey, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const short left = short(view.left + i * kMapKeyWidth);
    // One pixel wider than the step, so neighbouring keys share a border line.
    const Rect key = {top, left, bottom, short(left + kMapKeyWidth + 1)};
    if (IsBlackKey(firstKey + i)) PaintRect(&key);
    else FrameRect(&key);
  }
}

// The centre of key index; a key out of sight gives the view's edge on its side.
short KeyCentre(const Rect& view, int32_t index, int32_t count) {
  if (index < 0) return view.left;
  if (index >= count) return short(view.left + count * kMapKeyWidth);
  return short(view.left + index * kMapKeyWidth + kMapKeyWidth / 2);
}

}  // namespace

int32_t CountVisibleMapKeys(const Rect& view) {
  return std::clamp((view.right - view.left) / kMapKeyWidth, 1, kNoteCount);
}

void DrawNoteMapKeyboard(const Rect& view, const uint8_t* map, int32_t firstKey) {
  const int32_t count = CountVisibleMapKeys(view);
  // Keeps firstKey + count within 128; with 40 keys, a firstKey of 100 becomes 88.
  firstKey = std::clamp(firstKey, 0, kNoteCount - count);
  // The top third holds the upper row, the bottom third the lower row, and the middle third the
  // lines.
  const short rowHeight = short((view.bottom - view.top) / 3);
  const short upper = short(view.top + rowHeight);
  const short lower = short(view.bottom - rowHeight);
  EraseRect(&view);
  PenSize(1, 1);
  DrawKeyRow(view, view.top, upper, firstKey, count);
  DrawKeyRow(view, lower, view.bottom, firstKey, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t to = map[firstKey + i];
    if (to == firstKey + i) continue;
    MoveTo(KeyCentre(view, i, count), upper);
    // The target's index is relative to firstKey and may fall outside the view; with firstKey 60
    // and a target of 50 it is -10, so KeyCentre gives view.left.
    LineTo(KeyCentre(view, to - firstKey, count), lower);
  }
}
