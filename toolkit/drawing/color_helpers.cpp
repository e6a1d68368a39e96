/*
 * Colour helpers over the current QuickDraw port. Most colour calls pass through only while the
 * colour-drawing bit of gAppState word 0 is set, so a black-and-white run keeps the port's
 * colours. Lightness changes go through a private HSL conversion with every component scaled to
 * 0..1. The highlight helpers choose their work from gScreenDepthIndex. GetPaletteColor hands out
 * one static RGBColor, and SaveThemeDrawingState and RestoreThemeDrawingState share
 * gThemeStateDepth, so each save is meant to be followed by one restore with dispose.
 */
#include "toolkit/drawing/color_helpers.h"

#include <algorithm>

#include "platform/dialogs/color_picker.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "base/app_state.h"
#include "base/program_palette.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"

// Raised by each SaveThemeDrawingState and lowered only by a restore with dispose, so a restore
// without dispose leaves it as it was.
int32_t gThemeStateDepth = 0;

namespace {

// Half-width of the band on the summed luminance (0..196605) within which PickContrastForeColor
// changes the fore colour.
constexpr int32_t kContrastBand = 26367;
constexpr int32_t kLightLuminance = 61439;

// Clamps to a 16-bit component: 70000 gives 65535 and -5 gives 0.
uint16_t Clamp16(int32_t v) { return uint16_t(std::clamp(v, 0, 65535)); }

struct Hsl {
  double h, s, l;
};

// Hue, saturation and lightness all come out in 0..1, and a grey (max equals min) keeps hue and
// saturation at 0; pure red gives l 0.5, s 1 and h 0.
Hsl ToHsl(const RGBColor& c) {
  double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out{0, 0, (mx + mn) / 2};
  double d = mx - mn;
  if (d <= 0) return out;
  out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  // Adding 6 keeps the hue non-negative when blue is above green, before the division by 6.
  if (mx == r) out.h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g) out.h = (b - r) / d + 2;
  else out.h = (r - g) / d + 4;
  out.h /= 6;
  return out;
}

double HueToRgb(double p, double q, double t) {
  // Wraps the shifted hue back into 0..1, since FromHsl passes h + 1/3 and h - 1/3.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

RGBColor FromHsl(const Hsl& c) {
  // Rounds to the nearest 16-bit value, so 0.5 gives 32768.
  auto component = [](double v) { return Clamp16(int32_t(v * 65535.0 + 0.5)); };
  if (c.s <= 0) return RGBColor{component(c.l), component(c.l), component(c.l)};
  double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  double p = 2 * c.l - q;
  return RGBColor{component(HueToRgb(p, q, c.h + 1.0 / 3)), component(HueToRgb(p, q, c.h)),
                  component(HueToRgb(p, q, c.h - 1.0 / 3))};
}

}  // namespace

bool IsColorDrawingOn() { return gAppState[0] & kAppWord0ColourDrawing; }

void SetForeRGBIfColor(const RGBColor* rgb) {
  if (IsColorDrawingOn()) RGBForeColor(rgb);
}

void SetBackRGBIfColor(const RGBColor* rgb) {
  if (IsColorDrawingOn()) RGBBackColor(rgb);
}

void SetBackWhite() {
  Pattern white;
  BackPat(GetQDGlobalsWhite(&white));
  static constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  SetBackRGBIfColor(&kWhite);
}

const RGBColor* GetPaletteColor(int32_t n) {
  static RGBColor result;
  uint16_t rgb[3];
  GetPaletteColor(n, rgb);
  result = RGBColor{rgb[0], rgb[1], rgb[2]};
  return &result;
}

void SetPaletteColorIfColor(int32_t n, bool back) {
  if (!IsColorDrawingOn()) return;
  if (back) RGBBackColor(GetPaletteColor(n));
  else RGBForeColor(GetPaletteColor(n));
}

// Ranges over 0..196605, with white at the top.
int32_t GetColorLuminance(const RGBColor* rgb) {
  return int32_t(rgb->red) + int32_t(rgb->green) + int32_t(rgb->blue);
}

// The threshold is 98302, which is half of the greatest sum rounded down.
bool IsDarkColor(const RGBColor* rgb) { return GetColorLuminance(rgb) < 3 * 65535 / 2; }

void BlendRGB(RGBColor* out, const RGBColor* a, const RGBColor* b, int32_t percent) {
  // Integer division truncates, so blending red 0 toward 65535 at 50 gives 32767; percent 0 gives
  // a, 100 gives b, and results outside 0..65535 are clamped per component.
  auto mix = [percent](int32_t x, int32_t y) { return Clamp16(x + (y - x) * percent / 100); };
  *out = RGBColor{mix(a->red, b->red), mix(a->green, b->green), mix(a->blue, b->blue)};
}

