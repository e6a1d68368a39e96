// The plug-in host's commands: the open plug-in editor windows (listed in the Window menu
// from item 20 on), the plug-in over the selected tracks; the ReWire commands are the ReWire
// host's (plugins/rewire/rewire_host.h).
#pragma once

#include <cstdint>

#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/rewire/rewire_host.h"

// Shows the editor window of Window-menu item 20 + index and brings it to the front; an item
// without a window does nothing. Always 0.
OSStatus ChoosePluginWindowItem(int16_t item);
// The plug-in part of the Window menu: every item after `baseItems` is removed; with editor
// windows open a separator follows at item 19 and one item per window from 20: its title
// without the characters '(', ')', '!' and '/', in italic condensed type for a plug-in of
// another song.
void BuildPluginWindowsMenu(MenuRef windowMenu, int16_t baseItems);

// Track commands item 5: a plug-in over the selected tracks. The program has no offline
// processing of tracks through a plug-in (no offline plug-in dialog), so nothing is processed;
// returns 0.
int32_t RunPluginOnSelectedTracks();

