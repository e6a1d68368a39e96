/*
 * Draws the info panel's tempo area: the arrow buttons, the framed tempo number, and the slider
 * with its knob. Positions come from fixed panel coordinates. The knob's place is kept in
 * gTempoKnobPosition and maps linearly onto tempos from 12.0 to 300.0 beats per minute. Several
 * helpers pass rectangles through the shared gScratchRect, so RedrawCounter saves and restores
 * that rectangle around its drawing.
 */
#include "toolkit/windows/tempo_display.h"

#include <algorithm>

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/appearance.h"
#include "sequencer/midi/midi_utilities.h"
#include "sequencer/transport/tempo_factor.h"
#include "sequencer/transport/transport_tempo.h"
#include "base/arithmetic.h"
#include "base/position_formats.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/counter_display.h"
#include "toolkit/windows/info_panel.h"

// Pixels from the slider's left to the knob's left edge, ranging from 0 to the slider width.
int16_t gTempoKnobPosition = 0;
int16_t gTempoSliderWidth = kDefaultTempoSliderWidth;
int16_t gTempoKnobIcon = 0;

namespace {

constexpr int16_t kDisplayLeft = 22, kDisplayTop = 50, kDisplayWidth = 36, kDisplayHeight = 13;
constexpr int16_t kArrowTop = 50, kArrowSize = 13;
constexpr int16_t kDownArrowLeft = 1, kUpArrowLeft = 60;
constexpr int16_t kValueTextSize = 10;
constexpr int16_t kValueBaselineLift = 3;
// The theme's colours for the number: a brush and a text colour of the program's table.
constexpr ThemeBrush kTempoThemeBrush = 53;
constexpr ThemeTextColor kTempoThemeText = 44;
// Seven vertices for each glyph, 10 wide (0..9) and 13 high (0..12), offset from the glyph's top
// left.
constexpr int16_t kArrowPoints[2][7][2] = {
    {{0, 3}, {4, 3}, {4, 0}, {9, 6}, {4, 12}, {4, 9}, {0, 9}},  // right
    {{9, 3}, {5, 3}, {5, 0}, {0, 6}, {5, 12}, {5, 9}, {9, 9}},  // left
};

void FillArrow(const int16_t (&points)[7][2], int16_t h, int16_t v) {
  PolyHandle poly = OpenPoly();
  MoveTo(int16_t(h + points[0][0]), int16_t(v + points[0][1]));
  for (int i = 1; i < 7; ++i) LineTo(int16_t(h + points[i][0]), int16_t(v + points[i][1]));
  // The outline returns to its first vertex to close the polygon before it is filled.
  LineTo(int16_t(h + points[0][0]), int16_t(v + points[0][1]));
  ClosePoly();
  Pattern black;
  FillPoly(poly, GetQDGlobalsBlack(&black));
  // The polygon is disposed of after each fill, so nothing is kept between draws.
  KillPoly(poly);
}

void GetKnobRect(int16_t position, Rect* rect) {
  int16_t left = int16_t(kTempoSliderLeft + position);
  *rect = Rect{kTempoSliderTop, left, kTempoSliderBottom, int16_t(left + kTempoKnobWidth)};
}

// The slider's width, never below 1 (it divides).
int16_t SliderWidth() { return std::max<int16_t>(gTempoSliderWidth, 1); }

void EraseKnob() {
  // The knob's rectangle is built in gScratchRect, and the background is restored over it there.
  GetKnobRect(gTempoKnobPosition, &gScratchRect);
  RestoreBackgroundInScratch();
}

}  // namespace

void GetTempoDisplayRect(Rect* rect) {
  *rect = Rect{kDisplayTop, kDisplayLeft, int16_t(kDisplayTop + kDisplayHeight), int16_t(kDisplayLeft + kDisplayWidth)};
}

void SetArrowRect(int16_t h) { gScratchRect = Rect{kArrowTop, h, int16_t(kArrowTop + kArrowSize), int16_t(h + kArrowSize)}; }

void SetTempoArrowRect(int16_t which) { SetArrowRect(which == kTempoArrowDown ? kDownArrowLeft : kUpArrowLeft); }

// The width adds the knob's width, so that a knob at the full position still lies inside the
// rectangle: 72 + 7 = 79 pixels by default.
void GetTempoSliderRect(Rect* rect) {
  *rect = Rect{kTempoSliderTop, kTempoSliderLeft, kTempoSliderBottom,
               int16_t(kTempoSliderLeft + SliderWidth() + kTempoKnobWidth)};
}

void DrawRightArrow(int16_t h, int16_t v) { FillArrow(kArrowPoints[0], h, v); }

void DrawLeftArrow(int16_t h, int16_t v) { FillArrow(kArrowPoints[1], h, v); }

