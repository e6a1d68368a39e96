#include "application/app/wheel_scrolling.h"

#include "editing/conductor_list/conductor_list_window.h"
#include "editing/event_list/event_list_window.h"
#include "editors/tracklist/track_overview_scroll.h"
#include "performance/keyboard/keyboard_window.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/ports.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/dialog_arrows.h"
#include "toolkit/dialogs/dialog_list.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"

uint32_t gLastWheelTicks = 0;

namespace {

struct WheelEvent {
  Point where{};  // global
  SInt32 delta = 0;
  UInt16 axis = kEventMouseWheelAxisY;
};

bool ReadWheelEvent(EventRef event, WheelEvent* wheel) {
  GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof wheel->where, nullptr,
                    &wheel->where);
  GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof wheel->axis,
                    nullptr, &wheel->axis);
  return GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof wheel->delta,
                           nullptr, &wheel->delta) == noErr;
}

Point LocalPoint(WindowRef window, Point where) {
  QDGlobalToLocalPoint(GetWindowPort(window), &where);
  return where;
}

// The bar a window scrolls with: the vertical one for the Y axis, else (or without a vertical
// bar) the horizontal one. In the main editor the pane under the mouse is selected and its
// own bar taken.
ControlRef WindowWheelBar(AppWindow* w, const WheelEvent& wheel) {
  bool vertical = wheel.axis == kEventMouseWheelAxisY;
  if (vertical && w->kind == kMainEditorWindowKind) {
    int16_t pane = FindEditorPaneAt(LocalPoint(w->window, wheel.where).v);
    if (pane < 0) return nullptr;
    SelectEditorPaneIndex(pane);
    return gEditorPanes[pane].scrollBar;
  }
  if (vertical && w->vScrollBar) return w->vScrollBar;
  return w->hScrollBar;
}

// The value goes down by the delta (a step away from the user scrolls up), and the bar's
// scroll action follows the new value as after a drag of its thumb.
bool ScrollBarByWheel(ControlRef bar, SInt32 delta) {
  if (!bar || !IsControlActive(bar) || !IsControlVisible(bar)) return false;
  int32_t before = GetControlValue(bar);
  SetControlValue(bar, int16_t(before - delta));
  if (GetControlValue(bar) != before)
    if (ControlActionUPP action = GetControlAction(bar)) action(bar, kControlIndicatorPart);
  return true;
}

// The event and conductor lists step by lines, one a unit of the delta, their rows moving
// with their pixels.
bool ScrollListByWheel(ControlRef bar, SInt32 delta, void (*scroll)(int16_t)) {
  if (!bar || !IsControlActive(bar) || !IsControlVisible(bar)) return false;
  int16_t part = delta >= 0 ? kControlUpButtonPart : kControlDownButtonPart;
  for (SInt32 n = delta >= 0 ? delta : -delta; n > 0; --n) scroll(part);
  return true;
}

// The track window's rows step one a unit, their pixels moving with them.
void ScrollTrackListLine(int16_t part) { ScrollOverview(part == kControlUpButtonPart ? -1 : 1, 0); }

// The current classic dialog: its list's scroll bar, else its arrow buttons step.
bool ScrollDialogByWheel(const WheelEvent& wheel) {
  if (gDialogList.scrollBar && IsControlActive(gDialogList.scrollBar))
    return ScrollBarByWheel(gDialogList.scrollBar, wheel.delta);
  QueueWheelSteps(int16_t(wheel.delta));
  return true;
}

}  // namespace

OSStatus HandleWheelEvent(EventRef event) {
  WheelEvent wheel;
  if (!ReadWheelEvent(event, &wheel)) return eventNotHandledErr;
  if (ServeNibDialogWheel(wheel.delta)) return noErr;
  gLastWheelTicks = TickCount();
  WindowRef window = nullptr;
  FindWindow(wheel.where, &window);
  if (window && window == KeyboardWindow()) {  // the wheel turns the modulation wheel
    StepKeyboardWheel(window, wheel.delta > 0 ? kControlUpButtonPart : kControlDownButtonPart);
    return noErr;
  }
  if (!window || window != GetFrontDocWindow()) return eventNotHandledErr;
  if (gCurrentDialog && window == GetDialogWindow(gCurrentDialog))
    return ScrollDialogByWheel(wheel) ? OSErr(noErr) : OSErr(eventNotHandledErr);
  AppWindow* w = FindAppWindow(window);
  if (!w) return eventNotHandledErr;
  int16_t pane = gCurrentPaneIndex;
  ControlRef bar = WindowWheelBar(w, wheel);
  void (*lines)(int16_t) = nullptr;
  if (bar == w->vScrollBar) {
    if (w->kind == kEventListKind) lines = ScrollEventList;
    else if (w->kind == kConductorListKind) lines = ScrollConductorList;
    else if (w->kind == kTrackWindowKind) lines = ScrollTrackListLine;
  }
  bool scrolled = lines ? ScrollListByWheel(bar, wheel.delta, lines) : ScrollBarByWheel(bar, wheel.delta);
  if (w->kind == kMainEditorWindowKind) SelectEditorPaneIndex(pane);
  return scrolled ? OSErr(noErr) : OSErr(eventNotHandledErr);
}
