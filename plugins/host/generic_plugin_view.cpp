/*
 * Draws the generic parameter view and handles clicks in it, using fixed pixel geometry. The
 * header is 22 pixels, each row is 22 pixels, and the number of rows per page comes from the
 * content height. The page lives in record->page and is copied to instance->editorPage when the
 * page is turned. Each draw or click stores a hash of the page's values in record->drawnValues; a
 * caller can compare it with GenericViewValueSum to find a stale view. A slider gesture resets the
 * mixer's redraw range, records its first and last values as automation, and redraws the range at
 * the end.
 */
#include "plugins/host/generic_plugin_view.h"
#include "plugins/host/plugin_host_hooks.h"

#include <algorithm>
#include <cstring>

#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/host/vst_host_callback.h"

namespace {

// Layout in pixels: the view is 440 wide; names start at 8 and are 140 wide; sliders start at 154
// and are 160 by 10; value text starts at 322.
constexpr int16_t kViewWidth = 440;
constexpr int16_t kHeaderHeight = 22;
constexpr int16_t kRowHeight = 22;
constexpr int16_t kNameLeft = 8;
constexpr int16_t kNameWidth = 140;
constexpr int16_t kSliderLeft = 154;
constexpr int16_t kSliderWidth = 160;
constexpr int16_t kSliderHeight = 10;
constexpr int16_t kValueLeft = 322;
constexpr int16_t kArrowWidth = 16;
constexpr short kViewFontSize = 10;

int32_t ParameterCount(const PluginInstance* instance) { return int32_t(instance->parameterCount); }

// Index of the page's first parameter: page 2 with 5 rows per page starts at parameter 10.
int32_t FirstOnPage(const PluginWindowRecord* record, const Rect& content) {
  return int32_t(record->page) * GenericViewRowsPerPage(content);
}

// Row 0 starts just under the header. With content.top 0, row 0 is at 22 and row 3 is at 88.
int16_t RowTop(const Rect& content, int32_t row) {
  return int16_t(content.top + kHeaderHeight + row * kRowHeight);
}

// Draws C text at the pen, cut to `width` pixels.
void DrawClipped(const char* text, int16_t width) {
  // The C text becomes a length-prefixed string capped at 255 bytes. It is then shortened one byte
  // at a time until it fits the width, and a string cut to nothing draws nothing.
  Str255 s;
  size_t length = std::min<size_t>(std::strlen(text), 255);
  std::memcpy(s + 1, text, length);
  s[0] = uint8_t(length);
  while (s[0] > 0 && StringWidth(s) > width) --s[0];
  DrawString(s);
}

void DrawArrow(const Rect& r, bool forward, bool enabled) {
  FrameRect(&r);
  // A disabled arrow is drawn as an empty frame.
  if (!enabled) return;
  int16_t mid = int16_t((r.top + r.bottom) / 2);
  // The chevron's tip is 4 pixels in from the side it points to and its back is 5 in from the
  // other side. Its lines run from 3 below the top to 4 above the bottom.
  int16_t tip = forward ? int16_t(r.right - 4) : int16_t(r.left + 4);
  int16_t back = forward ? int16_t(r.left + 5) : int16_t(r.right - 5);
  MoveTo(back, int16_t(r.top + 3));
  LineTo(tip, mid);
  LineTo(back, int16_t(r.bottom - 4));
}

void DrawHeader(PluginInstance* instance, PluginWindowRecord* record, const Rect& content) {
  uint8_t name[64] = {};
  // The name comes back length-prefixed and is copied into C text for DrawClipped.
  GetPluginInstanceName(instance, name);
  MoveTo(int16_t(content.left + kNameLeft), int16_t(content.top + 15));
  char text[64] = {};
  std::memcpy(text, name + 1, name[0]);
  // The name leaves 120 pixels at the right for the arrows.
  DrawClipped(text, int16_t(kViewWidth - 120));
  int32_t pages = GenericViewPageCount(instance, content);
  if (pages > 1) {
    // The back arrow is enabled only after the first page, and the forward arrow only before the
    // last.
    DrawArrow(GenericViewArrowRect(content, false), false, record->page > 0);
    DrawArrow(GenericViewArrowRect(content, true), true, record->page + 1 < pages);
  }
  MoveTo(content.left, int16_t(content.top + kHeaderHeight - 1));
  LineTo(content.right, int16_t(content.top + kHeaderHeight - 1));
}

void DrawSlider(const Rect& track, float value) {
  Rect r = track;
  EraseRect(&r);
  FrameRect(&r);
  // The thumb's x comes from the value clamped to 0..1 over the track width less 1. On track
  // 154..314, a value of 0.5 gives 154 + 79.5, truncated to 233.
  int16_t x = int16_t(r.left + std::clamp(value, 0.0f, 1.0f) * float(r.right - r.left - 1));
  Rect filled{int16_t(r.top + 2), int16_t(r.left + 2), int16_t(r.bottom - 2), x};
  if (filled.right > filled.left) PaintRect(&filled);
  // The thumb is 5 pixels wide around x and reaches 3 beyond the track. It is erased first so it
  // covers the filled bar.
  Rect thumb{int16_t(r.top - 3), int16_t(x - 2), int16_t(r.bottom + 3), int16_t(x + 3)};
  EraseRect(&thumb);
  FrameRect(&thumb);
}

void DrawRow(PluginInstance* instance, int32_t index, const Rect& content, int32_t row) {
  int16_t top = RowTop(content, row);
  Rect band{top, content.left, int16_t(top + kRowHeight), content.right};
  // The whole row band is erased first, so shorter new text leaves nothing behind.
  EraseRect(&band);
  char text[96] = {};
  GetParameterName(instance, index, text, int32_t(sizeof text));
  MoveTo(int16_t(content.left + kNameLeft), int16_t(top + 15));
  DrawClipped(text, kNameWidth);
  DrawSlider(GenericViewSliderRect(content, row), GetPluginParameterChecked(instance, index));
  char value[64] = {}, label[32] = {};
  GetParameterValueText(instance, index, value, int32_t(sizeof value), nullptr);
  GetParameterLabel(instance, index, label, int32_t(sizeof label));
  // The space is added only when there is a label ("0.50" and "dB" make "0.50 dB"). The strncat
  // bounds keep the result terminated inside its 64 bytes.
  if (label[0] != 0) std::strncat(value, " ", sizeof value - std::strlen(value) - 1);
  std::strncat(value, label, sizeof value - std::strlen(value) - 1);
  MoveTo(int16_t(content.left + kValueLeft), int16_t(top + 15));
  DrawClipped(value, int16_t(content.right - content.left - kValueLeft - 4));
}

float SliderValueAt(const Rect& track, int16_t x) {
  // This is the inverse of DrawSlider's mapping: x 233 on track 154..314 gives 79/159, about
  // 0.497. A track with no width gives 0.
  float span = float(track.right - track.left - 1);
  return span <= 0.0f ? 0.0f : std::clamp(float(x - track.left) / span, 0.0f, 1.0f);
}

// The gesture's value is recorded as a point of the plug-in's rack, at the song's position.
void RecordGesture(PluginInstance* instance, int32_t index, float value, bool first) {
  int32_t position = -1;
  // Without a rack, or at a negative position, nothing is recorded.
  if (!FindRackForInstance(instance, &position) || position < 0) return;
  RecordParameterAutomation(value, instance, position, index, kAutomationTimeNow, false, first);
}

void SetFromSlider(PluginInstance* instance, int32_t index, float value, const Rect& content, int32_t row) {
  // An unchanged value skips both the set and the redraw, so a drag that does not move the value
  // makes no calls.
  if (value == GetPluginParameterChecked(instance, index)) return;
  SetPluginParameterChecked(instance, index, value, kSetParameterRedrawStrip);
  DrawRow(instance, index, content, row);
}

// The mixer's strips that the gesture touches are gathered from its start and redrawn at its
// end.
void FollowSlider(PluginInstance* instance, int32_t index, const Rect& content, int32_t row, Point where) {
  Rect track = GenericViewSliderRect(content, row);
  ResetPluginMixerRange();
  RecordGesture(instance, index, GetPluginParameterChecked(instance, index), true);
  ParameterDescription info;
  // A boolean parameter toggles once at the 0.5 threshold and does not follow the drag.
  if (GetParameterInfo(instance, index, &info) == noErr && info.unit == kParameterUnitBoolean) {
    SetFromSlider(instance, index, GetPluginParameterChecked(instance, index) > 0.5f ? 0.0f : 1.0f, content, row);
  } else {
    SetFromSlider(instance, index, SliderValueAt(track, where.h), content, row);
    // The loop runs until the button is released or tracking is cancelled. A tracking error ends
    // it early, but the last value is still recorded below.
    for (MouseTrackingResult result = 0; result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;) {
      UInt32 modifiers = 0;
      if (TrackMouseLocationWithOptions(nullptr, 0, kEventDurationForever, &where, &modifiers, &result) != noErr) break;
      SetFromSlider(instance, index, SliderValueAt(track, where.h), content, row);
    }
  }
  RecordGesture(instance, index, GetPluginParameterChecked(instance, index), false);
  RedrawPluginMixerRange();
}

bool TurnPage(PluginInstance* instance, PluginWindowRecord* record, Point where, const Rect& content) {
  int32_t pages = GenericViewPageCount(instance, content);
  // With a single page, a click in the header does nothing.
  if (pages <= 1) return false;
  Rect back = GenericViewArrowRect(content, false), forward = GenericViewArrowRect(content, true);
  int32_t page = record->page;
  // A click on a disabled arrow, or beside both arrows, answers false and leaves the page as it
  // was.
  if (PtInRect(where, &back) && page > 0) --page;
  else if (PtInRect(where, &forward) && page + 1 < pages) ++page;
  else return false;
  record->page = int16_t(page);
  instance->editorPage = record->page;
  DrawGenericView(instance, record, content);
  return true;
}

}  // namespace

