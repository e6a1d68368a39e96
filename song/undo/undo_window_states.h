// What an undo step keeps of the plug-in editor windows: which are shown. The plug-in host
// fills the hook at start-up (InstallPluginHooks); not installed, nothing is kept. Main
// thread only.
#pragma once

#include "platform/memory/mac_types.h"

struct UndoWindowStateHooks {
  // An empty cell takes the windows' states (left empty without windows); a filled one is
  // applied to the windows and takes the states they had instead, so the next exchange
  // gives them back.
  void (*keepPluginWindowStates)(Handle* cell);
};
extern UndoWindowStateHooks gUndoWindowStateHooks;

void KeepPluginWindowStatesInUndo(Handle* cell);
