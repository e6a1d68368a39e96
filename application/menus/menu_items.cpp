/*
 * Menu helpers for enabling, marking and building items. All enabling goes through
 * EnableMenuItemIf, which ignores a null menu, so the list, mask and string-list forms do too. A
 * contextual menu either is the caller's menu or is built as the temporary menu from a 'STR#' list
 * and disposed after the choice. When that cannot be made, the same list is shown as the program's
 * drawn pop-up instead.
 */
#include "application/menus/menu_items.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "application/menus/menu_bar.h"
#include "toolkit/windows/menu_building.h"
#include "song/model/songs.h"

void DeleteMenuItemsAfter(MenuRef menu, int16_t n) {
  // A negative n counts as 0, so every item goes. Example: with 10 items and n = 7, items 8..10
  // (three) are deleted; with n at or past the count, nothing is.
  if (n < 0) n = 0;
  uint16_t count = CountMenuItems(menu);
  if (count > uint16_t(n)) DeleteMenuItems(menu, MenuItemIndex(n + 1), count - uint16_t(n));
}

void SetMenuItemsEnabled(const uint8_t* items, int32_t count, MenuRef menu, bool enable) {
  if (!menu || !items) return;
  // A null list does nothing, and count must not exceed the list's length.
  for (int32_t i = 0; i < count; ++i) EnableMenuItemIf(menu, items[i], enable);
}

void SetMenuItemsEnabledUnlessBusy(const uint8_t* items, int32_t count, MenuRef menu, bool enable) {
  // Section mode forces every listed item off, even when enable is asked for.
  SetMenuItemsEnabled(items, count, menu, enable && !gSectionMode);
}

void EnableMenuItemIf(MenuRef menu, int16_t item, bool flag) {
  if (!menu) return;
  if (flag) EnableMenuItem(menu, MenuItemIndex(item));
  else DisableMenuItem(menu, MenuItemIndex(item));
}

void EnableMenuItemsByMask(MenuRef menu, uint32_t mask, int16_t count) {
  // The count is capped at 32 because the mask has no more bits. Example: mask 0b101 with count 3
  // enables items 1 and 3 and disables item 2.
  for (int16_t n = 1; n <= count && n <= 32; ++n) EnableMenuItemIf(menu, n, (mask >> (n - 1)) & 1);
}

void SetMenuItemMark(MenuRef menu, int16_t item, int16_t mark) {
  if (menu) SetItemMark(menu, MenuItemIndex(item), mark);
}

// String 1 of the list is skipped, so string 2 becomes item 1 of a new menu. The mask is tested at
// bit n for item n, not bit n-1 as in EnableMenuItemsByMask: item 1 needs bit value 2. A zero mask
// leaves items as appended. Only a menu made here is inserted; a caller's menu stays where it is.
MenuRef BuildMenuFromStrList(MenuRef menu, int16_t strListId, uint32_t enableMask) {
  bool made = false;
  if (!menu) {
    static const unsigned char kTitle[] = {1, ' '};
    menu = NewMenu(kTempMenuId, kTitle);
    if (!menu) return nullptr;
    made = true;
  }
  int16_t count = int16_t(CountStrListItems(strListId));
  for (int16_t n = 2; n <= count; ++n) {
    Str255 text;
    GetIndString(text, strListId, n);
    int16_t item = AppendMenuItemLiteral(menu, text);
    if (enableMask && item <= 32) EnableMenuItemIf(menu, item, (enableMask >> item) & 1);
  }
  if (made) InsertMenu(menu, -1);
  return menu;
}

void AppendMenuItemWithSuffix(int16_t* savedLength, MenuRef menu, ConstStr255Param suffix, int16_t item) {
  if (!menu || !savedLength) return;
  Str255 text;
  GetMenuItemText(menu, MenuItemIndex(item), text);
  // The first call records the item's original length, so later calls replace the previous suffix
  // instead of stacking. Example: "Track" (5) with "B" gives "Track B"; a later "C" gives "Track
  // C", not "Track B C".
  if (*savedLength <= 0) *savedLength = text[0];
  int32_t length = std::min<int32_t>(*savedLength, text[0]);
  int32_t extra = suffix ? suffix[0] : 0;
  // The suffix is shortened so that text, blank and suffix fit Str255's 255 characters.
  if (length + 1 + extra > 255) extra = 255 - length - 1;
  text[length + 1] = ' ';
  if (extra > 0) std::memcpy(text + length + 2, suffix + 1, size_t(extra));
  text[0] = uint8_t(length + 1 + std::max<int32_t>(extra, 0));
  SetMenuItemText(menu, MenuItemIndex(item), text);
}

int16_t HandleContextualMenuClick(const EventRecord* event, MenuRef menu, int16_t strListId, uint32_t enableMask,
                                  bool forced) {
  // Unless forced, a click that is not a contextual-menu click answers -1, so callers can tell
  // "not ours" from "nothing chosen" (0).
  if (!forced && !IsShowContextualMenuClick(event)) return -1;
  bool built = false;
  if (!menu) {
    menu = BuildMenuFromStrList(nullptr, strListId, enableMask);
    built = menu != nullptr;
  }
  if (!menu) {
    BuildPopUpFromAllStrings(strListId, 0);
    if (PopUpMenuEx(event->where.v, event->where.h, 0, true) == 0 || gPopUpChoice < 0) return 0;
    // The pop-up's choice is zero-based, hence the +1; a cancelled pop-up or a negative choice
    // answers 0.
    return int16_t(gPopUpChoice + 1);
  }
  UInt32 selectionType = 0;
  MenuID chosenMenu = 0;
  MenuItemIndex chosenItem = 0;
  OSStatus err = ContextualMenuSelect(menu, event->where, false, 0, nullptr, nullptr, &selectionType, &chosenMenu,
                                      &chosenItem);
  // A choice from any other menu, such as a submenu of the caller's menu, answers 0.
  MenuID expected = built ? MenuID(kTempMenuId) : GetMenuID(menu);  // a menu of the caller's answers too
  int16_t result = (err == noErr && chosenMenu == expected) ? int16_t(chosenItem) : 0;
  if (built) DisposeTempMenu();
  return result;
}
