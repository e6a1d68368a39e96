/*
 * Tracks the desktop bounds and the screen depth in globals. RefreshDisplaySettings re-reads the
 * bounds of the deepest device and derives gScreenDepthIndex and the highlight colour bit from its
 * depth. UpdateScreenBounds remakes the per-row scratch block when the desktop height changes.
 * DrawWithDeviceLoop runs a draw callback once per device through DeviceLoop, swapping that
 * device's depth state in for the call. FindBestScreenForRect picks the device whose available
 * bounds overlap a rectangle most.
 */
#include "toolkit/drawing/screen_bounds.h"

#include <algorithm>

#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/screen.h"
#include "base/app_state.h"

Rect gDesktopBounds{};
int32_t gScreenDepthIndex = 0;

bool IsColourScreen() { return gScreenDepthIndex >= kColourScreenLevel; }
uint16_t gDrawingStateWord = 0;

namespace {

constexpr uint16_t kDrawingStateChanged = 0x80;
constexpr int32_t kMaxScreens = 16;

Ptr gRowScratch = nullptr;
Size gRowScratchSize = 0;

int16_t DeviceDepth(GDHandle gd) {
  PixMapHandle pm = GetGDevPixMap(gd);
  // A device without a pixel map counts as depth 0.
  return pm ? (*pm)->pixelSize : 0;
}

GDHandle DeepestDevice() {
  // Search starts from the main device, and only a strictly deeper device replaces it, so on a tie
  // the main device is kept.
  GDHandle best = GetMainDevice();
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd))
    if (DeviceDepth(gd) > DeviceDepth(best)) best = gd;
  return best;
}

int32_t Area(const Rect& a, const Rect& b) {
  int32_t w = std::min<int32_t>(a.right, b.right) - std::max<int32_t>(a.left, b.left);
  int32_t h = std::min<int32_t>(a.bottom, b.bottom) - std::max<int32_t>(a.top, b.top);
  // Example: a spanning 0..100 both ways and b with left 50, top 50, right 150, bottom 200 give 50
  // x 50 = 2500. Rectangles that only touch give 0.
  return (w > 0 && h > 0) ? w * h : 0;
}

// The depth index: 0 one bit, 1 up to 4 bits, 2 eight bits, 3 deeper.
int32_t DepthIndex(int16_t depth) {
  // For example, 2 bits gives 1, 8 bits gives 2, and 16 or 32 bits give 3.
  if (depth <= 1) return 0;
  if (depth <= 4) return 1;
  return depth <= 8 ? 2 : 3;
}

// Carries the callback and its argument through DeviceLoop's long userData. It lives on
// DrawWithDeviceLoop's stack, so it is valid only during that DeviceLoop call.
struct DeviceDraw {
  void (*draw)(void*);
  void* arg;
};

void DrawOnDevice(short depth, short, GDHandle, long userData) {
  const DeviceDraw* d = reinterpret_cast<const DeviceDraw*>(userData);
  const int32_t savedIndex = gScreenDepthIndex;
  // Only the highlight bit is saved and restored; any other bits of word 0 that draw changes are
  // kept.
  const uint16_t savedColour = gAppState[0] & kAppWord0HighlightColour;
  gScreenDepthIndex = DepthIndex(depth);
  // Here any depth above 1 sets the colour bit, while RefreshDisplaySettings sets it only from
  // depth index 2 up.
  if (depth > 1) gAppState[0] |= kAppWord0HighlightColour;
  else gAppState[0] &= uint16_t(~kAppWord0HighlightColour);
  d->draw(d->arg);
  gScreenDepthIndex = savedIndex;
  gAppState[0] = uint16_t((gAppState[0] & ~kAppWord0HighlightColour) | savedColour);
}

}  // namespace

