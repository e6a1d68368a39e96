/*
 * Builds an appearance style's images and the metrics derived from them. BuildIconImage drives the
 * build. It renders the panel picture into gPanelWorld, resets the metrics and loads the style
 * icon. Then, when the style names a strip icon, it composes the strip image into the shared
 * picture cache; otherwise it builds the panel shape regions and caches the strip picture. It ends
 * by measuring picture sizes and resizing the instrument window. CacheStripPicture also fills the
 * picture cache, so gComposedStrip remembers which world was composed. The drawing steps pass
 * positions through gScratchRect, which makes their order matter.
 */
#include "toolkit/drawing/transport_images.h"

#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/regions.h"
#include "platform/resources/resource_manager.h"
#include "base/error_report.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/drawing/panel_drawing.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/window_appearance.h"
#include "toolkit/windows/window_sizing.h"

// Defaults equal to the kDefault constants below; ResetStyleImageMetrics restores them.
int16_t gStyleIconOffset = 7;
int16_t gStyleIconHeight = 94;
Rect gStyleIconRect{};
Point gStylePictureSize[2] = {{131, 38}, {33, 37}};
GWorldPtr gPanelWorld = nullptr;
Rect gPanelWorldBounds{};
RgnHandle gPanelShapeRgn = nullptr;
RgnHandle gPanelShadowRgn = nullptr;

