// What the info panel asks of the editing dialogs: a contextual click on its punch indicator
// opens the punch dialog. Installed by the editing commands at start-up (InstallEditingHooks,
// editing/editing_hooks.h); an entry not installed does nothing.
#pragma once

struct CounterWindowHooks {
  // Runs the punch dialog (punch in and out points). Main thread.
  void (*openPunchDialog)();
};
extern CounterWindowHooks gCounterWindowHooks;
