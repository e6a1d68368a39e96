#include "jukebox/jukebox_window_items.h"

#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "jukebox/jukebox_list_display.h"
#include "media/jukebox/jukebox_player.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"

namespace {

constexpr uint16_t kDescendingSort = 0x800;
constexpr uint16_t kFitColumns = 0x4000;
constexpr uint16_t kHighlightPlayingRow = 0x40;

// The item's handle (null without the window or the item) and its rectangle.
DialogItemHandle ItemHandle(int16_t item, Rect* rect = nullptr, DialogItemType* type = nullptr) {
  DialogRef d = JukeboxDialog();
  Rect r{0, 0, 0, 0};
  DialogItemType t = 0;
  DialogItemHandle handle = nullptr;
  if (d) GetDialogItem(d, item, &t, &handle, &r);
  if (rect) *rect = r;
  if (type) *type = t;
  return handle;
}

}  // namespace

DialogRef JukeboxDialog() { return gJukeboxRecord.dialog; }

void SetJukeboxDialogPort() {
  if (DialogRef d = JukeboxDialog()) SetPortWindowPort(GetDialogWindow(d));
}

Rect JukeboxItemRect(int16_t item) {
  Rect r;
  ItemHandle(item, &r);
  return r;
}

void SetJukeboxItemRect(int16_t item, const Rect& rect) {
  DialogItemType type = 0;
  DialogItemHandle handle = ItemHandle(item, nullptr, &type);
  if (DialogRef d = JukeboxDialog()) SetDialogItem(d, item, type, handle, &rect);
}

ControlRef JukeboxItemControl(int16_t item) {
  ControlRef control = nullptr;
  if (DialogRef d = JukeboxDialog()) GetDialogItemAsControl(d, item, &control);
  return control;
}

void SetJukeboxItemText(int16_t item, ConstStr255Param text) {
  if (DialogItemHandle handle = ItemHandle(item)) SetDialogItemText(handle, text);
}

void GetJukeboxItemText(int16_t item, Str255 text) {
  text[0] = 0;
  if (DialogItemHandle handle = ItemHandle(item)) GetDialogItemText(handle, text);
}

int32_t GetJukeboxItemValue(int16_t item) {
  ControlRef c = JukeboxItemControl(item);
  return c ? GetControl32BitValue(c) : 0;
}

void SetJukeboxItemValue(int16_t item, int32_t value) {
  if (ControlRef c = JukeboxItemControl(item)) SetControl32BitValue(c, value);
}

void CheckJukeboxOptionsMenu() {
  ControlRef options = JukeboxItemControl(kJukeboxOptionsItem);
  MenuRef menu = options ? GetControlPopupMenuHandle(options) : nullptr;
  if (!menu) return;
  for (int16_t c = 0; c <= 10; ++c) CheckMenuItem(menu, MenuItemIndex(c + 1), gJukeboxColumnWidths[c] > 0);
  CheckMenuItem(menu, 13, (gDrawPrefs & kDescendingSort) != 0);
  CheckMenuItem(menu, 14, (gDrawPrefs & kFitColumns) != 0);
  CheckMenuItem(menu, 15, (gDrawPrefs & kJukeboxRepeat) != 0);
  CheckMenuItem(menu, 16, (gDrawPrefs & kHighlightPlayingRow) != 0);
  CheckMenuItem(menu, 17, (gDrawPrefs & kJukeboxSleepWhenDone) != 0);
}
