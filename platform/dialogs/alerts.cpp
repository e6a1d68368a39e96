// Alerts from 'ALRT' resources, their stages and icons.
#include "platform/dialogs/alerts.h"

#include <algorithm>

#include "platform/controls/control_creators.h"
#include "platform/dialogs/dialog_internal.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "platform/windows/appearance.h"
#include "platform/windows/windows.h"

namespace {

// Creator and tag of the control property that holds the icon kind. AddAlertIcon stores it on the
// pane and DrawIconPane reads it back, so both must use this same pair.
constexpr OSType kAlertIconCreator = FourCC("zarn");
constexpr OSType kAlertIconTag = FourCC("aicn");
// Rect is top, left, bottom, right, so this is a 32 by 32 square whose top-left corner is at (20,
// 10) in the alert window.
constexpr Rect kIconRect{10, 20, 42, 52};

// With gAlertStage at -1 (at start, or after ResetAlertStage), the next alert starts at stage 0
// whatever its id.
SInt16 gLastAlertID = 0;
SInt16 gAlertStage = -1;

void Paint(const Rect& r, UInt32 rgb, bool oval) {
  RGBColor color = RGBFromPixel(rgb);
  RGBForeColor(&color);
  // Resets the pen so that an earlier pen size or pattern does not change the fill.
  PenNormal();
  if (oval)
    PaintOval(&r);
  else
    PaintRect(&r);
}

// The exclamation mark (or, for notes, the letter i) of an alert icon.
void DrawMark(const Rect& box, UInt32 rgb, bool letterI) {
  // For a 32-pixel box with its top at 10, the exclamation mark has its bar from 18 to 31 and its
  // dot from 34 to 38. The letter i has its dot from 16 to 20 and its bar from 23 to 35. Both are
  // 4 pixels wide, centred on cx.
  short cx = short((box.left + box.right) / 2), top = box.top, h = short(box.bottom - box.top);
  Rect dot{short(top + (letterI ? h / 5 : 3 * h / 4)), short(cx - 2),
           short(top + (letterI ? h / 5 : 3 * h / 4) + 4), short(cx + 2)};
  Rect bar{short(top + (letterI ? h / 5 + 7 : h / 4)), short(cx - 2),
           short(top + (letterI ? 4 * h / 5 : 3 * h / 4 - 3)), short(cx + 2)};
  Paint(dot, rgb, false);
  Paint(bar, rgb, false);
}

void DrawTriangle(const Rect& r, UInt32 rgb) {
  PolyHandle poly = OpenPoly();
  // The apex is at the top centre, and the base runs along the bottom row. right - 1 and bottom -
  // 1 keep the points inside the rectangle.
  MoveTo(short((r.left + r.right) / 2), r.top);
  LineTo(short(r.right - 1), short(r.bottom - 1));
  LineTo(r.left, short(r.bottom - 1));
  ClosePoly();
  RGBColor color = RGBFromPixel(rgb);
  RGBForeColor(&color);
  PenNormal();
  PaintPoly(poly);
  KillPoly(poly);
}

// Stop is a red disc with a white mark, note a disc in the highlight colour with a white i, and
// caution a yellow triangle with a black mark. kNone draws nothing.
void DrawIcon(AlertIcon icon, const Rect& r) {
  switch (icon) {
    case AlertIcon::kStop:
      Paint(r, 0xD23C3C, true);
      DrawMark(r, 0xFFFFFF, false);
      break;
    case AlertIcon::kNote:
      Paint(r, kHighlightPixel, true);
      DrawMark(r, 0xFFFFFF, true);
      break;
    case AlertIcon::kCaution:
      DrawTriangle(r, 0xF2C12E);
      DrawMark(r, 0x000000, false);
      break;
    case AlertIcon::kNone: break;
  }
}

void DrawIconPane(ControlRef pane, SInt16) {
  AlertIcon icon = AlertIcon::kNone;
  // A pane that carries no icon property draws nothing. The part-code argument is ignored.
  if (GetControlProperty(pane, kAlertIconCreator, kAlertIconTag, sizeof icon, nullptr, &icon) != noErr)
    return;
  Rect r;
  GetControlBounds(pane, &r);
  DrawIcon(icon, r);
}

// The alert's window class: movable (a title bar to drag it by) when its 'alrx' resource
// of the same id says so (version word, then the flags with kAlertFlagsAlertIsMovable).
WindowClass AlertWindowClass(SInt16 alertID) {
  Handle alrx = GetResource(FourCC("alrx"), alertID);
  // The resource needs 2 bytes of version and 4 bytes of flags. A missing or shorter resource
  // gives the plain modal class.
  if (!alrx || GetHandleSize(alrx) < 6) return kModalWindowClass;
  UInt32 flags = ReadU32BE(reinterpret_cast<const UInt8*>(*alrx) + 2);
  return (flags & kAlertFlagsAlertIsMovable) ? kMovableModalWindowClass : kModalWindowClass;
}

bool IsButtonItem(DialogRef dialog, DialogItemIndex item) {
  DialogItemRecord* record = DialogItemAt(dialog, item);
  // The disable bit is masked off, so a disabled button still counts as a button here.
  return record && (record->type & ~itemDisable) == kButtonDialogItem;
}

// The stage nibble of this call: the same alert again moves a stage on (up to the fourth).
UInt16 NextStage(SInt16 alertID, UInt16 stages) {
  // A repeat of the same id steps 0, 1, 2, 3, 3, and so on, while any other id starts again at 0.
  // With stages 0x8844, the first call gives nibble 4 and the third gives nibble 8.
  gAlertStage = alertID == gLastAlertID && gAlertStage >= 0 ? SInt16(std::min(gAlertStage + 1, 3)) : 0;
  gLastAlertID = alertID;
  // RunAlert reads the nibble this way: bits 0–1 give the beep count, bit 2 shows the alert, and
  // bit 3 makes item 2 the default.
  return UInt16((stages >> (4 * gAlertStage)) & 0xF);
}

bool LoadAlert(SInt16 alertID, AlertTemplate* alert, std::vector<DialogItemTemplate>* items) {
  // Any failure leaves its error set for GetDialogError and returns false: dialogNotFoundErr for a
  // missing ALRT or DITL, and dialogDamagedErr for one that cannot be parsed.
  Handle alrt = GetResource(FourCC("ALRT"), alertID);
  if (!alrt) return SetLastDialogError(dialogNotFoundErr), false;
  if (!ParseAlertTemplate(reinterpret_cast<const UInt8*>(*alrt), size_t(GetHandleSize(alrt)), alert))
    return SetLastDialogError(dialogDamagedErr), false;
  Handle ditl = GetResource(FourCC("DITL"), alert->itemsID);
  if (!ditl) return SetLastDialogError(dialogNotFoundErr), false;
  if (!ParseDialogItemList(reinterpret_cast<const UInt8*>(*ditl), size_t(GetHandleSize(ditl)), items))
    return SetLastDialogError(dialogDamagedErr), false;
  return true;
}

DialogItemIndex RunAlert(SInt16 alertID, ModalFilterUPP filterProc, AlertIcon icon) {
  AlertTemplate alert;
  std::vector<DialogItemTemplate> items;
  if (!LoadAlert(alertID, &alert, &items)) return -1;
  // The stage advances only after the resources load, so a failed load leaves the stage sequence
  // untouched. A silent stage still advances it.
  UInt16 stage = NextStage(alertID, alert.stages);
  for (int beep = 0; beep < (stage & 3); ++beep) SysBeep(30);
  // The error is cleared before the silent check, so a silent stage returns -1 with noErr. That is
  // how it differs from a load failure.
  SetLastDialogError(noErr);
  if (!(stage & 4)) return -1;
  WindowRef window = nullptr;
  if (CreateNewWindow(AlertWindowClass(alertID), kWindowNoAttributes, &alert.bounds, &window) != noErr)
    return SetLastDialogError(memFullErr), -1;
  DialogRef dialog = MakeDialog(window, true);
  if (!AddDialogItems(dialog, items, Point{0, 0})) {
    // The dialog's items could not be added, so the window made just above is disposed here before
    // returning.
    DisposeWindow(window);
    return SetLastDialogError(dialogDamagedErr), -1;
  }
  AddAlertIcon(dialog, icon, kIconRect);
  if (alert.position == kDialogPositionAlertMainScreen)
    RepositionWindow(window, nullptr, kWindowAlertPositionOnMainScreen);
  else if (alert.position == kDialogPositionCenterMainScreen)
    RepositionWindow(window, nullptr, kWindowCenterOnMainScreen);
  // With stage bit 3 the default is item 2 and item 1 becomes the cancel candidate. Otherwise item
  // 1 is the default and item 2 the candidate. The candidate becomes the cancel item only when it
  // is a button.
  dialog->defaultItem = (stage & 8) ? 2 : 1;
  DialogItemIndex other = dialog->defaultItem == 1 ? 2 : 1;
  if (IsButtonItem(dialog, other)) SetDialogCancelItem(dialog, other);
  FinishDialog(dialog, true);
  DialogItemIndex hit = 0;
  // ModalDialog runs on the frontmost dialog, which FinishDialog has just shown. hit stays 0 if
  // the dialog went away.
  ModalDialog(filterProc, &hit);
  DisposeDialog(dialog);
  return hit;
}

}  // namespace

