/*
 * Wraps DragGrayRgn for a plain rectangle: it builds a temporary rectangular region and disposes
 * of it once the drag ends.
 */
#include "toolkit/windows/gray_outline_drag.h"

#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"

int32_t DragGrayOutline(const Rect& outline, Point start, const Rect& limit, const Rect& slop, int16_t axis) {
  RgnHandle region = NewRgn();
  RectRgn(region, &outline);
  SInt32 offset = DragGrayRgn(region, start, &limit, &slop, axis, nullptr);
  DisposeRgn(region);
  return int32_t(offset);
}
