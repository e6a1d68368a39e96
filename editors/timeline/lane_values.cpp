/*
 * Converts between controller values and y positions in a lane drawn in gScratchRect. Its base
 * sits kLaneBottomInset above the rect's bottom: value 0 lies at the base and the scale value at
 * the rect's top. Results are clamped to the QuickDraw 16-bit range, or to minimum..maximum when
 * going back to values.
 */
#include "editors/timeline/lane_values.h"

#include <algorithm>
#include <cstdlib>

#include "base/arithmetic.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

constexpr int32_t kBendCentre = 8192;

int32_t LaneBase() { return gScratchRect.bottom - kLaneBottomInset; }

}  // namespace

int32_t gLaneController = 0;

int16_t ValueToLaneY(int32_t value, int32_t scale) {
  int32_t b = LaneBase(), t = gScratchRect.top;
  // A zero or negative scale cannot be divided by, so a value lands either at the top or at the
  // base.
  if (scale <= 0) return int16_t(value >= kLaneFullScale ? t : b);  // no range: nothing to scale
  if (value >= scale) return int16_t(t);  // full scale, or no value at this place
  // Half the scale is added to round: a span of 100, value 50 and scale 128 give (5000 + 64) / 128
  // = 39, so y is 39 above the base.
  int64_t scaled = (int64_t(b - t) * value + std::abs(scale / 2)) / scale;
  return int16_t(std::clamp<int64_t>(b - scaled, INT16_MIN, INT16_MAX));
}

int16_t ValueToLaneY16K(int32_t value) { return ValueToLaneY(value, kLaneFullScale); }

int32_t LaneYToValue(int16_t y, int32_t maximum, int32_t minimum) {
  int16_t lane = GetLaneViewIndex();
  // The plugin parameter lane's range is raised by one step at the top.
  if (lane == kPluginParameterLaneIndex) ++maximum;
  int32_t b = LaneBase(), span = b - gScratchRect.top;
  // A lane with no height maps every y to the minimum.
  if (span <= 0) return minimum;
  int32_t v = MulDivRound(b - y, maximum - minimum, span);
  v = std::clamp(v, minimum, std::max(minimum, maximum));
  // Bend values in the same 128-value block as the centre (8192..8319) snap to 8192, so a drag
  // near the middle hits the exact centre.
  if (lane == kPitchBendLaneIndex && (v >> 7) == (kBendCentre >> 7)) v = kBendCentre;
  return v;
}

int32_t LaneYToValue16K(int16_t y) { return LaneYToValue(y, kLaneFullScale, 0); }
