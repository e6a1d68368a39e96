/*
 * Lets the mouse set a step's interval or velocity. ArpDragStartValue reads the starting value
 * from the step, ArpDraggedValue turns pointer height into a value, and StoreArpDraggedValue
 * writes it. DragArpStepValue first copies every step, then polls the mouse, writing and redrawing
 * only when the value changes. On cancel it copies the steps back, which also undoes the fixed-key
 * flags the drag set.
 */
#include "performance/keyboard/arp_value_drag.h"

#include <algorithm>
#include <cstring>

#include "performance/keyboard/arp_grid.h"
#include "platform/events/classic_events.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/mouse_tracking.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"

namespace {

constexpr int32_t kMiddleC = 60;
constexpr EventTimeout kDragPoll = 0.03;
// The copy covers every step slot, not just the pattern's count, so a cancel also undoes an
// all-steps drag.
constexpr int32_t kStepsBytes = kArpMaxSteps * kArpStepBytes;

}  // namespace

// An unfixed interval counts up from middle C: interval 7 starts at 67, while a fixed-key interval
// of 7 starts at 7.
int32_t ArpDragStartValue(const uint8_t* step, int32_t row) {
  if (row == 1) return std::clamp<int32_t>(ArpStepField(step, kArpStepVelocity), 0, 127);
  const int32_t interval = ArpStepField(step, kArpStepTranspose);
  if (step[kArpStepFlags] & kArpStepFixedKey) return std::clamp(interval, 0, 127);
  return std::clamp(kMiddleC + interval, 0, 127);
}

// Integer division truncates toward zero: from 60, 5 pixels up gives 62 and 3 pixels down gives
// 59.
int32_t ArpDraggedValue(int32_t start, int32_t pixelsUp) { return std::clamp(start + pixelsUp / kArpDragPixels, 0, 127); }

void StoreArpDraggedValue(uint8_t* pattern, int32_t step, int32_t row, int32_t value, bool all) {
  if (row != 0 && row != 1) return;
  SetArpGridValue(pattern, step, row, value, all);
  if (row != 0) return;
  // With all, the range runs from step 0 to the pattern's count minus one.
  const int32_t first = all ? 0 : step, last = all ? pattern[kArpStepCount] - 1 : step;
  // The interval is now an absolute note, so a later drag starts from it unchanged.
  for (int32_t s = first; s <= last; ++s) ArpStep(pattern, s)[kArpStepFlags] |= kArpStepFixedKey;
}

bool DragArpStepValue(ControlRef grid, uint8_t* pattern, int32_t step, int32_t row, bool all) {
  uint8_t before[kStepsBytes];
  std::memcpy(before, ArpStep(pattern, 0), sizeof before);
  CGrafPtr port = GetWindowPort(GetControlOwner(grid));
  // From where the item was chosen: the pointer may be further on already, with the moves
  // and the click that bring it there still queued behind the release.
  Point origin = gPopUp.released;
  QDGlobalToLocalPoint(port, &origin);
  const int32_t start = ArpDragStartValue(ArpStep(pattern, step), row);
  // -1 is outside 0..127, so the first pass always stores and draws.
  int32_t shown = -1;
  for (;;) {
    Point pt = origin;
    MouseTrackingResult result = kMouseTrackingMouseMoved;
    TrackMouseLocationWithOptions(port, kTrackMouseLocationOptionButtonMayBeUp, kDragPoll, &pt, nullptr, &result);
    if (result == kMouseTrackingUserCancelled) {
      std::memcpy(ArpStep(pattern, 0), before, sizeof before);
      Draw1Control(grid);
      return false;
    }
    // QuickDraw's v grows downward, so a pointer above origin gives a positive pixelsUp.
    const int32_t value = ArpDraggedValue(start, origin.v - pt.v);
    if (value != shown) {
      StoreArpDraggedValue(pattern, step, row, value, all);
      Draw1Control(grid);
      shown = value;
    }
    // The click that keeps the value (the release that chose the item is no click).
    if (result == kMouseTrackingMouseDown) return true;
  }
}
