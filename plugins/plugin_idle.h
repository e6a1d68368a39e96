// Plug-in hosting's steps of the idle pass: the plug-in editor windows and the plug-in menus
// (ReWire's: plugins/rewire/rewire_host.h).
#pragma once

#include <cstdint>

void PluginWindowsIdle();
// Brings the plug-in menus up to date.
void UpdatePluginMenus();