namespace {

constexpr int16_t kDefaultIconOffset = 7;
constexpr int16_t kDefaultIconHeight = 94;
constexpr int16_t kDefaultStripWidth = 35;
constexpr int16_t kDefaultStripHeight = 259;
constexpr Point kDefaultPictureSize[2] = {{131, 38}, {33, 37}};
constexpr int16_t kDefaultButtonWidth = 30;
constexpr int16_t kPanelButtonHeight = 17;
// Transport elements sit 16 pixels apart, six of them at 0..80. The box after them is placed at
// 16*5 + 2*16 = 112.
constexpr int16_t kElementStep = 16;
constexpr int32_t kElementCount = 6;
constexpr int16_t kDefaultButtonLeft = 4, kDefaultButtonTop = 86;
constexpr int16_t kDefaultButtonIconSide = 32;
constexpr int16_t kLampSide = 19;
constexpr int16_t kIconDrop = 23;
// The shadow is offset by the same amount horizontally and vertically.
constexpr int16_t kShadowOffset = 2;
// Colour-table entries of the strip frame, the bevelled boxes and the panel bitmaps.
constexpr int16_t kStripFrameColour = 21, kBoxColour = 19;
constexpr int16_t kPanelBackColour = 64, kPanelFrontColour = 52;
constexpr RGBColor kBlack{0, 0, 0};

// Points at gPictureCache after a successful compose. It does not own the world, which
// DisposePictureCache frees.
GWorldPtr gComposedStrip = nullptr;

int16_t Width(const Rect& r) { return int16_t(r.right - r.left); }
int16_t Height(const Rect& r) { return int16_t(r.bottom - r.top); }

// The current graphics world, restored when the object ends.
struct SavedWorld {
  // The early return in ComposeStripImage also leaves the caller's port and device in place.
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  SavedWorld() { GetGWorld(&port, &device); }
  ~SavedWorld() { SetGWorld(port, device); }
};

void DisposePanelWorld() {
  if (gPanelWorld) DisposeGWorld(gPanelWorld);
  gPanelWorld = nullptr;
  gPanelWorldBounds = Rect{};
}

// The picture's frame size (h width, v height); false for no picture or an empty frame.
bool PictureSize(int16_t id, Point* size) {
  // An id of 0 means the style names no picture.
  if (!id) return false;
  Rect frame{};
  PicHandle picture = LoadPictureWithFrame(id, &frame);
  if (!picture) return false;
  // Only the frame is needed, so the picture is released right after loading.
  ReleaseResource(picture);
  // Point's first field is v, so the height goes first.
  if (Width(frame) <= 0 || Height(frame) <= 0) return false;
  *size = Point{Height(frame), Width(frame)};
  return true;
}

bool IconSize(int16_t id, Point* size) {
  // The icon is loaded only to read its bounds and is disposed in every case. size is written only
  // on success, so the caller's earlier value survives a failure.
  CIconHandle icon = id ? GetCIcon(id) : nullptr;
  Rect bounds{};
  bool ok = icon && GetCIconBounds(icon, &bounds) && Width(bounds) > 0 && Height(bounds) > 0;
  if (icon) DisposeCIcon(icon);
  if (ok) *size = Point{Height(bounds), Width(bounds)};
  return ok;
}

void BuildPanelShape() {
  // The regions are created once and reused. Each build empties them, so a missing or unreadable
  // bitmap leaves both empty.
  if (!gPanelShapeRgn) gPanelShapeRgn = NewRgn();
  if (!gPanelShadowRgn) gPanelShadowRgn = NewRgn();
  if (!gPanelShapeRgn || !gPanelShadowRgn) return;
  SetEmptyRgn(gPanelShapeRgn);
  SetEmptyRgn(gPanelShadowRgn);
  Handle res = GetResource(kBitmapResType, kPanelShapeBitmapId);
  if (!res) return;
  // The handle's state is saved and restored around the lock, so the resource ends as it started.
  int8_t state = HGetState(res);
  HLock(res);
  BitMap bits;
  if (BitmapFromResource(res, &bits) == noErr && BitMapToRegion(gPanelShapeRgn, &bits) == noErr) {
    CopyRgn(gPanelShapeRgn, gPanelShadowRgn);
    OffsetRgn(gPanelShadowRgn, kShadowOffset, kShadowOffset);
    // Keeps the part of the shifted shape outside the original. For a 10x10 square shifted by (2,
    // 2), that is a 2-pixel L along the right and bottom.
    DiffRgn(gPanelShadowRgn, gPanelShapeRgn, gPanelShadowRgn);
  }
  HSetState(res, state);
}

// The strip picture named by the style, cached so that the windows copy it; its frame
// gives the strip's size.
void CacheStripPicture() {
  // After a successful cache the style word is set to 0. The height is always taken from the
  // cached bounds; the width only when positive. A failed cache leaves both strip sizes as they
  // were.
  int16_t id = GetStyleWord(kStyleStripPicture);
  if (!id || CachePictureOffscreen(id) != noErr) return;
  SetStyleWord(kStyleStripPicture, 0);
  gInstrumentStripHeight = Height(gPictureCacheBounds);
  if (Width(gPictureCacheBounds) > 0) gInstrumentStripWidth = Width(gPictureCacheBounds);
}

void UseStyleIconRect() {
  GetStyleRect(kStyleIconRect, &gStyleIconRect);
  gStyleIconHeight = Height(gStyleIconRect);
}

// Steps 2-5 of the strip: frame, body, six buttons, and the box below the last.
void DrawStripBody() {
  // Frames the cached strip bounds, then insets by one and grows the bottom by 1 and the right by
  // 3 for the body box. Next come the six button boxes at 0..80. The last button rect, extended
  // down by 16, gives the box under it.
  SetScratchRectFrom(&gPictureCacheBounds);
  SetForeColorIndex(kStripFrameColour);
  FrameScratchRect();
  RGBForeColor(&kBlack);
  InsetScratchRect(1);
  gScratchRect.bottom = int16_t(gScratchRect.bottom + 1);
  gScratchRect.right = int16_t(gScratchRect.right + 3);
  DrawBevelBox(kBoxColour);
  for (int16_t i = 0; i < kElementCount; ++i) {
    SetPanelButtonRect(0, int16_t(kElementStep * i));
    DrawBevelBox(kBoxColour);
  }
  gScratchRect.bottom = int16_t(gScratchRect.bottom + kElementStep);
  DrawBevelBox(kBoxColour);
}

void DrawStripButton(int16_t buttonIconId) {
  // The default button rect starts at (4 + 1, 86 + 1) = (5, 87).
  SetDefaultPanelButtonRect();
  if (buttonIconId) {
    Rect size;
    GetStyleRect(kStyleButtonIconRect, &size);
    // A style rect with bottom 0 counts as unset and gives a 32x32 icon.
    int16_t h = size.bottom ? Height(size) : kDefaultButtonIconSide;
    int16_t w = size.bottom ? Width(size) : kDefaultButtonIconSide;
    int16_t left = int16_t(gScratchRect.left - 1);
    SetRectFields(&gScratchRect, left, gScratchRect.top, int16_t(left + w), int16_t(gScratchRect.top + h));
    PlotColorIcon(buttonIconId);
    return;
  }
  Rect lamp;
  // The lamp is a 19-pixel square at (left + 4, top + 1): from (5, 87) that is (9, 88)-(28, 107).
  // It is stored in both style rects before it is drawn.
  int16_t left = int16_t(gScratchRect.left + 4), top = int16_t(gScratchRect.top + 1);
  SetRectFields(&lamp, left, top, int16_t(left + kLampSide), int16_t(top + kLampSide));
  SetStyleRect(kStyleLampRect, &lamp);
  SetStyleRect(kStyleLampRectCopy, &lamp);
  SetScratchRectFrom(&lamp);
  DrawPanelLamp();
}

void DrawArrowButtons() {
  // The small font is used for the two arrow faces, and the default font is restored afterwards.
  SetSmallTextFont();
  GetStyleRect(kStyleArrowRect1, &gScratchRect);
  DrawButtonFace(kBoxColour, 1, gScreenDepthIndex, false, 0);
  GetStyleRect(kStyleArrowRect2, &gScratchRect);
  DrawButtonFace(kBoxColour, 2, gScreenDepthIndex, false, 0);
  RestoreDefaultTextFont();
}

// The strip icon centred on the strip, 3 pixels below gScratchRect.
void PlotStripIcon(int16_t iconId) {
  CIconHandle icon = GetCIcon(iconId);
  if (!icon) return;
  Rect bounds{};
  if (GetCIconBounds(icon, &bounds) && Width(bounds) > 0 && Height(bounds) > 0) {
    // Centres on the strip, for example (35 - 32) / 2 = 1 for a 32-wide icon on a 35-wide strip.
    // The rect is moved so its left is there and its top is 3 below gScratchRect. An icon with
    // empty bounds is not plotted but is still disposed.
    gStyleIconOffset = int16_t((gInstrumentStripWidth - Width(bounds)) / 2);
    gStyleIconRect = bounds;
    OffsetRect(&gStyleIconRect, int16_t(gStyleIconOffset - bounds.left),
               int16_t(gScratchRect.bottom + 3 - bounds.top));
    PlotCIcon(&gStyleIconRect, icon);
    // After plotting, the bottom is trimmed by one and the height recorded from the trimmed rect.
    gStyleIconRect.bottom = int16_t(gStyleIconRect.bottom - 1);
    gStyleIconHeight = Height(gStyleIconRect);
  }
  DisposeCIcon(icon);
}

}  // namespace

