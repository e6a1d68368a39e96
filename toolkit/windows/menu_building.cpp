/*
 * Run-time menu helpers: appending items whose text is taken literally, and removing the temporary
 * menu through the application's resource file.
 */
#include "toolkit/windows/menu_building.h"

#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"
#include "toolkit/windows/menu_ids.h"

int16_t AppendMenuItemLiteral(MenuRef menu, ConstStr255Param text) {
  int16_t item = int16_t(CountMenuItems(menu) + 1);
  AppendMenuItemTextLiteral(menu, text);
  return item;
}

void DisposeTempMenu() {
  UseResFile(gAppResFile);
  MenuRef menu = GetMenuHandle(kTempMenuId);
  // No temporary menu: nothing to do.
  if (!menu) return;
  DeleteMenu(kTempMenuId);
  DisposeMenu(menu);
}
