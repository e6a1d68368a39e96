/*
 * Holds gScratchRect together with thin wrappers that set it or use it to clip, erase, frame,
 * inset and hit-test in the current port, plus clipping to the port's own bounds.
 */
#include "toolkit/drawing/scratch_rect.h"

#include "platform/quickdraw/quickdraw.h"
#include "base/event_records.h"

Rect gScratchRect;

void SetScratchRect(int16_t left, int16_t top, int16_t width, int16_t height) {
  // Width and height become right and bottom: SetScratchRect(10, 20, 30, 40) gives left 10, top
  // 20, right 40, bottom 60.
  SetRect(&gScratchRect, left, top, int16_t(left + width), int16_t(top + height));
}

void SetScratchRectFrom(const Rect* rect) {
  // A null rect leaves gScratchRect unchanged.
  if (rect) gScratchRect = *rect;
}

void SetRectFields(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (rect) SetRect(rect, left, top, right, bottom);
}

void ClipToScratchRect() { ClipRect(&gScratchRect); }
void EraseScratchRect() { EraseRect(&gScratchRect); }
void FrameScratchRect() { FrameRect(&gScratchRect); }
void InsetScratchRect(int16_t d) { InsetRect(&gScratchRect, d, d); }

bool IsMouseInScratchRect() { return PtInRect(gLastMousePoint, &gScratchRect); }

void ClipToPortBounds() {
  GrafPtr port = nullptr;
  GetPort(&port);
  // Without a current port, the clip region is left as it was.
  if (!port) return;
  Rect bounds;
  GetPortBounds(port, &bounds);
  ClipRect(&bounds);
}