void DrawWithDeviceLoop(void (*draw)(void* arg), void* arg) {
  if (!draw) return;
  CGrafPtr port = GetQDGlobalsThePort();
  // Without the colour-drawing bit or a current port, draw runs once directly.
  if (!(gAppState[0] & kAppWord0ColourDrawing) || !port) {
    draw(arg);
    return;
  }
  DeviceDraw d{draw, arg};
  RgnHandle visible = NewRgn();
  GetPortVisibleRegion(port, visible);
  DeviceLoop(visible, DrawOnDevice, reinterpret_cast<long>(&d), 0);
  DisposeRgn(visible);
}

void BeginScreenDrawing() {}
void EndScreenDrawing() {}

void UpdateScreenBounds() {
  int16_t oldHeight = int16_t(gDesktopBounds.bottom - gDesktopBounds.top);
  Rect bounds{};
  GetAvailableWindowPositioningBounds(DeepestDevice(), &bounds);
  bounds.top = int16_t(bounds.top + 1);
  gDesktopBounds = bounds;
  // The block is rebuilt only if one already existed; GetScreenRowScratch makes it again at the
  // new height.
  if (gRowScratch && oldHeight != bounds.bottom - bounds.top) {
    DisposePtr(gRowScratch);
    gRowScratch = nullptr;
    gRowScratchSize = 0;
    GetScreenRowScratch(nullptr);
  }
}

Ptr GetScreenRowScratch(Size* size) {
  if (!gRowScratch) {
    // Example: a desktop height of 767 asks for 767 x 6 + 1 = 4603 bytes. If allocation fails, the
    // pointer stays null with size 0, and the next call tries again.
    Size want = Size(gDesktopBounds.bottom - gDesktopBounds.top) * 6 + 1;
    if (want < 1) want = 1;
    gRowScratch = NewPtrClear(want);
    gRowScratchSize = gRowScratch ? want : 0;
  }
  if (size) *size = gRowScratchSize;
  return gRowScratch;
}

void RefreshDisplaySettings() {
  // The colour bit is cleared first and set again only when the deepest device reaches index 2.
  gAppState[0] &= uint16_t(~kAppWord0HighlightColour);
  UpdateScreenBounds();
  gDrawingStateWord |= kDrawingStateChanged;
  gScreenDepthIndex = DepthIndex(DeviceDepth(DeepestDevice()));
  if (gScreenDepthIndex >= 2) gAppState[0] |= kAppWord0HighlightColour;
}

int16_t GetScreenWidth() {
  // The bounds are read on demand while they are still empty or inverted.
  if (gDesktopBounds.right <= gDesktopBounds.left) UpdateScreenBounds();
  return int16_t(gDesktopBounds.right - gDesktopBounds.left);
}

int16_t GetScreenHeight() {
  if (gDesktopBounds.bottom <= gDesktopBounds.top) UpdateScreenBounds();
  return int16_t(gDesktopBounds.bottom - gDesktopBounds.top);
}

int32_t FindBestRectIndex(const Rect* candidates, int32_t count, const Rect& r) {
  int32_t best = -1, bestArea = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t area = Area(candidates[i], r);
    // Strict > keeps the first candidate on a tie, and a zero area is never chosen, so -1 means
    // nothing overlapped.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  return best;
}

GDHandle FindBestScreenForRect(const Rect* r, Rect* availableBounds) {
  GDHandle devices[kMaxScreens];
  Rect bounds[kMaxScreens];
  int32_t count = 0;
  // At most kMaxScreens (16) devices are considered; any further devices are ignored.
  for (GDHandle gd = GetDeviceList(); gd && count < kMaxScreens; gd = GetNextDevice(gd)) {
    devices[count] = gd;
    GetAvailableWindowPositioningBounds(gd, &bounds[count]);
    ++count;
  }
  int32_t best = r ? FindBestRectIndex(bounds, count, *r) : -1;
  GDHandle chosen = best >= 0 ? devices[best] : GetMainDevice();
  // The bounds are read again for the chosen device, so the main-screen fallback also fills
  // availableBounds.
  if (availableBounds) GetAvailableWindowPositioningBounds(chosen, availableBounds);
  return chosen;
}
