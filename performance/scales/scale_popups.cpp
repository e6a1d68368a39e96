/*
 * Binds the preset menu of the record under gScalePtr to dialog pop-up controls and to a pop-up at
 * the mouse. A chosen menu item becomes currentPreset through itemIds, where the id of item i sits
 * at index i - 1. SetUpScalePopup and ReleaseScalePopup bracket each control's use of the shared
 * menu.
 */
#include "performance/scales/scale_popups.h"

#include "base/event_records.h"
#include "performance/scales/scale_presets.h"
#include "performance/scales/scale_walker.h"
#include "platform/controls/controls.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "song/conductor/conductor_map.h"
#include "song/model/key_codes.h"
#include "toolkit/dialogs/nib_dialog_views.h"

void SetUpScalePopup(WindowRef window, int32_t controlId) {
  Scale& s = *gScalePtr;
  // This runs before the value is set, so GetScalePresetItem below already finds preset 1 or 2.
  if (IsKeyFollowingScale()) s.currentPreset = IsMinorKey(gConductorState.key) ? kMinorKeyPreset : kMajorKeyPreset;
  ControlRef popup = nullptr;
  if (!s.presetMenu || FindDialogView(window, controlId, &popup) != noErr) return;
  SetControlPopupMenuHandle(popup, s.presetMenu);
  SetControl32BitMinimum(popup, 1);
  SetControl32BitMaximum(popup, CountMenuItems(s.presetMenu));
  SetControl32BitValue(popup, GetScalePresetItem());
}

void SelectScalePreset(WindowRef window, int32_t controlId) {
  Scale& s = *gScalePtr;
  int32_t item = GetDialogViewValue(window, controlId);
  // itemCount is the item count plus one, so items is the menu's item count. An item whose id is 0
  // had no resource and leaves currentPreset alone.
  int32_t items = s.itemCount > 0 ? s.itemCount - 1 : 0;
  if (item >= 1 && item <= items && s.itemIds[item - 1] != 0) s.currentPreset = s.itemIds[item - 1];
}

void ReleaseScalePopup(WindowRef window, int32_t controlId) {
  ControlRef popup = nullptr;
  if (FindDialogView(window, controlId, &popup) != noErr || !GetControlPopupMenuHandle(popup)) return;
  SetControlPopupMenuHandle(popup, nullptr);
  DeleteMenu(gScalePtr->menuId);
}

void PopUpScalePresetMenu() {
  Scale& s = *gScalePtr;
  if (!s.presetMenu || CountMenuItems(s.presetMenu) == 0) return;
  Point where = gLastMousePoint;
  LocalToGlobal(&where);
  // The menu is in the menu list only while it pops up. The low word of the result is the item, 0
  // when nothing is chosen, which the range test rejects.
  InsertMenu(s.presetMenu, hierMenu);
  SInt32 choice = PopUpMenuSelect(s.presetMenu, where.v, where.h, SInt16(GetScalePresetItem()));
  DeleteMenu(s.menuId);
  int32_t item = choice & 0xFFFF;
  int32_t items = s.itemCount > 0 ? s.itemCount - 1 : 0;
  if (item >= 1 && item <= items && s.itemIds[item - 1] != 0) s.currentPreset = s.itemIds[item - 1];
}