void AddAlertIcon(DialogRef dialog, AlertIcon icon, const Rect& where) {
  // The icon kind is recorded on the dialog even for kNone, or when making the pane fails. In
  // those cases no iconPane is set.
  dialog->icon = icon;
  if (icon == AlertIcon::kNone) return;
  ControlRef pane = nullptr;
  if (CreateUserPaneControl(dialog->window, &where, 0, &pane) != noErr) return;
  SetControlProperty(pane, kAlertIconCreator, kAlertIconTag, sizeof icon, &icon);
  ControlUserPaneDrawUPP draw = DrawIconPane;
  // DrawIconPane becomes the pane's draw procedure and reads the kind back from the property set
  // just above.
  SetControlData(pane, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof draw, &draw);
  dialog->iconPane = pane;
}

DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP filterProc) {
  return RunAlert(alertID, filterProc, AlertIcon::kNone);
}

DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP filterProc) {
  return RunAlert(alertID, filterProc, AlertIcon::kStop);
}

DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP filterProc) {
  return RunAlert(alertID, filterProc, AlertIcon::kNote);
}

DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP filterProc) {
  return RunAlert(alertID, filterProc, AlertIcon::kCaution);
}

// Before any alert, or after a reset, gAlertStage is -1, and this reports 0 for it.
SInt16 GetAlertStage() { return SInt16(std::max<SInt16>(gAlertStage, 0)); }

void ResetAlertStage() {
  gAlertStage = -1;
  gLastAlertID = 0;
}
