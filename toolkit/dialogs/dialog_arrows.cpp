/*
 * Tracks and draws the arrow buttons that sit beside number and note fields. When the modal filter
 * reports a click, it has already set gRepeatUp and the hit item. RunRepeatSteps then does one of
 * two things: it applies all queued wheel steps at once, or it follows the mouse over the pressed
 * half and calls a step function through RepeatStepTimer. The step functions read the field named
 * in gRepeat, move it by one within its bounds and write it back. RunOnField or
 * RunRepeatStepsOnField must fill gRepeat before each run. Drawing uses a picture resource chosen
 * by screen depth and falls back to QuickDraw shapes.
 */
#include "toolkit/dialogs/dialog_arrows.h"

#include "platform/events/classic_events.h"
#include "platform/quickdraw/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/quickdraw/screen.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "base/event_records.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/scratch_rect.h"

uint8_t gRepeatUp = 1;
int16_t gPendingWheelSteps = 0;

namespace {

// The repeat in progress, shared by RunRepeatSteps, the timer and the step functions: the step
// function, the field's page item and bounds, the count of steps run so far and the tick of the
// last one.
struct RepeatState {
  void (*step)(bool up) = nullptr;
  int32_t lo = 0;
  int32_t hi = 0;
  int16_t field = 0;
  // 0 makes the timer step at once, 1 selects the long first delay, and 2 or more selects the
  // short interval.
  uint32_t steps = 0;
  uint32_t lastTicks = 0;
};
RepeatState gRepeat;

void DrawArrowUserItem(DialogRef dialog, DialogItemIndex item) { DrawRepeatButtonForItem(dialog, item, 0); }

// The button drawn with QuickDraw: a frame, a divider and two triangles; the pressed half
// inverted.
void DrawArrowShape(const Rect& r, int16_t pressed) {
  PenNormal();
  EraseRect(&r);
  FrameRect(&r);
  // mid splits the button into its two halves. The divider is drawn on it, pressed 1 inverts the
  // part above it and pressed 2 the part below it.
  int16_t mid = int16_t((r.top + r.bottom) / 2);
  MoveTo(r.left, mid);
  LineTo(int16_t(r.right - 1), mid);
  int16_t cx = int16_t((r.left + r.right) / 2);
  // Four rows per triangle, each one pixel wider on both sides: with r.top 0, the upper triangle
  // covers rows 4..7 with half-widths 0..3 and points up. The lower triangle mirrors it upward
  // from bottom-5, so it points down.
  for (int16_t k = 0; k < 4; ++k) {
    MoveTo(int16_t(cx - k), int16_t(r.top + 4 + k));
    LineTo(int16_t(cx + k), int16_t(r.top + 4 + k));
    MoveTo(int16_t(cx - k), int16_t(r.bottom - 5 - k));
    LineTo(int16_t(cx + k), int16_t(r.bottom - 5 - k));
  }
  if (pressed) {
    Rect half = r;
    // The inset keeps the frame uninverted, and mid+1 keeps the divider out of the lower half.
    InsetRect(&half, 1, 1);
    if (pressed == 1)
      half.bottom = mid;
    else
      half.top = int16_t(mid + 1);
    InvertRect(&half);
  }
}

void DrawButtonIn(const Rect& r, int16_t pressed) {
  // The picture id is base + pressed: an 8-bit screen with the upper half pressed asks for 812+1 =
  // 813. Depth 0 (colour off) takes the shallow set.
  int16_t base = GetScreenDepth() >= 4 ? kArrowPictureDeep : kArrowPictureShallow;
  if (PicHandle pic = GetPicture(int16_t(base + pressed)))
    DrawPicture(pic, &r);
  else
    DrawArrowShape(r, pressed);
}

// Draws the button in r in the dialog's own port, the caller's port kept.
void DrawButtonInDialog(DialogRef dialog, const Rect& r, int16_t pressed) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(GetDialogWindow(dialog));
  DrawButtonIn(r, pressed);
  SetPort(saved);
}

// While the mouse is inside, the half named by gRepeatUp is drawn pressed (1 upper, 2 lower);
// outside, the button is drawn unpressed.
void HiliteArrow(void*, int16_t on) { DrawRepeatButtonPicture(on ? int16_t(gRepeatUp ? 1 : 2) : 0); }

// At most one step per interval: the first at once, the second after 30 ticks.
void RepeatStepTimer(void*) {
  uint32_t now = TickCount();
  uint32_t wait = gRepeat.steps == 1 ? kRepeatFirstDelayTicks : kRepeatIntervalTicks;
  // Unsigned subtraction keeps the elapsed time right across a TickCount wrap. With steps 1, the
  // second step waits 30 ticks after the first; later steps wait 4 ticks.
  if (gRepeat.steps > 0 && now - gRepeat.lastTicks < wait) return;
  if (gRepeat.steps == 1 && gRepeat.field) SelectDialogItemAllText(gRepeat.field);
  gRepeat.step(gRepeatUp != 0);
  ++gRepeat.steps;
  gRepeat.lastTicks = now;
}

void StepNumber(bool up) {
  // A value already outside lo..hi is pulled to the nearest bound, not moved by one. With lo 1 and
  // hi 16, v 16 stepping up gives 17, which clamps to 16, so nothing is written.
  int32_t v = GetDialogItemNumber(gRepeat.field);
  int32_t next = v + (up ? 1 : -1);
  if (next < gRepeat.lo) next = gRepeat.lo;
  if (next > gRepeat.hi) next = gRepeat.hi;
  if (next != v) SetDialogItemNumber(next, gRepeat.field);
}

