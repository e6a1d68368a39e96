#include "application/menus/commandless_items.h"

#include "application/menus/menu_routes.h"
#include "toolkit/windows/menu_ids.h"

namespace {

struct ItemList {
  MenuID menu;
  MenuItemIndex items[12];  // ended by 0
};

// File: Export Standard MIDI File and Bounce (the program writes no MIDI file and renders no
// song into an audio file). Track Operations: Add Events to Tracks (no command adds events to
// the selected tracks). Tools: item 7 (no instrument command is named for it) and Start-up
// Settings (no dialog edits the start-up settings; they are read at start-up). Options: Speech
// (the system's own item, which this platform does not handle) and Sequencer Engine (the
// engine has no options to set). View: List Display, Show Track Colours and Show Chosen Value
// (their switches are kept, but no window draws anything by them). (The items whose state the
// menu state works out from the song, such as the Transform menu's, keep that state.)
constexpr ItemList kCommandless[] = {
    {kFileMenuId, {9, 21}},
    {kTrackOpsMenuId, {2}},
    {kToolsMenuId, {7, 8}},
    {kOptionsMenuId, {6, 11}},
    {kViewMenuId, {1, 13, 24}},
};

// Items that only keep their places, so that the numbers of the items after them hold: the
// program has no command for them. Tools: items 3 and 4 (editor_commands.h).
constexpr ItemList kReserved[] = {
    {kToolsMenuId, {3, 4}},
};

bool IsSeparatorItem(MenuRef menu, MenuItemIndex item) {
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(menu, item, &attributes);
  Str255 text;
  GetMenuItemText(menu, item, text);
  return (attributes & kMenuItemAttrSeparator) || (text[0] > 0 && text[1] == '-');
}

}  // namespace

void DisableCommandlessMenuItems() {
  for (const ItemList& entry : kCommandless) {
    MenuRef menu = GetMenuHandle(entry.menu);
    if (!menu) continue;
    for (MenuItemIndex item : entry.items)
      if (item != 0) DisableMenuItem(menu, item);
  }
}

void HideReservedMenuItems() {
  for (const ItemList& entry : kReserved) {
    MenuRef menu = GetMenuHandle(entry.menu);
    if (!menu) continue;
    for (MenuItemIndex item : entry.items)
      if (item != 0) ChangeMenuItemAttributes(menu, item, kMenuItemAttrHidden, 0);
  }
}

void TidyMenuSeparators(MenuRef menu) {
  if (!menu) return;
  MenuItemIndex count = CountMenuItems(menu), lastShown = 0;
  bool previousSeparator = true;  // a separator never starts the menu
  for (MenuItemIndex item = 1; item <= count; ++item) {
    bool separator = IsSeparatorItem(menu, item);
    bool hide = separator && previousSeparator;
    const MenuItemAttributes hidden = kMenuItemAttrHidden, none = 0;
    if (separator) ChangeMenuItemAttributes(menu, item, hide ? hidden : none, hide ? none : hidden);
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(menu, item, &attributes);
    if (!hide && !(attributes & kMenuItemAttrHidden)) {
      previousSeparator = separator;
      lastShown = item;
    }
  }
  if (lastShown != 0 && previousSeparator) ChangeMenuItemAttributes(menu, lastShown, kMenuItemAttrHidden, 0);
}
