/*
 * Keeps the Window menu's marks and enabled states in step with the app windows and turns a chosen
 * item into a window action. Item numbers map to window kinds through a fixed table.
 * CheckWindowsMenuItems marks each kind's item from its window, then the take window's item, then
 * the plug-in editor items that follow the fixed ones. HandleWindowMenu sends a chosen item to the
 * take window, to a plug-in editor or to the kind's window. ShowLoopWindowItem enables the loop
 * window's item and refreshes gLoopWindowNumber; HideLoopWindowItem hides that window and disables
 * the item.
 */
#include "jukebox/jukebox_window.h"
#include "application/menus/window_menu_items.h"

#include "platform/resources/resource_manager.h"
#include "editors/takes/take_window.h"
#include "plugins/plugin_host_commands.h"
#include "sequencer/transport/engine_options.h"
#include "toolkit/drawing/drawing_ports.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "application/menus/menu_items.h"
#include "application/menus/menu_state.h"
#include "application/menus/option_toggles.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/redraw_requests.h"

int32_t gLoopWindowNumber = 0;

namespace {

// Indexed by item number, so slot 0 is never read; items 4 and 12 give 0, which means no kind.
constexpr int16_t kItemKinds[kWindowMenuBaseItems + 1] = {0, 3, 22, 23, 0, 2, 5, 4, 7, 8, 6, 11, 0, 9, 25, 20, 10, 13, 14};
constexpr int16_t kViewMarkItem = 13;

// Compares the item's text with name as Pascal strings.
bool ItemTextIs(MenuRef menu, int16_t item, ConstStr255Param name) {
  Str255 text;
  GetMenuItemText(menu, MenuItemIndex(item), text);
  return EqualPString(text, name);
}

}  // namespace

int16_t GetWindowMenuItemKind(int16_t item) {
  // Items out of range, including the plug-in editor items past the fixed ones, give 0.
  return (item > 0 && item <= kWindowMenuBaseItems) ? kItemKinds[item] : 0;
}

bool IsFloatingWindow(WindowRef window) {
  WindowClass cls = 0;
  // A null window, or a class query that fails, counts as not floating.
  return window && GetWindowClass(window, &cls) == noErr && cls == kFloatingWindowClass;
}

int16_t GetWindowMenuMark(WindowRef window, WindowRef frontDocument) {
  if (!window || !IsWindowVisible(window)) return 0;
  if (window == frontDocument) return kFrontWindowMark;
  return IsFloatingWindow(window) ? kFloatingWindowMark : kShownWindowMark;
}

void CheckWindowsMenuItems() {
  if (!gWindowMenu) return;
  WindowRef front = GetFrontDocWindow();
  for (int16_t item = 1; item <= kWindowMenuBaseItems; ++item) {
    int16_t kind = GetWindowMenuItemKind(item);
    if (kind == 0) continue;
    SetMenuItemMark(gWindowMenu, item, GetWindowMenuMark(GetAppWindowRef(GetWindowForKind(kind)), front));
  }
  // The take window has no kind slot, so its item is marked here, and it always gets the floating
  // mark when the window is shown.
  SetMenuItemMark(gWindowMenu, kTakeWindowItem, IsTakeWindowVisible() ? kFloatingWindowMark : 0);
  int16_t items = int16_t(CountMenuItems(gWindowMenu));
  // Plug-in items count from kFirstPluginWindowItem, so item kFirstPluginWindowItem + 2 asks for
  // editor 2.
  for (int16_t item = kFirstPluginWindowItem; item <= items; ++item)
    SetMenuItemMark(gWindowMenu, item,
                    GetWindowMenuMark(GetPluginEditorWindow(int16_t(item - kFirstPluginWindowItem)), front));
}

void MarkMenuItemsForOpenWindows(MenuRef menu, ResType type, const int16_t* ids, int32_t count) {
  if (!menu) return;
  int16_t items = int16_t(CountMenuItems(menu));
  for (int16_t item = 1; item <= items; ++item) {
    bool named = false;
    // Stops at the first listed resource whose name matches the item. Missing or unnamed resources
    // never match, so an item stays unchecked unless a match is found.
    for (int32_t i = 0; i < count && !named; ++i) {
      Handle res = GetResource(type, ids[i]);
      if (!res) continue;
      SInt16 id = 0;
      ResType got = 0;
      Str255 name;
      name[0] = 0;
      GetResInfo(res, &id, &got, name);
      named = name[0] > 0 && ItemTextIs(menu, item, name);
    }
    CheckMenuItem(menu, MenuItemIndex(item), named);
  }
}

void ShowLoopWindowItem() {
  EnableMenuItemIf(gWindowMenu, kLoopWindowItem, true);
  // The number is read before the window is invalidated, so the redraw shows the new number.
  gLoopWindowNumber = GetLoopWindowNumber();
  InvalAppWindowPort(GetWindowForKind(kLoopWindowKind));
}

void HideLoopWindowItem() {
  if (WindowRef window = GetAppWindowRef(GetWindowForKind(kLoopWindowKind))) HideWindow(window);
  EnableMenuItemIf(gWindowMenu, kLoopWindowItem, false);
}

void ToggleViewMarkOption() {
  gViewOptionWord ^= kViewMarkBit;
  // The check mark follows the bit after the flip, so two calls put both back where they were.
  if (gViewMenu) CheckMenuItem(gViewMenu, kViewMarkItem, gViewOptionWord & kViewMarkBit);
}

OSStatus HandleWindowMenu(int16_t item) {
  // Tested before the kind, because the take window's item has kind 0 and would otherwise go down
  // the plug-in path.
  if (item == kTakeWindowItem) return OpenTakeWindow();
  int16_t kind = GetWindowMenuItemKind(item);
  if (kind == 0) return ChoosePluginWindowItem(item);
  // Only for the loop window: its item is enabled and its number refreshed before the window comes
  // to the front.
  if (kind == kLoopWindowKind) ShowLoopWindowItem();
  BringWindowToFront(kind);
  if (kind == kJukeboxKind) ShowJukeboxWindow(true);
  return noErr;
}
