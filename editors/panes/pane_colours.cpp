/*
 * Sets QuickDraw pens and colours for the panes from the style colour table on colour screens.
 * Without colour, or without a table entry, it falls back to patterns and to black or white. Each
 * line pen starts from PenNormal, so no earlier pattern or size carries over.
 */
#include "editors/panes/pane_colours.h"

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/window_appearance.h"

namespace {

// Sparse dots for the beat lines on screens without colour.
constexpr Pattern kSparseDots{{0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}};

}  // namespace

RGBColor PaneColour(int16_t n, const RGBColor& fallback) {
  RGBColor rgb;
  return IsColourScreen() && GetStyleColour(n, &rgb) ? rgb : fallback;
}

void SetPaneForeColour(int16_t n) {
  RGBColor rgb;
  if (IsColourScreen() && GetStyleColour(n, &rgb)) RGBForeColor(&rgb);
  else ForeColor(blackColor);
}

void SetPaneBackColour(int16_t n) {
  RGBColor rgb;
  if (IsColourScreen() && GetStyleColour(n, &rgb)) RGBBackColor(&rgb);
  else BackColor(whiteColor);
}

void SetInfoPanelColors() {
  SetPaneBackColour(kInfoPanelBackColour);
  SetPaneForeColour(kInfoPanelTextColour);
}

namespace {

// Colour n on colour screens, else the pattern (none: solid).
void SetLinePen(int16_t n, const Pattern* pattern) {
  PenNormal();
  // On a colour screen the pattern is never used; a missing table entry gives black.
  if (IsColourScreen()) SetPaneForeColour(n);
  else if (pattern) PenPat(pattern);
  else ForeColor(blackColor);
}

}  // namespace

void SetBarPen() {
  Pattern gray;
  // The QuickDraw globals' gray pattern is the monochrome bar line.
  SetLinePen(kBarLineColour, GetQDGlobalsGray(&gray));
}

void SetBeatPen() { SetLinePen(kBeatLineColour, &kSparseDots); }

void SetSubdivisionPen() {
  Pattern gray;
  SetLinePen(kSubdivisionLineColour, GetQDGlobalsGray(&gray));
}

void SetRulerPen() { SetLinePen(kRulerLineColour, nullptr); }
