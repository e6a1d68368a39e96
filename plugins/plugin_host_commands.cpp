/*
 * Lists the open plug-in editor windows in the Window menu and brings one forward when its item is
 * chosen. Building appends window records 1..n after the separator. Choosing maps an item back
 * through GetPluginEditorWindow(item - kFirstPluginWindowItem), so both must follow the same
 * order.
 */
#include "plugins/plugin_host_commands.h"

#include <algorithm>

#include "platform/quickdraw/quickdraw_types.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instance.h"


namespace {

// The window's title as a menu item: '(', ')', '!' and '/' mean something to the menu and go.
void MenuTitleOf(WindowRef window, Str255 title) {
  Str255 raw;
  GetWTitle(window, raw);
  uint8_t length = 0;
  // Copies the Pascal title byte by byte, dropping menu metacharacters; for example, "Reverb (2)"
  // becomes "Reverb 2".
  for (uint8_t i = 1; i <= raw[0]; ++i) {
    uint8_t c = raw[i];
    if (c != '(' && c != ')' && c != '!' && c != '/') title[++length] = c;
  }
  title[0] = length;
  // An empty result becomes a single space so the item still has text.
  if (length == 0) {
    title[0] = 1;
    title[1] = ' ';
  }
}

}  // namespace

OSStatus ChoosePluginWindowItem(int16_t item) {
  WindowRef window = GetPluginEditorWindow(int16_t(item - kFirstPluginWindowItem));
  if (!window) return noErr;
  PluginInstance* instance = GetPluginInstance(GetPluginWindowRecord(FindPluginWindowRecord(window))->instance);
  if (instance) {
    // With a live instance the editor-opening path is used rather than only showing the window.
    OpenPluginEditorWindow(instance);  // a view closed meanwhile is opened again
    return noErr;
  }
  // Without an instance the existing window is only shown and brought to the front.
  ShowWindow(window);
  SelectWindow(window);
  return noErr;
}

void BuildPluginWindowsMenu(MenuRef windowMenu, int16_t baseItems) {
  if (!windowMenu) return;
  uint16_t count = CountMenuItems(windowMenu);
  // Example: 25 items with baseItems 18 deletes 7 items starting at item 19.
  if (count > uint16_t(baseItems)) DeleteMenuItems(windowMenu, MenuItemIndex(baseItems + 1), count - uint16_t(baseItems));
  int32_t windows = CountPluginEditorWindows();
  if (windows == 0) return;
  // Titles are brought up to date before they are copied into the menu.
  RetitlePluginWindows();
  static const unsigned char kFiller[] = {1, '-'};
  while (CountMenuItems(windowMenu) < uint16_t(kPluginWindowSeparatorItem)) AppendMenu(windowMenu, kFiller);
  for (int32_t i = 0; i < windows; ++i) {
    const PluginWindowRecord* record = GetPluginWindowRecord(uint32_t(i) + 1);
    Str255 title;
    MenuTitleOf(record->window, title);
    AppendMenuItemTextLiteral(windowMenu, title);
    if (record->otherSong) SetItemStyle(windowMenu, CountMenuItems(windowMenu), italic | condense);
  }
}

// Processes nothing and always returns 0.
int32_t RunPluginOnSelectedTracks() { return 0; }