void AdjustColorLightness(RGBColor* rgb, int32_t delta) {
  Hsl c = ToHsl(*rgb);
  int32_t lightness = std::clamp(int32_t(c.l * 65535.0 + 0.5) + delta, 0, 65535);
  c.l = lightness / 65535.0;
  *rgb = FromHsl(c);
}

void PickContrastForeColor() {
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  int32_t difference = GetColorLuminance(&fore) - GetColorLuminance(&back);
  // Fore and back colours apart by more than the band are kept: black on a back colour summing
  // 30000 differs by 30000 and is left alone.
  if (difference > kContrastBand || difference < -kContrastBand) return;
  // A fore colour summing above 61439 loses half the lightness range; any other colour gets 24576
  // added to each component, so black on black becomes a grey of 24576 each.
  if (GetColorLuminance(&fore) > kLightLuminance) {
    AdjustColorLightness(&fore, -32768);
  } else {
    fore.red = Clamp16(fore.red + 24576);
    fore.green = Clamp16(fore.green + 24576);
    fore.blue = Clamp16(fore.blue + 24576);
  }
  RGBForeColor(&fore);
}

void RGB8ToRGBColor(const uint8_t* rgb8, RGBColor* out) {
  *out = RGBColor{uint16_t(rgb8[0] * 257), uint16_t(rgb8[1] * 257), uint16_t(rgb8[2] * 257)};
}

void RGBColorToRGB8(const RGBColor* in, uint8_t* rgb8) {
  // Rounds to the nearest byte: 65535 gives 255 and 32768 gives 128.
  auto narrow = [](uint16_t c) { return uint8_t((uint32_t(c) * 255 + 32767) / 65535); };
  rgb8[0] = narrow(in->red);
  rgb8[1] = narrow(in->green);
  rgb8[2] = narrow(in->blue);
}

bool PickColorWithDialog(ConstStr255Param prompt, uint8_t* rgb8) {
  RGBColor in, out;
  RGB8ToRGBColor(rgb8, &in);
  // A zero Point lets the picker choose its place; on cancel the bytes stay as they were.
  if (!GetColor(Point{}, prompt, &in, &out)) return false;
  RGBColorToRGB8(&out, rgb8);
  return true;
}

namespace {

// The highlight colour as back colour, with black or white as a readable fore colour.
void SetHiliteBackAndContrast() {
  RGBColor hilite;
  LMGetHiliteRGB(&hilite);
  RGBBackColor(&hilite);
  static constexpr RGBColor kBlack{0, 0, 0};
  static constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  // A dark highlight gets white text and a light one gets black.
  RGBForeColor(IsDarkColor(&hilite) ? &kWhite : &kBlack);
}

}  // namespace

void SetHiliteBackColor() {
  // Only screens with depth index above 2 get the colours, but every depth gets text mode 0.
  if (gScreenDepthIndex > 2) {
    Pattern white;
    BackPat(GetQDGlobalsWhite(&white));
    SetHiliteBackAndContrast();
  }
  TextMode(0);
}

void SetHiliteColors() {
  if (gScreenDepthIndex > 0) SetHiliteBackAndContrast();
}

// Clears bit 7 of the low-memory highlight mode, which in QuickDraw makes the next invert draw in
// the highlight colour.
void ClearHiliteModeBit() { LMSetHiliteMode(uint8_t(LMGetHiliteMode() & 127)); }

void InvertScratchRect() {
  ClearHiliteModeBit();
  InvertRect(&gScratchRect);
}

// Without the highlight-colour preference, the rectangle is simply inverted.
void InvertScratchRectIfHilite() {
  if (gAppState[0] & kAppWord0HighlightColour) InvertScratchRect();
  else InvertRect(&gScratchRect);
}

void InvertScratchRoundRect(int16_t radius) {
  ClearHiliteModeBit();
  InvertRoundRect(&gScratchRect, radius, radius);
}

void SaveThemeDrawingState(ThemeDrawingState* state) {
  GetThemeDrawingState(state);
  ++gThemeStateDepth;
}

void RestoreThemeDrawingState(ThemeDrawingState state, bool dispose) {
  // A null state does nothing and leaves the count untouched.
  if (!state) return;
  if (!dispose) {
    SetThemeDrawingState(state, false);
    return;
  }
  // A state restored with dispose is always disposed, so that none is left behind, and
  // the count never goes below zero.
  if (gThemeStateDepth >= 1) SetThemeDrawingState(state, true);
  else DisposeThemeDrawingState(state);
  if (gThemeStateDepth > 0) --gThemeStateDepth;
}