void StepNote(bool up) {
  int32_t v = GetDialogItemNote(gRepeat.field);
  // A field that names no note starts from 60, so the first up step writes 61.
  if (v == kNoNote) v = 60;
  int32_t next = v + (up ? 1 : -1);
  if (next < 0) next = 0;
  if (next > 127) next = 127;
  if (next != v) SetDialogItemNoteName(next, gRepeat.field);
}

void RunOnField(int16_t field, int32_t lo, int32_t hi, void (*step)(bool)) {
  gRepeat.field = field;
  gRepeat.lo = lo;
  gRepeat.hi = hi;
  RunRepeatSteps(step);
}

}  // namespace

bool InstallDialogUserItem(int16_t n) {
  if (!GetCurrentDialogItem(n) || !AddDialogListItem(&gArrowButtons, n)) return false;
  // Disabled: only the modal filter reports the button, and only for its two halves.
  SetDialogItem(gCurrentDialog, int16_t(n + gDialogIdBase), userItem + itemDisable,
                UserItemHandle(DrawArrowUserItem), &gDialogItemRect);
  return true;
}

int16_t GetScreenDepth() {
  if (!IsColorDrawingOn()) return 0;
  GDHandle device = GetMainDevice();
  PixMapHandle pm = device ? GetGDevPixMap(device) : nullptr;
  return pm ? GetPixDepth(pm) : 0;
}

void DrawRepeatButtonPicture(int16_t pressed) {
  // gDialogItemHit is absolute, so it is turned back into a page item. The lookup leaves the
  // rectangle in gDialogItemRect, which is then drawn.
  if (!gCurrentDialog || !GetCurrentDialogItem(int16_t(gDialogItemHit - gDialogIdBase))) return;
  DrawButtonInDialog(gCurrentDialog, gDialogItemRect, pressed);
}

void DrawRepeatButtonForItem(DialogRef dialog, int16_t item, int16_t pressed) {
  // Unlike most helpers, item here is an absolute dialog item, not a page item.
  if (!dialog || item < 1 || item > CountDITL(dialog)) return;
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r;
  GetDialogItem(dialog, item, &type, &handle, &r);
  DrawButtonInDialog(dialog, r, pressed);
}

void RepeatWhileButtonDown(void (*action)(void*), void (*hilite)(void*, int16_t), void* arg) {
  // The loop overwrites gLastMousePoint with the live mouse position for the hit test, so the
  // click point is saved here and put back at the end. action runs on every pass while inside, and
  // RepeatStepTimer limits the rate.
  Point start = gLastMousePoint;
  bool inside = true;
  hilite(arg, 1);
  action(arg);
  while (StillDown()) {
    GetMouse(&gLastMousePoint);
    bool now = IsMouseInScratchRect();
    if (now != inside) hilite(arg, now ? 1 : 0);
    inside = now;
    if (inside) action(arg);
  }
  hilite(arg, 0);
  gLastMousePoint = start;
}

void RunRepeatSteps(void (*step)(bool up)) {
  gRepeat.step = step;
  gRepeat.steps = 0;
  // Wheel steps skip mouse tracking: each queued step calls step once and moves the count toward
  // zero, so -3 gives three down steps.
  if (gPendingWheelSteps != 0) {
    while (gPendingWheelSteps != 0) {
      bool up = gPendingWheelSteps > 0;
      step(up);
      gPendingWheelSteps = int16_t(gPendingWheelSteps + (up ? -1 : 1));
    }
  } else {
    // The whole button is kept while gScratchRect is narrowed to the pressed half for tracking. It
    // is then restored, and the button is redrawn unpressed.
    LoadDialogItemRect(int16_t(gDialogItemHit - gDialogIdBase));
    Rect whole = gScratchRect;
    if (gRepeatUp)
      LoadItemUpperArrowRect();
    else
      LoadItemLowerArrowRect();
    RepeatWhileButtonDown(RepeatStepTimer, HiliteArrow, nullptr);
    gScratchRect = whole;
    DrawRepeatButtonPicture(0);
  }
  if (gRepeat.field) SelectDialogItemAllText(gRepeat.field);
}

void RunRepeatStepsOnField(int16_t field, void (*step)(bool up)) {
  gRepeat.field = field;
  RunRepeatSteps(step);
}

void RunRepeatButton(int32_t lo, int32_t hi, int16_t item) { RunOnField(item, lo, hi, StepNumber); }

void RunRepeatButtonForFocus(int32_t lo, int32_t hi) {
  RunOnField(int16_t(gDialogFocusItem), lo, hi, StepNumber);
}

void RunNoteRepeatButton(int16_t item) { RunOnField(item, 0, 127, StepNote); }

void QueueWheelSteps(int16_t delta) {
  // The sum is taken in 32 bits and clamped to ±1000 so the int16 count cannot wrap; 990 + 20
  // gives 1000. The posted key-down lets ReportWheelSteps in the modal filter report the arrow
  // button.
  int32_t sum = int32_t(gPendingWheelSteps) + delta;
  if (sum > 1000) sum = 1000;
  if (sum < -1000) sum = -1000;
  gPendingWheelSteps = int16_t(sum);
  PostEvent(keyDown, kWheelStepMessage);
}