Rect GetGenericViewRect(PluginInstance* instance) {
  // The height is capped at 24 rows. 30 parameters give 22 + 24 × 22 + 6 = 556, and 3 parameters
  // give 94.
  int32_t rows = instance ? std::min(ParameterCount(instance), kGenericViewMaxRows) : 0;
  if (rows <= 0) return Rect{0, 0, 0, 0};
  return Rect{0, 0, int16_t(kHeaderHeight + rows * kRowHeight + 6), kViewWidth};
}

int32_t GenericViewRowsPerPage(const Rect& content) {
  // A content area 200 high holds (200 − 22) / 22 = 8 rows; a shorter one still gets 1.
  return std::max(1, (content.bottom - content.top - kHeaderHeight) / kRowHeight);
}

int32_t GenericViewPageCount(PluginInstance* instance, const Rect& content) {
  int32_t rows = GenericViewRowsPerPage(content);
  // Rounds up: 30 parameters at 8 rows per page make 4 pages, and no parameters still make 1.
  return std::max(1, (ParameterCount(instance) + rows - 1) / rows);
}

Rect GenericViewArrowRect(const Rect& content, bool forward) {
  // The forward arrow spans right−22 to right−6; the back arrow sits 20 further left, at right−42
  // to right−26.
  int16_t right = int16_t(content.right - 6 - (forward ? 0 : kArrowWidth + 4));
  return Rect{int16_t(content.top + 3), int16_t(right - kArrowWidth), int16_t(content.top + kHeaderHeight - 3), right};
}