void ResetStyleImageMetrics() {
  gStyleIconOffset = kDefaultIconOffset;
  gStyleIconHeight = kDefaultIconHeight;
  gStyleIconRect = Rect{};
  gInstrumentStripWidth = kDefaultStripWidth;
  gInstrumentStripHeight = kDefaultStripHeight;
  gStylePictureSize[0] = kDefaultPictureSize[0];
  gStylePictureSize[1] = kDefaultPictureSize[1];
}

void BuildIconImage() {
  SavedWorld saved;
  // Cleared first, so GetComposedStripImage yields null unless this build composes again.
  gComposedStrip = nullptr;
  int16_t panelPicture = GetStyleWord(kStylePanelPicture);
  // The panel bitmaps are drawn over the rendered picture. When there is no panel picture or
  // rendering fails, the world is disposed.
  if (panelPicture && RenderPictureOffscreen(&gPanelWorld, &gPanelWorldBounds, panelPicture, false) == noErr)
    DrawPanelBitmaps(false);
  else
    DisposePanelWorld();
  ResetStyleImageMetrics();
  DisposeCachedIcon();
  // The previous icon is disposed before the style's icon, if any, is loaded.
  if (int16_t id = GetStyleWord(kStyleIconId)) gCachedStyleIcon = GetCIcon(id);
  bool iconRect = (GetStyleOptions() & kStyleOptionIconRect) != 0;
  if (int16_t stripIcon = GetStyleWord(kStyleStripIcon)) {
    LayoutTransportPanel();
    ComposeStripImage(stripIcon, GetStyleWord(kStyleButtonIcon));
    if (iconRect) UseStyleIconRect();
    PlaceStyleIcon();
  } else {
    BuildPanelShape();
    CacheStripPicture();
    if (iconRect) {
      UseStyleIconRect();
      PlaceStyleIcon();
    } else {
      // With the defaults the bottom is 259 + 8 = 267 and the top 267 - 94 = 173; left and right
      // stay 0 from the reset.
      gStyleIconRect.bottom = int16_t(gInstrumentStripHeight + 8);
      gStyleIconRect.top = int16_t(gStyleIconRect.bottom - gStyleIconHeight);
      LayoutTransportPanel();
    }
  }
  // Picture sizes are measured after every image is in place, and the window is sized from them
  // last.
  SetStyleImageMetrics();
  SizeInstrumentWindowToContent();
}

