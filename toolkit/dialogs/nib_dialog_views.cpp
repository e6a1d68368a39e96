// Nib dialog controls by id, and window placement helpers.
#include "toolkit/dialogs/nib_dialog_views.h"

#include <algorithm>

#include "platform/quickdraw/quickdraw.h"
#include "base/event_records.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/drawing/screen_bounds.h"

namespace {

ControlRef FindView(WindowRef window, int32_t id) {
  ControlRef control = nullptr;
  if (FindDialogView(window, id, &control) != noErr) return nullptr;
  return control;
}

// Page-relative ids are offset by gDialogIdBase; with a base of 100, id 3 finds view 103.
ControlRef FindPageView(WindowRef window, int32_t id) { return FindView(window, id + gDialogIdBase); }

}  // namespace

OSStatus FindDialogView(WindowRef window, int32_t id, ControlRef* outControl) {
  *outControl = nullptr;
  if (!window) return paramErr;
  // Signature 0 is used, so views are found by their id alone.
  return HIViewFindByID(HIViewGetRoot(window), HIViewID{0, id}, outControl);
}

void ShowHideDialogViews(WindowRef window, int32_t showId, int32_t hideId) {
  // An id of 0 means there is nothing to show or hide; missing views are skipped.
  if (showId != 0)
    if (ControlRef c = FindView(window, showId)) HIViewSetVisible(c, true);
  if (hideId != 0)
    if (ControlRef c = FindView(window, hideId)) HIViewSetVisible(c, false);
}

// Each byte is a page-relative id in 0..255; views that are not found are skipped.
void EnableDialogViews(WindowRef window, const uint8_t* idBytes, int32_t count, bool enable) {
  for (int32_t i = 0; i < count; ++i) {
    ControlRef c = FindPageView(window, idBytes[i]);
    if (!c) continue;
    if (enable) ActivateItemControl(c);
    else DeactivateItemControl(c);
  }
}

OSStatus SetDialogViewValue(WindowRef window, int32_t id, int32_t value) {
  ControlRef control = nullptr;
  OSStatus err = FindDialogView(window, id, &control);
  if (err == noErr) SetControl32BitValue(control, value);
  return err;
}

int32_t GetDialogViewValue(WindowRef window, int32_t id) {
  ControlRef control = FindView(window, id);
  // A missing view reads as 0, the same as a control that is off.
  return control ? GetControl32BitValue(control) : 0;
}

void SetDialogCheckBox(WindowRef window, int32_t id, int32_t flag) {
  if (ControlRef c = FindPageView(window, id)) SetControl32BitValue(c, flag ? 1 : 0);
}

void GetDialogCheckBit(WindowRef window, uint8_t* byte, uint8_t bit, int32_t id) {
  ControlRef c = FindPageView(window, id);
  // A missing checkbox clears the bit.
  SetBitInByte(byte, bit, c && GetControl32BitValue(c) != 0);
}

void SetDialogRadioGroup(WindowRef window, int32_t first, int32_t last, int32_t chosen) {
  // Every button in first..last is turned off, then chosen is turned on. chosen is set even
  // outside the range, as long as its view exists.
  for (int32_t id = first; id <= last; ++id)
    if (ControlRef c = FindPageView(window, id)) SetControl32BitValue(c, 0);
  if (ControlRef c = FindPageView(window, chosen)) SetControl32BitValue(c, 1);
}

int32_t SetDialogRadioGroupFromRange(WindowRef window, int32_t first, int32_t last) {
  // Changes nothing and returns 0 when IsItemHitInRange says the last hit item is outside
  // first..last.
  if (!IsItemHitInRange(int16_t(first), int16_t(last))) return 0;
  // The item hit is an absolute id, and subtracting the base gives the page-relative id the group
  // expects; with a base of 100, hit 104 chooses 4.
  SetDialogRadioGroup(window, first, last, gDialogItemHit - gDialogIdBase);
  return 1;
}

int32_t GetDialogRadioChoice(WindowRef window, int32_t firstId, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    ControlRef c = FindView(window, firstId + i);
    // Returns the offset of the first button that is on; when none is on, the result is 0, the
    // same as for the first button.
    if (c && GetControl32BitValue(c) != 0) return i;
  }
  return 0;
}

void RedrawDialogView(WindowRef window, int32_t id) {
  if (ControlRef c = FindView(window, id)) HIViewSetNeedsDisplay(c, true);
}

OSStatus SetDialogFieldSelection(WindowRef window, int32_t id, int16_t start, int16_t end,
                                 bool focus) {
  ControlRef control = nullptr;
  OSStatus err = FindDialogView(window, id, &control);
  if (err != noErr) return err;
  // A selection of 0..32767 covers all of a field's text.
  ControlEditTextSelectionRec selection{start, end};
  err = SetControlData(control, kControlEntireControl, kControlEditTextSelectionTag,
                       sizeof selection, &selection);
  // The keyboard focus is moved only on request, after the selection is set.
  if (focus) SetKeyboardFocus(window, control, kControlEditTextPart);
  return err;
}

OSStatus SelectDialogField(WindowRef window, int32_t id) {
  return SetDialogFieldSelection(window, id, 0, 32767, true);
}

bool IsWindowCompositing(WindowRef window) {
  WindowAttributes attributes = 0;
  if (!window || GetWindowAttributes(window, &attributes) != noErr) return false;
  return (attributes & kWindowCompositingAttribute) != 0;
}

void ConvertViewPointToPort(WindowRef window, HIViewRef view, Point* point) {
  HIViewRef content = nullptr;
  // The point is converted into the content view's coordinates; when there is no content view, it
  // stays as it was.
  if (HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content) == noErr)
    HIViewConvertPoint(point, view, content);
  SetPortWindowPort(window);
}

void MoveWindowNearMouse(WindowRef window) {
  if (!window) return;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  int32_t width = bounds.right - bounds.left;
  int32_t height = bounds.bottom - bounds.top;
  Point mouse = gLastMousePoint;
  // gLastMousePoint is local to the current port and is converted to global here.
  LocalToGlobal(&mouse);
  // With the mouse at (300, 200) global and a window 200 wide, h = 300 + 5 - 100 = 205 and v =
  // 210.
  int32_t h = mouse.h + 5 - width / 2;
  int32_t v = mouse.v + 10;
  // Clamping keeps the window's right and bottom edges within the desktop and its origin
  // non-negative; a window wider than the desktop goes to 0.
  h = std::max(0, std::min(h, int32_t(gDesktopBounds.right) - width));
  v = std::max(0, std::min(v, int32_t(gDesktopBounds.bottom) - height));
  // false moves the window without bringing it to the front.
  MoveWindow(window, int16_t(h), int16_t(v), false);
}

void SetUserPaneProcs(ControlRef pane, ControlUserPaneDrawUPP draw, ControlUserPaneHitTestUPP hit,
                      ControlUserPaneTrackingUPP track) {
  SetControlData(pane, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof draw, &draw);
  SetControlData(pane, kControlEntireControl, kControlUserPaneHitTestProcTag, sizeof hit, &hit);
  SetControlData(pane, kControlEntireControl, kControlUserPaneTrackingProcTag, sizeof track, &track);
}