Rect GenericViewSliderRect(const Rect& content, int32_t row) {
  // The slider is centred in its row, (22 − 10) / 2 = 6 pixels below the row's top.
  int16_t top = int16_t(RowTop(content, row) + (kRowHeight - kSliderHeight) / 2);
  int16_t left = int16_t(content.left + kSliderLeft);
  return Rect{top, left, int16_t(top + kSliderHeight), int16_t(left + kSliderWidth)};
}

void DrawGenericView(PluginInstance* instance, PluginWindowRecord* record, const Rect& content) {
  Rect all = content;
  EraseRect(&all);
  if (!instance || !record) return;
  TextFont(0);
  TextSize(kViewFontSize);
  int32_t pages = GenericViewPageCount(instance, content);
  // A stored page out of range for the current page count is clamped to the last page, or to 0.
  if (record->page >= pages) record->page = int16_t(pages - 1);
  if (record->page < 0) record->page = 0;
  DrawHeader(instance, record, content);
  int32_t first = FirstOnPage(record, content), rows = GenericViewRowsPerPage(content);
  for (int32_t row = 0; row < rows && first + row < ParameterCount(instance); ++row)
    DrawRow(instance, first + row, content, row);
  // The hash of the values just drawn is stored for later comparison with GenericViewValueSum.
  record->drawnValues = GenericViewValueSum(instance, record, content);
}

bool GenericViewClick(PluginInstance* instance, PluginWindowRecord* record, Point where, const Rect& content) {
  if (!instance || !record) return false;
  // Clicks in the header go only to the page arrows.
  if (where.v < content.top + kHeaderHeight) return TurnPage(instance, record, where, content);
  int32_t row = (where.v - content.top - kHeaderHeight) / kRowHeight;
  int32_t index = FirstOnPage(record, content) + row;
  // Clicks below the page's last row, or past the last parameter, are ignored.
  if (row >= GenericViewRowsPerPage(content) || index >= ParameterCount(instance)) return false;
  Rect track = GenericViewSliderRect(content, row);
  // The hit area reaches 4 pixels beyond the track on each side.
  InsetRect(&track, -4, -4);
  if (!PtInRect(where, &track)) return false;
  // The font is set here because FollowSlider redraws rows while the mouse moves.
  TextFont(0);
  TextSize(kViewFontSize);
  FollowSlider(instance, index, content, row, where);
  // The hash is refreshed so the values set by the gesture do not count as stale.
  record->drawnValues = GenericViewValueSum(instance, record, content);
  return true;
}

uint32_t GenericViewValueSum(PluginInstance* instance, const PluginWindowRecord* record, const Rect& content) {
  if (!instance || !record) return 0;
  uint32_t sum = 0;
  int32_t first = FirstOnPage(record, content), rows = GenericViewRowsPerPage(content);
  // Only the parameters on the current page enter the sum.
  for (int32_t i = first; i < first + rows && i < ParameterCount(instance); ++i) {
    float value = GetPluginParameterChecked(instance, i);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // A polynomial hash that wraps at 2^32; the position of a value affects its weight in the sum,
    // as well as its bits.
    sum = sum * 31u + bits;
  }
  return sum;
}
