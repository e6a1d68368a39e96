// Dragging a step's interval or velocity with the mouse, the grid pop-up's drag items: once
// the item is chosen the value follows the pointer's height (up is higher, one unit for every
// kArpDragPixels pixels), shown in the grid as it changes; a click keeps it, a cancelling key
// (Escape, Command-period) puts the steps back as they were. A dragged interval becomes an
// absolute note (0..127; a degree starts from the note it names above middle C); a velocity
// goes 0 (as played) to 127. With Shift held at the click the value goes into every step of
// the count.
#pragma once

#include <cstdint>

#include "platform/controls/controls.h"

constexpr int32_t kArpDragPixels = 2;

// The value a drag of the row starts from: the step's note for the interval row, its
// velocity for the velocity row.
int32_t ArpDragStartValue(const uint8_t* step, int32_t row);
// The value after the pointer moved pixelsUp above where the drag began, held to 0..127.
int32_t ArpDraggedValue(int32_t start, int32_t pixelsUp);
// Writes the dragged value into the row's field of step (every step of the count with all);
// an interval is marked an absolute note.
void StoreArpDraggedValue(uint8_t* pattern, int32_t step, int32_t row, int32_t value, bool all);
// The drag itself in the grid pane, from where the pop-up that chose it was let go; false
// when it was cancelled (nothing changed).
bool DragArpStepValue(ControlRef grid, uint8_t* pattern, int32_t step, int32_t row, bool all);