OSErr ComposeStripImage(int16_t iconId, int16_t buttonIconId) {
  SavedWorld saved;
  // If caching picture 140 fails, its error is returned before anything is drawn or gComposedStrip
  // is set.
  QDErr err = CachePictureOffscreen(kStripPictureId);
  if (err != noErr) return err;
  PixMapHandle pixels = GetGWorldPixMap(gPictureCache);
  // The pixels stay locked while drawing into the cache world and are unlocked at the end; the
  // foreground colour is saved and restored around all steps.
  LockPixels(pixels);
  SetGWorld(gPictureCache, nullptr);
  gComposedStrip = gPictureCache;
  RGBColor fore;
  GetForeColor(&fore);
  DrawStripBody();
  DrawStripButton(buttonIconId);
  SetPanelButtonRect(0, int16_t(kElementStep * (kElementCount - 1) + 2 * kElementStep));
  DrawBevelBox(kBoxColour);
  DrawArrowButtons();
  if (iconId) PlotStripIcon(iconId);
  RGBForeColor(&fore);
  UnlockPixels(pixels);
  return noErr;
}

// A pointer comparison: once gPictureCache holds a different world or null, the old composed image
// is no longer handed out.
GWorldPtr GetComposedStripImage() { return gComposedStrip == gPictureCache ? gComposedStrip : nullptr; }

void SetStyleImageMetrics() {
  // The first size falls back to its default. The second tries the second picture, then the button
  // icon, then the style rect, whose bottom of 0 means unset and selects the default.
  if (!PictureSize(GetStyleWord(kStyleFirstPicture), &gStylePictureSize[0]))
    gStylePictureSize[0] = kDefaultPictureSize[0];
  if (PictureSize(GetStyleWord(kStyleSecondPicture), &gStylePictureSize[1])) return;
  if (IconSize(GetStyleWord(kStyleButtonIcon), &gStylePictureSize[1])) return;
  Rect r;
  GetStyleRect(kStyleSecondPictureRect, &r);
  gStylePictureSize[1] = r.bottom ? Point{Height(r), Width(r)} : kDefaultPictureSize[1];
}

