// Bringing the submenus up to date before the menus open: the ReWire menu, the track
// menus, the audio and plug-in processing menus with the Repeat item's text, the plug-in
// part of the Window menu and the check mark of the appearance style in use.
#pragma once

#include <cstdint>

// The ReWire menu (77): item 1 checked while ReWire is on, items 2 and 3 while the devices'
// transport is followed and every channel listed, item 2 enabled while on, item 4 (close)
// while the host is open, items 6 and on checked for the current ReWire device.
void UpdateReWireMenu();
// Menus 85 and 95 enabled when a selected track qualifies; the Repeat item names the last
// plug-in command.
void UpdateProcessingMenus();
// Everything above, File item 21, the track menus, the plug-in windows of the Window menu
// and the check mark of the appearance style in use.
void UpdateSubmenuState();
