/*
 * Thin accessors that the window code uses to read and change the jukebox dialog's items by
 * number. Each one checks that the dialog in gJukeboxRecord exists and otherwise gives an empty
 * result or does nothing. Item lookups go through GetJukeboxDialogItem, which leaves the type,
 * handle and rectangle in the shared gDialogItem globals that JukeboxItemRect and
 * SetJukeboxItemRect read right after. A busy flag is set when the preset pop-up is deactivated
 * and cleared when it is activated, and the options pop-up's check marks mirror the column widths
 * and gDrawPrefs.
 */
#include "jukebox/jukebox_window_items.h"

#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "jukebox/jukebox_list_display.h"
#include "media/jukebox/jukebox_player.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"

namespace {

// Bits of gDrawPrefs, with the same values as in the window code.
constexpr uint16_t kDescendingSort = 0x800;
constexpr uint16_t kFitColumns = 0x4000;
constexpr uint16_t kHighlightPlayingRow = 0x40;

constexpr uint8_t kListBusy = 1;

uint8_t gJukeboxListBusy = 0;

}  // namespace

DialogRef JukeboxDialog() { return gJukeboxRecord.dialog; }

void SetJukeboxDialogPort() {
  if (DialogRef d = JukeboxDialog()) SetPortWindowPort(GetDialogWindow(d));
}

// The shared globals are reset first, so with no dialog the caller reads type 0, a null handle and
// an empty rectangle; they hold until the next lookup.
DialogItemHandle GetJukeboxDialogItem(int16_t item) {
  gDialogItemType = 0;
  gDialogItemHandle = nullptr;
  gDialogItemRect = Rect{0, 0, 0, 0};
  if (DialogRef d = JukeboxDialog()) GetDialogItem(d, item, &gDialogItemType, &gDialogItemHandle, &gDialogItemRect);
  return gDialogItemHandle;
}

Rect JukeboxItemRect(int16_t item) {
  GetJukeboxDialogItem(item);
  return gDialogItemRect;
}

// Keeps the item's type and handle from the lookup and replaces only its rectangle; a control's
// bounds are not moved here.
void SetJukeboxItemRect(int16_t item, const Rect& rect) {
  DialogItemHandle handle = GetJukeboxDialogItem(item);
  if (DialogRef d = JukeboxDialog()) SetDialogItem(d, item, gDialogItemType, handle, &rect);
}

ControlRef JukeboxItemControl(int16_t item) {
  ControlRef control = nullptr;
  if (DialogRef d = JukeboxDialog()) GetDialogItemAsControl(d, item, &control);
  return control;
}

void SetJukeboxItemText(int16_t item, ConstStr255Param text) {
  if (DialogItemHandle handle = GetJukeboxDialogItem(item)) SetDialogItemText(handle, text);
}

void GetJukeboxItemText(int16_t item, Str255 text) {
  text[0] = 0;
  if (DialogItemHandle handle = GetJukeboxDialogItem(item)) GetDialogItemText(handle, text);
}

int32_t GetJukeboxItemValue(int16_t item) {
  ControlRef c = JukeboxItemControl(item);
  return c ? GetControl32BitValue(c) : 0;
}

void SetJukeboxItemValue(int16_t item, int32_t value) {
  if (ControlRef c = JukeboxItemControl(item)) SetControl32BitValue(c, value);
}

// Returns the pop-up's value and fills text with that item's text. An out-of-range value leaves
// the text empty but is still returned, and 0 comes back when there is no pop-up or menu.
int32_t GetJukeboxPopupText(int16_t item, Str255 text) {
  text[0] = 0;
  ControlRef popup = JukeboxItemControl(item);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return 0;
  int32_t value = GetControl32BitValue(popup);
  if (value > 0 && value <= CountMenuItems(menu)) GetMenuItemText(menu, MenuItemIndex(value), text);
  return value;
}

void DeactivateJukeboxList() {
  // The busy flag and the preset pop-up's state change together, so a preset cannot be chosen
  // while the list is busy.
  gJukeboxListBusy = kListBusy;
  if (ControlRef presets = JukeboxItemControl(kJukeboxPresetItem)) DeactivateControl(presets);
}

void ActivateJukeboxList() {
  gJukeboxListBusy = 0;
  if (ControlRef presets = JukeboxItemControl(kJukeboxPresetItem)) ActivateControl(presets);
}

bool IsJukeboxListBusy() { return gJukeboxListBusy != 0; }

void CheckJukeboxOptionsMenu() {
  ControlRef options = JukeboxItemControl(kJukeboxOptionsItem);
  MenuRef menu = options ? GetControlPopupMenuHandle(options) : nullptr;
  if (!menu) return;
  // Items 1 to 11 check the shown columns (width above 0); items 13 to 17 mirror the sort, fit,
  // repeat, highlight and sleep bits; item 12 is left alone.
  for (int16_t c = 0; c <= 10; ++c) CheckMenuItem(menu, MenuItemIndex(c + 1), gJukeboxColumnWidths[c] > 0);
  CheckMenuItem(menu, 13, (gDrawPrefs & kDescendingSort) != 0);
  CheckMenuItem(menu, 14, (gDrawPrefs & kFitColumns) != 0);
  CheckMenuItem(menu, 15, (gDrawPrefs & kJukeboxRepeat) != 0);
  CheckMenuItem(menu, 16, (gDrawPrefs & kHighlightPlayingRow) != 0);
  CheckMenuItem(menu, 17, (gDrawPrefs & kJukeboxSleepWhenDone) != 0);
}
