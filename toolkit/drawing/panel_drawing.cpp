/*
 * Draws the transport panel's bevelled boxes, arrow buttons and round lamp into gScratchRect of
 * the current port, in colours taken from the style colour table. Each public routine holds a
 * SavedColours object, so the fore and back colours come back on every return path, including the
 * early ones. Whether the lamp is lit lives in gLampLit and is read only when lamp colours are
 * chosen. SetPanelLampLit redraws the lamp inside the composed strip image by pointing the current
 * GWorld and gScratchRect at it for the call, then putting both back.
 */
#include "toolkit/drawing/panel_drawing.h"

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/pens.h"
#include "platform/windows/appearance.h"
#include "base/app_state.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/drawing/transport_images.h"
#include "toolkit/windows/window_appearance.h"

namespace {

constexpr int32_t kEdgeDelta = 16000;
constexpr int32_t kThemeLampDelta = -15000;
constexpr int16_t kGlyphHalf = 3;
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kPanelGrey{0xC000, 0xC000, 0xC000};

// Starts lit; LampColours darkens all three lamp colours when this is false.
bool gLampLit = true;

// Fore and back colours saved for the life of the object.
struct SavedColours {
  RGBColor fore, back;
  SavedColours() {
    GetForeColor(&fore);
    GetBackColor(&back);
  }
  ~SavedColours() {
    RGBForeColor(&fore);
    RGBBackColor(&back);
  }
};

RGBColor TableColour(int16_t index) {
  // rgb starts as panel grey, so grey is what comes back wherever GetStyleColour leaves it
  // untouched.
  RGBColor rgb = kPanelGrey;
  GetStyleColour(index, &rgb);
  return rgb;
}

void Edge(const RGBColor& colour, int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  RGBForeColor(&colour);
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

// The box's top and left edges in one colour, bottom and right in the other.
void DrawEdges(const Rect& r, const RGBColor& topLeft, const RGBColor& bottomRight) {
  // The right and bottom lines sit one pixel inside r; for r spanning 0..10 both ways, the edges
  // run along columns and rows 0 and 9.
  int16_t right = int16_t(r.right - 1), bottom = int16_t(r.bottom - 1);
  Edge(topLeft, r.left, bottom, r.left, r.top);
  Edge(topLeft, r.left, r.top, right, r.top);
  // The dark edges start one pixel in from the corners, so they do not overdraw the light edges'
  // end pixels at (left, bottom) and (right, top).
  Edge(bottomRight, int16_t(r.left + 1), bottom, right, bottom);
  Edge(bottomRight, right, bottom, right, int16_t(r.top + 1));
}

// Light edges top-left and dark ones bottom-right around a face of the colour; pressed swaps
// them.
void DrawFaceEdges(const Rect& r, const RGBColor& face, bool pressed) {
  RGBColor light = face, dark = face;
  AdjustColorLightness(&light, kEdgeDelta);
  AdjustColorLightness(&dark, -kEdgeDelta);
  DrawEdges(r, pressed ? dark : light, pressed ? light : dark);
}

// A small filled triangle pointing left (glyph 1) or right (glyph 2) around (h, v).
void DrawArrowGlyph(int16_t glyph, int16_t h, int16_t v) {
  RGBForeColor(&kBlack);
  for (int16_t k = 0; k <= kGlyphHalf; ++k) {
    // kGlyphHalf / 2 is 1 in integer division. For glyph 1, x runs h-1..h+2 while each line grows
    // from 1 to 7 pixels tall, so the tip is at the left. Any other glyph value runs x from h+1
    // down to h-2, which points right.
    int16_t x = glyph == 1 ? int16_t(h - kGlyphHalf / 2 + k) : int16_t(h + kGlyphHalf / 2 - k);
    MoveTo(x, int16_t(v - k));
    LineTo(x, int16_t(v + k));
  }
}

void LampColours(RGBColor colours[3]) {
  // Three colours read from the style block at kStyleLampColours, +6 and +12, outer ring first.
  for (int32_t i = 0; i < 3; ++i) GetStyleRGB(kStyleLampColours + 6 * i, &colours[i]);
  // With the appearance theme on, the outer ring uses the active dialog text colour, darkened by
  // 15000.
  if (IsAppearanceThemeOn()) {
    GetThemeTextColor(kThemeTextColorDialogActive, 32, true, &colours[0]);
    AdjustColorLightness(&colours[0], kThemeLampDelta);
  }
  // The unlit darkening comes after the theme adjustment, so it also applies to the theme colour.
  if (!gLampLit)
    for (int32_t i = 0; i < 3; ++i) AdjustColorLightness(&colours[i], kUnlitLampDelta);
}

}  // namespace

void DrawBevelBox(int16_t colourIndex) {
  SavedColours saved;
  Rect r = gScratchRect;
  // The shrink happens before the size check, so a box one pixel tall or wide returns with nothing
  // drawn.
  r.bottom = int16_t(r.bottom - 1);
  r.right = int16_t(r.right - 1);
  if (r.bottom <= r.top || r.right <= r.left) return;
  RGBColor face = TableColour(colourIndex);
  RGBBackColor(&face);
  EraseRect(&r);
  // Below kPanelColourLevel only the flat face is erased, with no light or dark edges.
  if (gScreenDepthIndex < kPanelColourLevel) return;
  DrawFaceEdges(r, face, false);
}

void DrawButtonFace(int16_t colourIndex, int16_t glyph, int32_t colourLevel, bool pressed, int16_t textOffset) {
  SavedColours saved;
  Rect r = gScratchRect;
  // Boxes under 3 pixels in either direction are skipped entirely.
  if (r.bottom - r.top < 3 || r.right - r.left < 3) return;
  RGBColor face = TableColour(colourIndex);
  RGBBackColor(&face);
  EraseRect(&r);
  // This level comes from the caller rather than gScreenDepthIndex; below it a black frame stands
  // in for the bevel.
  if (colourLevel >= kPanelColourLevel) {
    DrawFaceEdges(r, face, pressed);
  } else {
    RGBForeColor(&kBlack);
    FrameRect(&r);
  }
  int16_t h = int16_t((r.left + r.right) / 2);
  // Worked example: r.bottom 20, textOffset 0, not pressed gives v = 14, so the glyph spans rows
  // 11..17. A pressed face moves it down one pixel.
  int16_t v = int16_t(r.bottom - kGlyphHalf - 3 + textOffset + (pressed ? 1 : 0));
  DrawArrowGlyph(glyph, h, v);
}

void DrawPanelLamp() {
  SavedColours saved;
  Rect r = gScratchRect;
  if (gScreenDepthIndex < kPanelColourLevel) {
    RGBForeColor(&kBlack);
    FrameOval(&r);
    return;
  }
  RGBColor colours[3];
  LampColours(colours);
  RGBForeColor(&colours[0]);
  PaintOval(&r);
  InsetRect(&r, 1, 1);
  RGBForeColor(&colours[1]);
  PaintOval(&r);
  // The inner oval is inset by a quarter of the already inset size; a 12 x 12 lamp becomes 10 x 10
  // here, then 6 x 6.
  InsetRect(&r, int16_t((r.right - r.left) / 4), int16_t((r.bottom - r.top) / 4));
  RGBForeColor(&colours[2]);
  PaintOval(&r);
}

bool IsPanelLampLit() { return gLampLit; }

void SetPanelLampLit(bool lit) {
  gLampLit = lit;
  Rect lamp;
  GetStyleRect(kStyleLampRectCopy, &lamp);
  GWorldPtr strip = GetComposedStripImage();
  // The new state is stored even when there is no strip or lamp rectangle; only the redraw is
  // skipped.
  if (!strip || lamp.bottom <= lamp.top) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // DrawPanelLamp draws in gScratchRect, so it is saved here and restored before the port and
  // device are.
  Rect savedScratch = gScratchRect;
  SetGWorld(strip, nullptr);
  gScratchRect = lamp;
  DrawPanelLamp();
  gScratchRect = savedScratch;
  SetGWorld(port, device);
}
