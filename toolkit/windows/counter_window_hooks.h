// What the info panel asks of the higher layers: a contextual click on its punch indicator
// opens the punch dialog (installed by the editing commands at start-up, InstallEditingHooks,
// editing/editing_hooks.h); a memory button stores or recalls a locator memory (installed by
// InstallProgramHooks). An entry not installed does nothing.
#pragma once

#include <cstdint>

struct CounterWindowHooks {
  // Runs the punch dialog (punch in and out points). Main thread.
  void (*openPunchDialog)();
  // Memory n (0..3): store (the store button was armed) or recall. Main thread.
  void (*locatorMemory)(int16_t n, bool store);
};
extern CounterWindowHooks gCounterWindowHooks;
