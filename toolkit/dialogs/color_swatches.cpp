/*
 * Lets a dialog show a row of colour swatches from one shared table: the first item's number, the
 * colour array and its count are stored globally. InstallColorSwatchItem records that table and
 * makes an item a user item drawn by DrawColorSwatchItem, which maps the item back to a colour
 * index. PickColorSwatchColor runs the colour picker and redraws that swatch. Installing again
 * replaces the table for every swatch.
 */
#include "toolkit/dialogs/color_swatches.h"

#include "platform/dialogs/color_picker.h"
#include "platform/quickdraw/quickdraw.h"
#include "base/app_state.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/drawing/color_helpers.h"

namespace {

int16_t gFirstSwatchItem = 0;
const RGBColor* gSwatchColours = nullptr;
int16_t gSwatchCount = 0;

}  // namespace

void InstallColorSwatchItem(int16_t item, int16_t first, const RGBColor* colours, int16_t count) {
  // When the item is not found, the function returns before touching the stored table.
  if (!GetCurrentDialogItem(item)) return;
  gFirstSwatchItem = first;
  gSwatchColours = colours;
  gSwatchCount = count;
  SetDialogItem(gCurrentDialog, int16_t(item + gDialogIdBase), userItem,
                UserItemHandle(DrawColorSwatchItem), &gDialogItemRect);
}

void DrawColorSwatchItem(DialogRef dialog, DialogItemIndex item) {
  if (!IsColorDrawingOn() || !gSwatchColours) return;
  // Item numbers include gDialogIdBase. For example, with first = 10 and a base of 2, dialog item
  // 14 maps to index 2.
  int32_t index = item - gFirstSwatchItem - gDialogIdBase;
  if (index < 0 || index >= gSwatchCount) return;
  DialogItemType type = 0;
  DialogItemHandle handle = nullptr;
  Rect r;
  GetDialogItem(dialog, item, &type, &handle, &r);
  PenNormal();
  RGBForeColor(&gSwatchColours[index]);
  PaintRect(&r);
  ForeColor(blackColor);
  FrameRect(&r);
}

bool PickColorSwatchColor(int16_t item, RGBColor* colour) {
  if (!IsColorDrawingOn() || !gCurrentDialog) return false;
  // The same colour is both the starting value and the result. A cancelled picker returns false
  // and redraws nothing.
  if (!GetColor(Point{}, reinterpret_cast<ConstStr255Param>(""), colour, colour)) return false;
  GrafPtr saved = nullptr;
  // The port is switched to the dialog's for the redraw, then restored, so the caller's drawing
  // port is left unchanged.
  GetPort(&saved);
  SetPort(GetDialogPort(gCurrentDialog));
  DrawColorSwatchItem(gCurrentDialog, DialogItemIndex(item + gDialogIdBase));
  SetPort(saved);
  return true;
}
