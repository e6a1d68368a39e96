/*
 * Wraps the Control Manager calls on a window record's scroll bars and maps list rows onto the
 * bars' 16-bit values. Every bar call finds its target through Bar: the ControlRef passed in
 * first, else the record's horizontal or vertical bar. When neither exists it does nothing or
 * returns 0. Long lists keep their range in scaled steps: SetEventListScrollRange picks a scale,
 * and GetScrollBarRow, SetScrollBarRow and ScrollBarValueForRow must be given that same scale to
 * convert between rows and bar values. ScrollListByPart drives a list window's scrolling through
 * procedures the caller supplies.
 */
#include "toolkit/windows/window_scroll_bars.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/system/gestalt.h"
#include "toolkit/windows/window_sizing.h"

namespace {

constexpr SInt32 kViewSizeAppearanceVersion = 0x0110;

// A non-null control is used even when w is null, so a caller without a record can pass the bar
// itself.
ControlRef Bar(const AppWindow* w, ControlRef control, bool horizontal) {
  if (control) return control;
  if (!w) return nullptr;
  return horizontal ? w->hScrollBar : w->vScrollBar;
}

// A failed Gestalt leaves version at 0, which counts as too old, so the view size is then left
// unset.
bool AppearanceHasViewSize() {
  SInt32 version = 0;
  return Gestalt(gestaltAppearanceVersion, &version) == noErr && version >= kViewSizeAppearanceVersion;
}

}  // namespace

// The control goes into the record before *global is written. The same action pointer is kept both
// as the reference, which GetAppWindowControlAction reads back, and as the tracking action.
ControlRef NewAppWindowControl(AppWindow* w, int16_t id, bool horizontal, ControlRef* global,
                               ControlActionUPP action) {
  WindowRef window = GetAppWindowRef(w);
  ControlRef control = window ? GetNewControl(id, window) : nullptr;
  if (!control) return nullptr;
  (horizontal ? w->hScrollBar : w->vScrollBar) = control;
  if (global) *global = control;
  SetControlReference(control, reinterpret_cast<SRefCon>(action));
  SetControlAction(control, action);
  return control;
}

ControlActionUPP GetAppWindowControlAction(ControlRef control) {
  return control ? reinterpret_cast<ControlActionUPP>(GetControlReference(control)) : nullptr;
}

void SetWindowScrollValue(const AppWindow* w, ControlRef control, bool horizontal, int16_t value) {
  if (ControlRef bar = Bar(w, control, horizontal)) SetControlValue(bar, value);
}

int16_t GetWindowScrollValue(const AppWindow* w, ControlRef control, bool horizontal) {
  ControlRef bar = Bar(w, control, horizontal);
  return bar ? GetControlValue(bar) : 0;
}

void SetWindowScrollMaximum(const AppWindow* w, ControlRef control, bool horizontal, int16_t value) {
  if (ControlRef bar = Bar(w, control, horizontal)) SetControlMaximum(bar, value);
}

int16_t GetWindowScrollMaximum(const AppWindow* w, ControlRef control, bool horizontal) {
  ControlRef bar = Bar(w, control, horizontal);
  return bar ? GetControlMaximum(bar) : 0;
}

void SetWindowScrollMinimum(const AppWindow* w, ControlRef control, bool horizontal, int16_t value) {
  if (ControlRef bar = Bar(w, control, horizontal)) SetControlMinimum(bar, value);
}

void SetWindowScrollViewSize(const AppWindow* w, ControlRef control, bool horizontal, int32_t amount) {
  ControlRef bar = Bar(w, control, horizontal);
  if (bar && AppearanceHasViewSize()) SetControlViewSize(bar, amount + 16);
}

void SetWindowScrollEnabled(const AppWindow* w, ControlRef control, bool horizontal, int32_t flags) {
  ControlRef bar = Bar(w, control, horizontal);
  if (!bar) return;
  // Only bit 0 is tested: flags 3 activates the bar and flags 2 deactivates it.
  if (flags & 1) ActivateControl(bar);
  else DeactivateControl(bar);
}

int16_t GetInstrumentScrollValue() {
  return GetWindowScrollValue(GetWindowForKind(kInstrumentWindowKindId), nullptr, true);
}

void SetInstrumentScrollValue(int16_t value) {
  SetWindowScrollValue(GetWindowForKind(kInstrumentWindowKindId), nullptr, true, value);
}

int16_t GetTrackWindowVScroll() {
  return GetWindowScrollValue(GetWindowForKind(kTrackWindowKind), gTrackVScroll, false);
}

int16_t GetTrackWindowHScroll() {
  return GetWindowScrollValue(GetWindowForKind(kTrackWindowKind), gTrackHScroll, true);
}

void ReclampControlValue(ControlRef control) {
  if (control) SetControlValue(control, GetControlValue(control));
}

