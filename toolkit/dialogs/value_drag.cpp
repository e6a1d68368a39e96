/*
 * Turns a vertical mouse drag over the active number field in gValueField into value steps.
 * TrackValueDrag commits any pending edit, keeps only the decimal and dash flags, and runs
 * TrackValueDragLoop. The loop activates the field, measures each movement from a start point, and
 * applies every step through the field's drawProc. While the field has the halves flag and the
 * mouse is inside it, a move of 2 or more pixels steps by one under an arrow cursor. Any other
 * move hides the cursor, warps it back to the start after each step and takes its step from
 * DragStepForDistance. FinishDrag returns the cursor to the origin when it was warped and shows it
 * again.
 */
#include "toolkit/dialogs/value_drag.h"

#include <algorithm>
#include <cstdlib>

#include "platform/events/classic_events.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/dialogs/value_fields.h"

namespace {

constexpr int32_t kFirstDragDelay = 25;
constexpr int32_t kDragDelayStep = 3;
constexpr int16_t kStillRadius = 4;
constexpr uint32_t kArrowStepWait = 1, kWarpStepWait = 2, kReleaseWarpWait = 4;

// origin is where the cursor is put back when the drag ends. start is the point each dv is
// measured from. delay is the auto-repeat wait and shrinks on each pass. largest is the largest
// |dv| seen, which is what the loop returns.
struct DragState {
  Point origin{};   // where the drag began (global)
  Point start{};    // the point movements are measured from (global)
  int32_t delay = kFirstDragDelay;
  int32_t largest = 0;
  bool cursorHidden = false;
};

Point LocalToGlobalPoint(Point p) {
  LocalToGlobal(&p);
  return p;
}

bool MouseInField() {
  Point local{};
  GetMouse(&local);
  return PtInRect(local, &gValueField.rect);
}

void WaitUntilReleased() {
  while (IsButtonStillDown()) {
  }
}

// Warps the cursor to the start; when no warp is available the movement is measured from
// where the mouse is now.
void WarpToStart(DragState* drag) {
  WarpMouseTo(drag->start.h, drag->start.v);
  Point now{};
  GetGlobalMouse(&now);
  drag->start = now;
}

int32_t ComputeDragStep(DragState* drag, int32_t dv) {
  // The arrow path, for example dv = 3 inside a halves field: the down cursor is set and the
  // result is +1, so ApplyStep lowers the value by one.
  if (MouseInField() && (gValueField.flags & kValueFieldHalves) && std::abs(dv) >= 2) {
    SetCursorFromResource(dv > 0 ? kValueDownCursorId : kValueUpCursorId);
    if (drag->cursorHidden) ShowCursor();
    drag->cursorHidden = false;
    // When the arrow mode has ended, its waiting and warp flags are cleared as well; otherwise
    // only the warp flag is cleared, because this path never moves the cursor.
    uint32_t clear = (gValueField.flags & kValueFieldArrowEnded)
                         ? (kValueFieldArrowEnded | kValueFieldDragWaits | kValueFieldWarped)
                         : kValueFieldWarped;
    gValueField.flags &= ~clear;
    WaitTicksOrMove(kArrowStepWait);
    return dv > 0 ? 1 : -1;
  }
  // The warp path clears halves, so every later step of this drag stays in warp mode. It also sets
  // DragWaits, so the loop stops waiting with the auto-repeat delay.
  if (!drag->cursorHidden) HideCursor();
  drag->cursorHidden = true;
  WarpToStart(drag);
  WaitTicksOrMove(kWarpStepWait);
  gValueField.flags &= ~kValueFieldHalves;
  gValueField.flags |= kValueFieldDragWaits | kValueFieldWarped;
  return DragStepForDistance(dv);
}

void ApplyStep(int32_t step) {
  // The step is subtracted because screen v grows downward: moving up gives a negative dv and
  // raises the value. The 64-bit sum cannot overflow at the int32 limits. Example: value 98,
  // maximum 100, step -5 gives 103, clamped to 100. drawProc runs only on a real change.
  int64_t next = std::clamp<int64_t>(int64_t(gValueField.value) - step, gValueField.minimum, gValueField.maximum);
  if (next != gValueField.value) gValueField.drawProc(int32_t(next));
}

void FinishDrag(DragState* drag) {
  if (gValueField.flags & kValueFieldWarped) {
    WarpMouseTo(drag->origin.h, drag->origin.v);
    // Gives the warp up to kReleaseWarpWait ticks to take effect before the cursor is shown and
    // reset.
    WaitForMouseMoveOrTimeout(EventTicksNow() + kReleaseWarpWait, 0, false);
  }
  if (drag->cursorHidden) ShowCursor();
  InitCursor();
}

}  // namespace