OSErr PlaceStyleIcon() {
  if (!gCachedStyleIcon) return noErr;
  Rect bounds{};
  GetCIconBounds(gCachedStyleIcon, &bounds);
  int16_t w = Width(bounds), h = Height(bounds);
  // An icon with empty bounds is disposed and reported, and the function returns before any metric
  // changes.
  if (w <= 0 || h <= 0) {
    DisposeCachedIcon();
    ReportError(kBadStyleIconErr);
    return kBadStyleIconErr;
  }
  // Moves the rect down by 23 - h, or up when h > 23. For h 32 it moves up 9, and the height drops
  // by 34, from 94 to 60.
  OffsetRect(&gStyleIconRect, 0, int16_t(kIconDrop - h));
  gStyleIconHeight = int16_t(gStyleIconHeight - (h + 2));
  if (GetStyleOptions() & kStyleOptionIconRect)
    gStyleIconOffset = int16_t((gStyleIconRect.left + gStyleIconRect.right) / 2 - w / 2);
  return noErr;
}

void LayoutTransportPanel() {
  if (GetStyleWord(kStylePanelFlags) & kStylePanelFixedLayout) return;
  // gScratchRect is saved because SetPanelButtonRect overwrites it. Each element's Rect takes 8
  // bytes in the style block, hence the stride of 8.
  Rect saved = gScratchRect;
  for (int16_t i = 0; i < kElementCount; ++i) {
    SetPanelButtonRect(0, int16_t(kElementStep * i));
    SetStyleRect(kStyleElementRects + 8 * i, &gScratchRect);
  }
  gScratchRect = saved;
}

void DrawPanelBitmaps(bool erase) {
  // Does nothing without a panel world. BuildIconImage passes false just after rendering; erase
  // clears old content first.
  if (!gPanelWorld) return;
  SavedWorld saved;
  SetGWorld(gPanelWorld, nullptr);
  RGBColor fore;
  GetForeColor(&fore);
  if (erase) EraseRect(&gPanelWorldBounds);
  SetForeColorIndex(kPanelBackColour);
  DrawBitmapResource(nullptr, gPanelWorldBounds.left, gPanelWorldBounds.top, 0, kPanelBackBitmapId);
  SetForeColorIndex(kPanelFrontColour);
  DrawBitmapResource(nullptr, gPanelWorldBounds.left, gPanelWorldBounds.top, 0, kPanelFrontBitmapId);
  RGBForeColor(&fore);
}

void SetPanelButtonRect(int16_t left, int16_t top) {
  int16_t width = GetStyleWord(kStyleButtonWidth);
  // A style width of zero or less falls back to 30, giving a scratch rect 33 wide.
  if (width <= 0) width = kDefaultButtonWidth;
  SetScratchRect(int16_t(left + 1), int16_t(top + 1), int16_t(width + 3), kPanelButtonHeight);
}

void SetDefaultPanelButtonRect() { SetPanelButtonRect(kDefaultButtonLeft, kDefaultButtonTop); }

void CopyScratchFromCache() {
  // Copies the same rectangle from the panel world to the current port.
  if (gPanelWorld) CopyOffscreenToPort(gPanelWorld, &gScratchRect, &gScratchRect);
}

void DisposeTransportImages() {
  // Cleared first so no stale pointer to the freed cache remains. The regions are nulled so that
  // BuildPanelShape creates them again.
  gComposedStrip = nullptr;
  DisposePanelWorld();
  DisposePictureCache();
  DisposeCachedIcon();
  if (gPanelShapeRgn) DisposeRgn(gPanelShapeRgn);
  if (gPanelShadowRgn) DisposeRgn(gPanelShadowRgn);
  gPanelShapeRgn = gPanelShadowRgn = nullptr;
  ResetStyleImageMetrics();
}