void SetListScrollRange(ControlRef control, int32_t count, int16_t visibleRows) {
  if (!control) return;
  // Example: count 100 with visibleRows 20 gives maximum 80, and fewer rows than fit give 0. More
  // than 32767 hidden rows is cut to 32767 rather than scaled.
  SetControlMaximum(control, int16_t(std::min<int32_t>(std::max(0, count - visibleRows), 32767)));
  SetControlViewSize(control, visibleRows);
}

int32_t ScrollRangeScale(int32_t range) {
  constexpr int32_t kLargest = 32767;
  // Ceiling division: range 70000 gives (70000 + 32766) / 32767 = 3, so each step is 3 rows and
  // SetEventListScrollRange sets the maximum to 70000 / 3 = 23333.
  return range > kLargest ? (range + kLargest - 1) / kLargest : 1;
}

int32_t SetEventListScrollRange(ControlRef control, int32_t count, int16_t visibleRows) {
  constexpr int32_t kNegativeHalf = 32768;
  int32_t range = std::max(0, count - visibleRows);
  // ScrollRangeScale would give this range scale 2; the negative half keeps it at one row a step
  // instead. Range 32769 takes the scaled path with scale 2 and maximum 16384.
  if (range == kNegativeHalf) {
    if (control) {
      SetControlMaximum(control, 0);
      SetControlMinimum(control, int16_t(-kNegativeHalf));
      SetControlViewSize(control, visibleRows);
    }
    return kNegatedRowScale;
  }
  int32_t scale = ScrollRangeScale(range);
  if (control) {
    // The minimum is set back to 0 here because an earlier call on the same bar may have left it
    // at -32768.
    SetControlMinimum(control, 0);
    SetControlMaximum(control, int16_t(range / scale));
    SetControlViewSize(control, visibleRows);
  }
  return scale;
}

// A negated range moves one row a step, and a scale of 0 or below is treated as 1.
int32_t ScrollBarStepRows(int32_t scale) { return scale == kNegatedRowScale ? 1 : std::max<int32_t>(scale, 1); }

int32_t GetScrollBarRow(ControlRef control, int32_t scale) {
  if (!control) return 0;
  int32_t value = GetControlValue(control);
  // Example: scale 3 and value 100 give row 300; with kNegatedRowScale, value -500 gives row 500.
  return scale == kNegatedRowScale ? -value : value * ScrollBarStepRows(scale);
}

int32_t ScrollBarValueForRow(int32_t scale, int32_t row) {
  // Integer division drops the rows between steps: row 301 at scale 3 gives value 100, which reads
  // back as row 300.
  return scale == kNegatedRowScale ? -row : row / ScrollBarStepRows(scale);
}

void SetScrollBarRow(ControlRef control, int32_t scale, int32_t row) {
  if (!control) return;
  int32_t value = ScrollBarValueForRow(scale, row);
  // The value is clamped to the bar's current range before it is narrowed to int16_t, so a row
  // past the end shows the last step.
  SetControlValue(control, int16_t(std::clamp<int32_t>(value, GetControlMinimum(control), GetControlMaximum(control))));
}

int32_t ScrollPartStep(ControlPartCode part, int32_t page) {
  switch (part) {
    case kControlUpButtonPart: return -1;
    case kControlDownButtonPart: return 1;
    case kControlPageUpPart: return -page;
    case kControlPageDownPart: return page;
    default: return 0;
  }
}

void ScrollListByPart(int16_t part, int32_t lineRows, int32_t visibleRows, const ListScrollProcs& procs) {
  constexpr int16_t kLineUp = 20, kLineDown = 21, kPageUp = 22, kPageDown = 23, kThumb = 129;
  const int32_t line = std::max<int32_t>(lineRows, 1);
  // Example: lineRows 2 and visibleRows 10 give (9 / 2) * 2 = 8 rows. lineRows 1 and visibleRows 1
  // still give one line.
  const int32_t page = std::max<int32_t>((visibleRows - 1) / line, 1) * line;
  const int32_t before = procs.topRow();
  int32_t row = before;
  switch (part) {
    case kLineUp: row -= line; break;
    case kLineDown: row += line; break;
    case kPageUp: row -= page; break;
    case kPageDown: row += page; break;
    case kThumb: break;
    default: return;
  }
  // The marker is erased before setTopRow is called, even when the top row then does not move.
  procs.eraseMarker();
  if (part != kThumb) procs.setTopRow(row);
  // moved is read back from topRow rather than taken from the requested row, so a setTopRow that
  // clamps is respected.
  const int32_t moved = procs.topRow() - before;
  if (moved == 0 && part != kThumb) return;
  // Only a one-row line move shifts the drawn rows. A line of 2 rows, or a clamped move of 1 on a
  // longer page, redraws everything.
  if ((part == kLineUp || part == kLineDown) && (moved == 1 || moved == -1)) procs.shiftRows(moved);
  else procs.drawRows();
}
