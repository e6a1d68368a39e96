/*
 * Refreshes the submenus just before the menu bar opens. UpdateSubmenuState is the entry point: it
 * sets File item 21, then runs the ReWire, track-menu and processing updates in turn, rebuilds the
 * plug-in part of the Window menu and marks the style in use. The processing update first names
 * the Repeat item after the last plug-in command, held in gLastPluginItem and gLastPluginMenu by
 * the plug-in processing handler. It then rebuilds the plug-in list below that item, so the list
 * is regenerated each time.
 */
#include "application/menus/submenu_state.h"

#include "media/audio_file_commands.h"
#include "platform/resources/resource_manager.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "plugins/plugin_host_commands.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_commands.h"
#include "application/menus/menu_items.h"
#include "application/menus/menu_routes.h"
#include "application/menus/track_menu_commands.h"
#include "application/menus/track_menu_state.h"
#include "application/menus/window_menu_items.h"
#include "toolkit/windows/window_appearance.h"

namespace {

constexpr int16_t kFirstReWireDeviceItem = 6;
constexpr int16_t kRepeatPluginItem = 1;
constexpr int16_t kBounceFileItem = 21;

// Kept between calls and handed to AppendMenuItemWithSuffix along with the Repeat item.
int16_t gRepeatItemLength = 0;

void NameRepeatItem(MenuRef menu) {
  // With no command run yet (item at or above kNoPluginCommand) or no remembered menu, the Repeat
  // item keeps the text it had.
  if (gLastPluginItem >= kNoPluginCommand || !gLastPluginMenu) return;
  Str255 name;
  GetMenuItemText(gLastPluginMenu, MenuItemIndex(gLastPluginItem), name);
  AppendMenuItemWithSuffix(&gRepeatItemLength, menu, name, kRepeatPluginItem);
}

}  // namespace

void UpdateReWireMenu() {
  MenuRef menu = GetMenuHandle(kReWireMenuId);
  if (!menu) return;
  CheckMenuItem(menu, 1, (gReWireState & kReWireFlagOn) != 0);
  CheckMenuItem(menu, 2, (gReWireState & kReWireFlagFollow) != 0);
  CheckMenuItem(menu, 3, (gReWireState & kReWireFlagAllChannels) != 0);
  // Item 2 is enabled only while ReWire is on; its check still follows its own flag when it is
  // dimmed.
  EnableMenuItemIf(menu, 2, (gReWireState & kReWireFlagOn) != 0);
  EnableMenuItemIf(menu, 4, IsReWireHostOpen());
  int16_t items = int16_t(CountMenuItems(menu));
  // Device items start at 6, so item 6 is device 0 and item 7 is device 1. Only the item matching
  // gReWireCurrentDevice is checked, and none is when the device number falls outside the list.
  for (int16_t item = kFirstReWireDeviceItem; item <= items; ++item)
    CheckMenuItem(menu, MenuItemIndex(item), item - kFirstReWireDeviceItem == gReWireCurrentDevice);
}

// The processing menu's plug-ins: after the Repeat item and a separator, every usable effect
// of the plug-in table by name, its item's reference the table index.
void ListProcessingPlugins(MenuRef menu) {
  uint16_t count = CountMenuItems(menu);
  // Everything after the Repeat item is removed first so the list is rebuilt from scratch; e.g.
  // with 9 items, items 2..9 (8 of them) go.
  if (count > kRepeatPluginItem) DeleteMenuItems(menu, MenuItemIndex(kRepeatPluginItem + 1), count - kRepeatPluginItem);
  static const unsigned char kSeparator[] = {1, '-'};
  bool any = false;
  for (int32_t index = 0, n = CountPlugins(); index < n; ++index) {
    const PluginInfo* entry = PluginInfoAt(index);
    if (!entry || !(entry->entryFlags & kPluginEntryUsable) || !IsEffectPlugin(*entry) || entry->name[0] == 0) continue;
    // The separator is added once, before the first listed plug-in; a table with no usable effect
    // leaves only the Repeat item.
    if (!any) AppendMenu(menu, kSeparator);
    any = true;
    Str255 name;
    PluginShownName(entry, name);
    AppendMenuItemTextLiteral(menu, name);
    // The new item is the last one, so its index is the item count. The stored table index is what
    // HandlePluginProcessingMenu reads back, so item position does not matter.
    SetMenuItemRefCon(menu, CountMenuItems(menu), URefCon(index));
  }
}

void UpdateProcessingMenus() {
  // One scan of the selected tracks decides the enabled state of both menus.
  bool qualifies = ScanTracksForMenuState(true);
  EnableMenuItemIf(GetMenuHandle(kAudioProcessingMenuId), 0, qualifies);
  MenuRef plugins = GetMenuHandle(kPluginProcessingMenuRouteId);
  EnableMenuItemIf(plugins, 0, qualifies);
  // The Repeat item and the plug-in list are touched only when the plug-in menu exists.
  if (!plugins) return;
  NameRepeatItem(plugins);
  ListProcessingPlugins(plugins);
}

void UpdateSubmenuState() {
  EnableMenuItemIf(gFileMenu, kBounceFileItem, IsAudioFileCommand21Enabled());
  UpdateReWireMenu();
  UpdateTrackMenusState();
  UpdateProcessingMenus();
  // Window menu items after kWindowMenuBaseItems are rebuilt from the plug-in windows.
  BuildPluginWindowsMenu(gWindowMenu, kWindowMenuBaseItems);
  MarkMenuItemsForOpenWindows(GetMenuHandle(kStyleMenuResId), FourCC("MSTL"), &gCurrentStyleId, 1);
}
