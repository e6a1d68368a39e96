/*
 * Connects the application menu's About and Preferences items, the Options menu's chase item and
 * the Transform menu's tempo and signature hooks to the shell's dialogs, while other Options items
 * report that they are not handled.
 */
#include "application/menus/dialog_menu_commands.h"

#include "editing/transforms/transform_menu.h"
#include "platform/menus/menus.h"
#include "application/menus/menu_bar.h"
#include "application/settings/about_window.h"
#include "application/settings/chase_dialog.h"
#include "application/settings/meter_tempo_dialogs.h"
#include "application/settings/preferences_dialog.h"

void SetAppMenuCommands() {
  MenuRef menu = GetMenuHandle(kAppMenuId);
  if (!menu) return;
  SetMenuItemCommandID(menu, kAppAboutItem, kHICommandAbout);
  // The Preferences command ID is set only when the menu is long enough to have that item.
  if (CountMenuItems(menu) >= kAppPreferencesItem)
    SetMenuItemCommandID(menu, kAppPreferencesItem, kHICommandPreferences);
}

OSStatus HandleAppMenu(int16_t item) {
  MenuCommand command = 0;
  if (MenuRef menu = GetMenuHandle(kAppMenuId)) GetMenuItemCommandID(menu, MenuItemIndex(item), &command);
  // About is matched by item position, and Preferences by the command ID read from the item.
  if (item == kAppAboutItem) RunSplashWindowLoop();
  else if (command == kHICommandPreferences) RunPreferencesDialog();
  return noErr;
}

OSStatus HandleOptionsMenu(int16_t item) {
  if (item != kOptionsChaseItem) return kMenuItemNotHandled;
  RunChaseDialog();
  return noErr;
}

void InstallTransformMenuHooks() {
  gTransformMenuHooks.runTempoDialog = [] { RunTempoDialog(); };
  gTransformMenuHooks.runKeyAndMeterDialog = [] { RunTimeSignatureDialog(); };
}
