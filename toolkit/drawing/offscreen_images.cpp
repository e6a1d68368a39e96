/*
 * Offscreen GWorld helpers. A PICT resource is rendered into a GWorld, either one the caller keeps
 * or the shared cache in gPictureCache and gPictureCacheBounds, which CopyCachedPicture copies out
 * and DisposePictureCache frees, so CachePictureOffscreen comes first. Copies between worlds and
 * ports run with black on white set by PlainColours, so the pixels are not colourised.
 * DrawThroughOffscreen has a procedure draw into a fresh world and copies the result to the port.
 * MakeDragImage and AttachDragImage build a picture of a window region for a drag, and the worlds
 * they return are the caller's to dispose.
 */
#include "toolkit/drawing/offscreen_images.h"

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/copy_bits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/pictures.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/drawing/scratch_rect.h"

GWorldPtr gPictureCache = nullptr;
Rect gPictureCacheBounds{};
// Freed only by DisposeCachedIcon in this code.
CIconHandle gCachedStyleIcon = nullptr;

namespace {

// Returned when the picture resource cannot be loaded.
constexpr QDErr kMissingPicture = -192;
constexpr RGBColor kBlackRGB{0, 0, 0};
constexpr RGBColor kWhiteRGB{0xFFFF, 0xFFFF, 0xFFFF};

const BitMap* Bits(GWorldPtr world) { return GetPortBitMapForCopyBits(world); }

// The current GWorld's pixels, which are the destination of the copies to the port.
const BitMap* CurrentPortBits() {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  return GetPortBitMapForCopyBits(port);
}

// Black on white around a copy, so that the pixels arrive unchanged.
struct PlainColours {
  RGBColor fore, back;
  // The colours are put back when the object leaves scope, so the copies wrap it in a block to
  // limit its reach.
  PlainColours() {
    GetForeColor(&fore);
    GetBackColor(&back);
    RGBForeColor(&kBlackRGB);
    RGBBackColor(&kWhiteRGB);
  }
  ~PlainColours() {
    RGBForeColor(&fore);
    RGBBackColor(&back);
  }
};

// Erases first so pixels from an earlier picture don't show through; the caller's GWorld and
// device are restored afterwards.
void DrawIntoWorld(GWorldPtr world, PicHandle picture, const Rect& frame) {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  EraseRect(&frame);
  DrawPicture(picture, &frame);
  SetGWorld(port, device);
}

}  // namespace

PicHandle LoadPictureWithFrame(int16_t id, Rect* frame) {
  PicHandle picture = GetPicture(id);
  GetPictureFrame(picture, frame);
  return picture;
}

QDErr RenderPictureOffscreen(GWorldPtr* world, Rect* bounds, int16_t id, bool skipDraw) {
  Rect frame{};
  PicHandle picture = LoadPictureWithFrame(id, &frame);
  if (!picture) return kMissingPicture;
  QDErr err = noErr;
  // The world is kept when it exists and matches the frame; otherwise it is made again at the
  // picture's frame, with depth 0 meaning the deepest screen over it. On failure the world is null
  // and the bounds are empty.
  if (!*world || !(*bounds == frame)) {
    if (*world) DisposeGWorld(*world);
    *world = nullptr;
    err = NewGWorld(world, 0, &frame, nullptr, nullptr, 0);
    if (err != noErr) *world = nullptr;
    *bounds = err == noErr ? frame : Rect{};
  }
  if (err == noErr && !skipDraw) {
    DrawIntoWorld(*world, picture, frame);
    // The picture is released only after it has been drawn.
    ReleaseResource(picture);
  }
  return err;
}

QDErr CachePictureOffscreen(int16_t id) {
  QDErr err = RenderPictureOffscreen(&gPictureCache, &gPictureCacheBounds, id, false);
  // A failure clears the cache so no stale image or bounds remain.
  if (err != noErr) DisposePictureCache();
  return err;
}

void DisposePictureCache() {
  if (gPictureCache) DisposeGWorld(gPictureCache);
  gPictureCache = nullptr;
  gPictureCacheBounds = Rect{};
}

void CopyOffscreenToPort(GWorldPtr world, const Rect* dstRect, const Rect* srcRect) {
  if (!world) return;
  PixMapHandle pixels = GetGWorldPixMap(world);
  // The pixels stay locked while CopyBits reads them.
  LockPixels(pixels);
  {
    PlainColours plain;
    CopyBits(Bits(world), CurrentPortBits(), srcRect, dstRect, srcCopy, nullptr);
  }
  UnlockPixels(pixels);
}

OSErr CopyCachedPicture(const Rect* rect) {
  if (!gPictureCache) return paramErr;
  int16_t width = int16_t(gPictureCacheBounds.right - gPictureCacheBounds.left);
  int16_t height = int16_t(gPictureCacheBounds.bottom - gPictureCacheBounds.top);
  // The cached image is anchored at rect's bottom-right corner: rect {0, 0, 100, 200} and a cache
  // 40 high and 60 wide give {60, 140, 100, 200}.
  Rect dst{int16_t(rect->bottom - height), int16_t(rect->right - width), rect->bottom, rect->right};
  CopyOffscreenToPort(gPictureCache, &dst, &gPictureCacheBounds);
  return noErr;
}