void DrawTempoArrow(int16_t which, bool pressed) {
  SetTempoArrowRect(which);
  Rect r = gScratchRect;
  EraseRect(&r);
  ForeColor(blackColor);
  // The glyph starts 2 pixels inside the rectangle. The down arrow uses the left-pointing glyph
  // and the up arrow the right-pointing one.
  if (which == kTempoArrowDown) DrawLeftArrow(int16_t(r.left + 2), r.top);
  else DrawRightArrow(int16_t(r.left + 2), r.top);
  if (!pressed) return;
  // An XOR paint over the drawn glyph inverts the whole rectangle to show the press.
  PenMode(patXor);
  PaintRect(&r);
  PenNormal();
}

void DrawTempoValue(int32_t value, int16_t h, int16_t v, bool noPad) {
  Str255 text;
  // The returned pad moves the text right by that many widths of '0', so numbers with fewer digits
  // stay right-aligned; noPad keeps them at h.
  int16_t pad = AppendDotToNumber(text, std::min(value, kHighestShownTempo));
  if (!noPad && pad > 0) h = int16_t(h + pad * CharWidth('0'));
  MoveTo(h, v);
  DrawString(text);
}

void DrawCounter(int32_t value) {
  ThemeDrawingState saved = nullptr;
  bool theme = IsColorDrawingOn();
  // The theme state is saved only when colour drawing is on, and restored only in that case.
  if (theme) {
    SaveThemeDrawingState(&saved);
    SetThemeBackground(kTempoThemeBrush, 32, true);
    SetThemeTextColor(kTempoThemeText, 32, true);
  }
  // Copy mode lets the new digits overwrite the old ones without leaving traces.
  TextMode(srcCopy);
  TextSize(kValueTextSize);
  Rect r;
  GetTempoDisplayRect(&r);
  EraseRect(&r);
  FrameRect(&r);
  DrawTempoValue(value, int16_t(r.left + 2), int16_t(r.bottom - kValueBaselineLift), false);
  if (theme) RestoreThemeDrawingState(saved, true);
}

void DrawTempoSlider() {
  // The groove is inset 3 pixels top and bottom and runs from the knob's centre at position 0 to
  // its centre at the full width.
  Rect groove{int16_t(kTempoSliderTop + 3), int16_t(kTempoSliderLeft + kTempoKnobWidth / 2),
              int16_t(kTempoSliderBottom - 3), int16_t(kTempoSliderLeft + SliderWidth() + kTempoKnobWidth / 2 + 1)};
  ForeColor(blackColor);
  FrameRect(&groove);
}

void DrawTempoKnob() {
  GetKnobRect(gTempoKnobPosition, &gScratchRect);
  // The knob's rectangle is left in gScratchRect for whichever of the two drawings is used.
  if (gTempoKnobIcon != 0) {
    PlotColorIcon(gTempoKnobIcon);
    return;
  }
  ForeColor(blackColor);
  PaintRect(&gScratchRect);
}

void UpdateTempoSlider(int32_t tempo) {
  int16_t width = SliderWidth();
  // Tenths are mapped onto pixels and clamped. Tempo 1560 with width 72 gives (1560 − 120)·72/2880
  // = 36; tempos below 12.0 pin to 0 and those above 300.0 pin to the width.
  int32_t position = std::clamp<int32_t>(MulDivRound(tempo - kSliderLowestTempo, width, kSliderTempoSpan), 0, width);
  MoveTempoKnob(int16_t(position));
}

void MoveTempoKnob(int16_t position) {
  // The old knob is erased only when the knob moves. The groove is always redrawn because erasing
  // can cut into it.
  if (position != gTempoKnobPosition) EraseKnob();
  gTempoKnobPosition = position;
  DrawTempoSlider();
  DrawTempoKnob();
}

void RedrawTempoDisplay() {
  int32_t scaled = GetScaledTempo();
  UpdateTempoSlider(scaled);
  DrawCounter(scaled);
}

void RedrawCounter(uint16_t factor) {
  // The factor is set before the panel check, so it changes even when nothing is drawn.
  SetTempoFactor(factor);
  if (!GetAppWindowRef(&gInfoPanelRecord)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The drawing below overwrites gScratchRect, and this copy gives the caller its rectangle back.
  Rect savedScratch = gScratchRect;
  SetPortToAppWindow(&gInfoPanelRecord);
  BeginScreenDrawing();
  ClipToInfoPanel();
  RedrawTempoDisplay();
  EndScreenDrawing();
  gScratchRect = savedScratch;
  if (saved) SetPort(saved);
}

void DrawCounterTempoArea() {
  // Recording the shown tempo lets the counter's drawing tell when the tempo has changed since
  // this draw.
  gCounterShownTempo = GetScaledTempo();
  Rect slider;
  GetTempoSliderRect(&slider);
  // The slider's whole strip is cleared to the background before the arrows, groove, knob and
  // number are drawn again.
  gScratchRect = slider;
  RestoreBackgroundInScratch();
  DrawTempoArrow(kTempoArrowDown, false);
  DrawTempoArrow(kTempoArrowUp, false);
  RedrawTempoDisplay();
}
