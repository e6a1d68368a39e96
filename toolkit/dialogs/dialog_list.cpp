/*
 * Keeps the scroll position of the dialog's one row list and the transpose dialog's note map.
 * Every scroll change ends in SetListScrollValue, which clamps the value and writes it both to
 * lastScrollValue and to the scroll bar, so the two stay equal. The part handlers only turn a part
 * code into a delta from lastScrollValue. The note map is a table of 128 target notes that
 * StoreNoteMapValue writes after a range check and ResetNoteMap refills.
 */
#include "toolkit/dialogs/dialog_list.h"

DialogListState gDialogList;
// Until a transpose builds it, every note maps to itself: "the map as it is" then changes nothing.
uint8_t gNoteMap[kNoteMapSize] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
};

namespace {

// Part codes outside the scroll bar's own parts, used for keyboard steps; HandleNoteMapScroll
// treats them like the arrow parts.
constexpr ControlPartCode kKeyStepDown = 600;
constexpr ControlPartCode kKeyStepUp = 601;

// Without a scroll bar the maximum is 0, so every later SetListScrollValue then stores 0.
int32_t ListMaximum() { return gDialogList.scrollBar ? GetControlMaximum(gDialogList.scrollBar) : 0; }

// Moves relative to the stored value, not the control's, and adds in 32 bits so the sum is clamped
// before it is narrowed to int16_t.
void MoveList(int32_t delta) { SetListScrollValue(int32_t(gDialogList.lastScrollValue) + delta); }

}  // namespace

void ResetNoteMap() {
  for (int32_t i = 0; i < kNoteMapSize; ++i) gNoteMap[i] = uint8_t(i);
}

int16_t GetListScrollValue() { return gDialogList.lastScrollValue; }

int16_t GetListTopRowFromEnd() {
  // Example: scroll value 0 gives 127 (highest note on top) and value 10 gives 117; the clamp
  // keeps the result in 0..127 when the scroll bar's maximum is above 127.
  int32_t row = 127 - GetListScrollValue();
  return int16_t(row < 0 ? 0 : row > 127 ? 127 : row);
}

int16_t GetRowAtY(int16_t y, int16_t rowHeight) {
  if (rowHeight <= 0) return 0;
  // Integer division truncates toward zero, so a y up to one row height above the list top also
  // gives row 0.
  return int16_t((y - gDialogList.listRect.top) / rowHeight);
}

void SetListScrollValue(int32_t v) {
  int32_t maximum = ListMaximum();
  if (v > maximum) v = maximum;
  if (v < 0) v = 0;
  gDialogList.lastScrollValue = int16_t(v);
  if (gDialogList.scrollBar) SetControlValue(gDialogList.scrollBar, int16_t(v));
}

void HandleListScrollPart(ControlPartCode part, int16_t visibleRows) {
  switch (part) {
    case kControlUpButtonPart: MoveList(-1); break;
    case kControlDownButtonPart: MoveList(1); break;
    // One row fewer than a page keeps one row in view: with 12 visible rows, page down adds 11 and
    // page up subtracts 11.
    case kControlPageUpPart: MoveList(1 - visibleRows); break;
    case kControlPageDownPart: MoveList(visibleRows - 1); break;
    case kControlIndicatorPart:
      // The thumb has already moved the control; its value is read back and set again, which
      // clamps it and brings lastScrollValue into line.
      if (gDialogList.scrollBar) SetListScrollValue(GetControlValue(gDialogList.scrollBar));
      break;
    default: break;
  }
}

void HandleNoteMapScroll(ControlPartCode part) {
  switch (part) {
    case kControlUpButtonPart:
    case kKeyStepUp: MoveList(-1); break;
    case kControlDownButtonPart:
    case kKeyStepDown: MoveList(1); break;
    case kControlPageUpPart: MoveList(-kNoteMapPageRows); break;
    case kControlPageDownPart: MoveList(kNoteMapPageRows); break;
    // The visibleRows of 0 is never used here, because the page parts are handled above.
    default: HandleListScrollPart(part, 0); break;
  }
}

bool StoreNoteMapValue(int32_t row, int32_t target) {
  // Both numbers must lie in 0..127, since row indexes the table and target is stored as a uint8_t
  // note.
  if (row < 0 || row >= kNoteMapSize || target < 0 || target >= kNoteMapSize) return false;
  gNoteMap[row] = uint8_t(target);
  return true;
}