int32_t DragStepForDistance(int32_t dv) {
  int32_t size = std::abs(dv);
  // Example: dv = -3 gives size 3, step 1, result -1; dv = 7 gives 2; dv = 1 gives 0.
  int32_t step = size <= 1 ? 0 : size <= 4 ? 1 : 2;
  return dv < 0 ? -step : step;
}

// The delay runs 25, 22, 19 and so on down to 1, then stays at 0.
int32_t NextDragDelay(int32_t delay) { return std::max(delay - kDragDelayStep, 0); }

int32_t TrackValueDragLoop(ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                           int32_t value, ValueDrawProc drawProc, bool startedByKey) {
  ActivateValueField(changeProc, minimum, maximum, value, drawProc);
  const Rect& r = gValueField.rect;
  DragState drag;
  // Point holds v before h. The +1 rounds the centre of an odd-sized rectangle down and to the
  // right.
  Point centre{int16_t((r.top + r.bottom + 1) / 2), int16_t((r.left + r.right + 1) / 2)};
  GetGlobalMouse(&drag.origin);
  drag.start = LocalToGlobalPoint(centre);
  // A key-started drag measures from the mouse itself and has halves cleared, so it never uses the
  // arrow mode.
  if (startedByKey) {
    gValueField.flags &= ~kValueFieldHalves;
    drag.start = drag.origin;
  } else {
    gValueField.drawProc(value);
  }
  // A press outside the field returns 0 without stepping; the field activated above stays active.
  if (!MouseInField()) {
    gValueField.flags &= ~kValueFieldWarped;
    WaitUntilReleased();
    return 0;
  }
  bool movedVertically = false;
  while (Button()) {
    // Activation sets DragWaits, so this wait only begins once an arrow step with ArrowEnded set
    // clears it. It lasts up to delay ticks or until the mouse leaves kStillRadius.
    if (!(gValueField.flags & kValueFieldDragWaits)) {
      bool down = WaitForMouseMoveOrTimeout(EventTicksNow() + uint32_t(drag.delay), kStillRadius, true);
      drag.delay = NextDragDelay(drag.delay);
      if (!down) break;  // a release is not a step
    }
    Point mouse{};
    GetGlobalMouse(&mouse);
    int32_t dv = mouse.v - drag.start.v;
    int32_t dh = mouse.h - drag.start.h;
    // Before any vertical movement, a mostly horizontal move ends a key-started drag and reports
    // 0, so the caller sees no vertical movement.
    if (startedByKey && !movedVertically && std::abs(dh) > std::abs(dv)) {
      drag.largest = 0;
      break;
    }
    if (dv == 0) {
      // Held still after a warp: wait for a movement instead of spinning.
      if (gValueField.flags & kValueFieldDragWaits) WaitTicksOrMove(kWarpStepWait);
      continue;
    }
    movedVertically = true;
    drag.largest = std::max(drag.largest, std::abs(dv));
    ApplyStep(ComputeDragStep(&drag, dv));
  }
  FinishDrag(&drag);
  return drag.largest;
}

int32_t TrackValueDrag(ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                       int32_t value, int32_t maxTextLength, int16_t mode, uint8_t limitCheck) {
  CommitValueFieldEdit();
  // Only the decimal and dash flags survive here; activation then sets every drag bit.
  gValueField.flags &= kValueFieldDecimal | kValueFieldDashAtMinimum;
  gValueField.maxTextLength = maxTextLength;
  gValueField.limitCheck = limitCheck;
  int32_t result = TrackValueDragLoop(changeProc, minimum, maximum, value, SetValueFieldNumber, false);
  // Only modes 0 to 24 are taken, so the named flags from bit 25 up are never set through mode.
  if (mode >= 0 && mode < 25) gValueField.flags |= 1u << mode;
  return result;
}

int32_t TrackValueDragDefault(ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                              int32_t value, int32_t maxTextLength) {
  // Mode 0 with limit checking on.
  return TrackValueDrag(changeProc, minimum, maximum, value, maxTextLength, 0, 1);
}
