/*
 * Converts between a knob's rectangle, the mouse position and a value, and draws the knob's
 * pointer. Angles grow clockwise from the knob's lower left, where value 0 sits. The mouse angle
 * becomes a pan or parameter value, and a value becomes a pointer end that DrawKnobPointer draws
 * from the centre of gScratchRect.
 */
#include "mixer/knobs/knob_geometry.h"

#include <cmath>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "base/arithmetic.h"
#include "base/event_records.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "toolkit/windows/window_appearance.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kKnobBackWithThumb = 20;
constexpr int16_t kKnobBack = 33;
constexpr int16_t kKnobPointerColour = 37;

double SineOfDegrees(double degrees) { return std::sin(degrees * kPi / 180.0); }

}  // namespace

Point KnobCentre(const Rect* knob) {
  Point centre;
  centre.h = int16_t((int32_t(knob->left) + knob->right) >> 1);
  centre.v = int16_t((int32_t(knob->top) + knob->bottom) >> 1);
  return centre;
}

int16_t KnobRadius(const Rect* knob) { return int16_t((int32_t(knob->right) - knob->left) / 2); }

double KnobAngleFromMouse(const Rect* knob) {
  Point centre = KnobCentre(knob);
  double dy = double(int32_t(gLastMousePoint.v) - centre.v);
  double dx = double(int32_t(gLastMousePoint.h) - centre.h);
  // In screen coordinates v grows downward, and adding 225 puts the lower left at 0: straight left
  // gives 180 + 225 - 360 = 45, straight up -90 + 225 = 135, and lower right 45 + 225 = 270.
  double a = std::atan2(dy, dx) / kPi * 180.0 + 225.0;
  if (a < 0) a += 360.0;
  if (a >= 360.0) a -= 360.0;
  // From 315 on, below the knob, the angle reads as 0.
  return a >= 315.0 ? 0.0 : a;
}

int32_t PanValueFromKnobAngle(double angle) {
  return ClampMidiByte(MulDivRound32(int32_t(angle), kPanKnobMaximum, kKnobTravel));
}

int32_t ParameterValueFromKnobAngle(double angle) {
  double v = angle * kParameterKnobMaximum / kKnobTravel;
  if (v < 0) return 0;
  if (v > kParameterKnobMaximum) return kParameterKnobMaximum;
  return int32_t(v);
}

int32_t KnobPointerDegrees(int32_t value, int32_t maximum) {
  if (maximum < 1) maximum = 1;
  // Value 0 gives -225 degrees, the lower left, which matches angle 0 of KnobAngleFromMouse.
  return MulDivRound32(value, kKnobTravel, maximum) - 225;
}

Point KnobPointerOffset(int32_t degrees, int16_t radius) {
  Point offset;
  // sin(d + 90) is cos(d), so -225 degrees at radius 10 gives h = -7 and v = 7 after truncation
  // toward zero.
  offset.h = int16_t(std::trunc(radius * SineOfDegrees(degrees + 90.0)));
  offset.v = int16_t(std::trunc(radius * SineOfDegrees(degrees)));
  return offset;
}

void DrawKnobPointer(int32_t value, int32_t maximum) {
  if (IsColourScreen()) SetPanelBackColor(gFaderThumbIcon ? kKnobBackWithThumb : kKnobBack);
  ThemeDrawingState state = nullptr;
  SaveThemeDrawingState(&state);
  Point centre = KnobCentre(&gScratchRect);
  MoveTo(centre.h, centre.v);
  Point end = KnobPointerOffset(KnobPointerDegrees(value, maximum), KnobRadius(&gScratchRect));
  SetForeColorIndex(kKnobPointerColour);
  PickContrastForeColor();
  PenSize(2, 2);
  Line(end.h, end.v);
  PenNormal();
  RestoreThemeDrawingState(state, true);
}
