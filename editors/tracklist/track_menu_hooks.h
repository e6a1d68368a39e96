// What the track list's menus reach above the editors: the program's menu command dispatch
// (the choices the track contextual menu hands on) and the arpeggiator's slot selection. An
// entry not installed does nothing.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct TrackMenuHooks {
  // The program's menu command dispatch (menu id, item). Main thread.
  OSStatus (*dispatchMenuCommand)(int16_t menuId, int16_t item) = nullptr;
  // Selects arpeggiator slot 0..7 (bring to front when asked). Main thread.
  void (*selectArpSlot)(int32_t slot, bool bringToFront) = nullptr;
};
extern TrackMenuHooks gTrackMenuHooks;
