// The event list's controller filter: a dialog that chooses which controller numbers the list
// shows. Its box names every shown controller; a click in the box opens the controller pop-up
// and turns the chosen one on or off; All and None show every or no controller. Cancel gives
// back the numbers as they were. On leaving, the controller kind is listed exactly when some
// controller number is shown.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int16_t kControllerFilterDialogId = 154;
enum : int16_t {
  kControllerFilterOkItem = 1,
  kControllerFilterCancelItem = 2,
  kControllerFilterNamesItem = 4,
  kControllerFilterAllItem = 5,
  kControllerFilterNoneItem = 6,
};

// A hit on item 4..6 applied to mask (the 128 controller bits): All sets them, None clears
// them, a click on the names toggles `chosen` (0..127; anything else changes nothing).
void ApplyControllerFilterHit(int16_t item, int32_t chosen, uint8_t mask[16]);
// The display mask's controller kind after the dialog: on when any controller bit is set.
void SyncControllerKindWithMask();
// Runs the dialog on the event list's controller mask; true when OK kept a change.
bool RunControllerFilterDialog();
