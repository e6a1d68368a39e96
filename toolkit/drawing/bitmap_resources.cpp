/*
 * Reads bitmap resources, a header followed by row data, into QuickDraw BitMaps whose baseAddr
 * points into the resource's own memory. They are drawn into the current port or a given window.
 * BitmapFromResource checks the header fields against the handle size before anything uses them.
 * DrawBitmapResource locks the handle only while drawing and then restores its previous state.
 */
#include "toolkit/drawing/bitmap_resources.h"

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "toolkit/windows/app_windows.h"

namespace {

void DrawBits(const BitMap& bits, int16_t dh, int16_t dv, int16_t mode) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return;
  const BitMap* dst = GetPortBitMapForCopyBits(port);
  Rect target = bits.bounds;
  OffsetRect(&target, dh, dv);
  // Mode 0 uses the bitmap as its own mask, so only its set bits are drawn. -1 stands for srcCopy,
  // and any other value is passed on as the transfer mode.
  if (mode == 0)
    CopyMask(&bits, &bits, dst, &bits.bounds, &bits.bounds, &target);
  else
    CopyBits(&bits, dst, &bits.bounds, &target, mode == -1 ? int16_t(srcCopy) : mode, RgnHandle());
}

}  // namespace

OSErr BitmapFromResource(Handle resource, BitMap* bits) {
  if (!resource || !bits || !*resource) return paramErr;
  Size size = GetHandleSize(resource);
  if (size < kBitmapHeaderSize) return kBadBitmapResourceErr;
  const char* block = *resource;
  // Big-endian fields: row bytes at offset 4, then top, left, bottom and right.
  int16_t rowBytes = ReadI16BE(block + 4);
  Rect bounds{ReadI16BE(block + 6), ReadI16BE(block + 8), ReadI16BE(block + 10),
              ReadI16BE(block + 12)};
  int32_t width = int32_t(bounds.right) - bounds.left;
  int32_t height = int32_t(bounds.bottom) - bounds.top;
  if (rowBytes <= 0 || width <= 0 || height <= 0) return kBadBitmapResourceErr;
  // Each row must hold the width in bits, and all rows must fit after the header. Example:
  // rowBytes 2 allows a width of 16 but rejects 17. The 64-bit product cannot overflow.
  if (int32_t(rowBytes) * 8 < width) return kBadBitmapResourceErr;
  if (int64_t(size) - kBitmapHeaderSize < int64_t(rowBytes) * height) return kBadBitmapResourceErr;
  // The BitMap points into the handle, so it stays usable only while the handle does not move;
  // drawing locks it first.
  bits->baseAddr = *resource + kBitmapHeaderSize;
  bits->rowBytes = rowBytes;
  bits->bounds = bounds;
  return noErr;
}

bool GetBitmapResourceBounds(int16_t id, Rect* bounds) {
  BitMap bits;
  Handle resource = GetResource(kBitmapResType, id);
  if (!bounds || BitmapFromResource(resource, &bits) != noErr) return false;
  *bounds = bits.bounds;
  return true;
}

void DrawBitmapResourceInRow(int16_t id, const Rect& row, int16_t x) {
  Rect bounds;
  if (!GetBitmapResourceBounds(id, &bounds)) return;
  // Centres the bitmap vertically in the row. Example: row 0..20 with height 10 gives top 5. The
  // bounds offsets are subtracted so that the bitmap's top-left lands at (x, top).
  int16_t top = int16_t(row.top + (row.bottom - row.top - (bounds.bottom - bounds.top)) / 2);
  DrawBitmapResource(nullptr, int16_t(x - bounds.left), int16_t(top - bounds.top), 0, id);
}

int16_t DrawBitmapResource(WindowRef window, int16_t dh, int16_t dv, int16_t mode, int16_t id) {
  Handle resource = GetResource(kBitmapResType, id);
  if (!resource) return 0;
  int8_t state = HGetState(resource);
  HLock(resource);
  BitMap bits;
  int16_t width = 0;
  if (BitmapFromResource(resource, &bits) == noErr) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (window) SetPortWindowPort(window);
    DrawBits(bits, dh, dv, mode);
    if (window) SetPort(saved);
    width = int16_t(bits.bounds.right - bits.bounds.left);
  }
  HSetState(resource, state);
  // Returns the drawn width, or 0 when the resource is missing or invalid.
  return width;
}

int16_t DrawBitmapResourceInWindow(const AppWindow* w, int16_t dh, int16_t dv, int16_t mode,
                                   int16_t id) {
  WindowRef window = GetAppWindowRef(w);
  // A window with no WindowRef draws nothing and returns 0.
  return window ? DrawBitmapResource(window, dh, dv, mode, id) : 0;
}