void CopyGWorldRect(GWorldPtr source, const BitMap* mask, GWorldPtr destination, const Rect* sourceRect,
                    const Rect* destRect) {
  if (!source || !destination) return;
  PlainColours plain;
  // With a mask, CopyMask uses sourceRect for the mask as well, so the mask shares the source's
  // coordinates.
  if (mask) CopyMask(Bits(source), mask, Bits(destination), sourceRect, sourceRect, destRect);
  else CopyBits(Bits(source), Bits(destination), sourceRect, destRect, srcCopy, nullptr);
}

GWorldPtr DrawThroughOffscreen(OffscreenDrawProc drawProc, Rect* rect, const BitMap* mask, bool dispose) {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // place keeps the port rectangle, while the procedure sees rect as local, starting at 0, 0.
  Rect place = *rect;
  Rect local{0, 0, int16_t(place.bottom - place.top), int16_t(place.right - place.left)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 0, &local, nullptr, nullptr, 0) != noErr || !world) {
    // Without a world, the procedure draws straight into the port with the original rectangle, and
    // null is returned.
    drawProc(rect);
    return nullptr;
  }
  PixMapHandle pixels = GetGWorldPixMap(world);
  LockPixels(pixels);
  SetGWorld(world, nullptr);
  EraseRect(&local);
  *rect = local;
  drawProc(rect);
  SetGWorld(port, device);
  // The port is passed as the destination world, so the drawing lands at place.
  CopyGWorldRect(world, mask, port, &local, &place);
  *rect = place;
  UnlockPixels(pixels);
  // With dispose the world is freed; otherwise it is returned for the caller to free.
  if (dispose) {
    DisposeGWorld(world);
    return nullptr;
  }
  // Keeps what the port now shows there, for the caller to copy again later.
  PlainColours plain;
  CopyBits(GetPortBitMapForCopyBits(port), Bits(world), &place, &local, srcCopy, nullptr);
  return world;
}

GWorldPtr MakeDragImage(WindowRef window, RgnHandle region, bool clipToRegion) {
  // A missing window or region, or an empty region, gives null.
  if (!window || !region || EmptyRgn(region)) return nullptr;
  Rect bounds;
  GetRegionBounds(region, &bounds);
  Rect local{0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
  GWorldPtr world = nullptr;
  // Temporary memory is tried first, then the application heap.
  if (NewGWorld(&world, 0, &local, nullptr, nullptr, useTempMem) != noErr || !world) {
    world = nullptr;
    if (NewGWorld(&world, 0, &local, nullptr, nullptr, 0) != noErr || !world) return nullptr;
  }
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  EraseRect(&local);
  CGrafPtr source = GetWindowPort(window);
  Point corner{bounds.top, bounds.left};  // the region's corner in the window
  // The region is in global coordinates, so its corner is converted into the window's port to find
  // the source rectangle.
  QDGlobalToLocalPoint(source, &corner);
  Rect from{corner.v, corner.h, int16_t(corner.v + local.bottom), int16_t(corner.h + local.right)};
  RgnHandle mask = nullptr;
  if (clipToRegion) {
    mask = NewRgn();
    CopyRgn(region, mask);
    // The mask is moved so the region's top-left falls at the world's 0, 0, matching local.
    OffsetRgn(mask, int16_t(-bounds.left), int16_t(-bounds.top));
  }
  {
    PlainColours plain;
    CopyBits(GetPortBitMapForCopyBits(source), Bits(world), &from, &local, srcCopy, mask);
  }
  if (mask) DisposeRgn(mask);
  SetGWorld(port, device);
  return world;
}

GWorldPtr AttachDragImage(DragRef drag, WindowRef window, RgnHandle region, Point mouse) {
  GWorldPtr image = MakeDragImage(window, region, true);
  if (!image) return nullptr;
  Rect bounds;
  GetRegionBounds(region, &bounds);
  RgnHandle mask = NewRgn();
  CopyRgn(region, mask);
  OffsetRgn(mask, int16_t(-bounds.left), int16_t(-bounds.top));
  // The offset runs from the mouse to the image's corner: a region top at 100 with the mouse at
  // 120 gives -20.
  const Point offset{int16_t(bounds.top - mouse.v), int16_t(bounds.left - mouse.h)};
  SetDragImage(drag, GetGWorldPixMap(image), mask, offset, kDragStandardTranslucency);
  DisposeRgn(mask);
  return image;
}

void PlotColorIcon(int16_t id) {
  CIconHandle icon = GetCIcon(id);
  if (!icon) return;
  // The icon is plotted into gScratchRect, and it is loaded and freed on each call.
  PlotCIcon(&gScratchRect, icon);
  DisposeCIcon(icon);
}

void DisposeCachedIcon() {
  if (gCachedStyleIcon) DisposeCIcon(gCachedStyleIcon);
  // Left null, so a second call does nothing.
  gCachedStyleIcon = nullptr;
}
