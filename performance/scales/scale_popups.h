// The scale pop-ups of dialogs: a nib pop-up control showing the preset menu of the record
// under gScalePtr, and the preset a choice in it stands for; and the editors' pop-up of the
// same menu at the mouse. Main thread.
#pragma once

#include <cstdint>

#include "platform/events/toolbox_refs.h"
#include "platform/memory/mac_types.h"

// When the scale follows the key, currentPreset becomes 1 (2 for a minor key); the control
// gets the record's preset menu, minimum 1, maximum the items, and the current item.
void SetUpScalePopup(WindowRef window, int32_t controlId);
// currentPreset = the id of the pop-up's chosen item (unchanged for an item without one).
void SelectScalePreset(WindowRef window, int32_t controlId);
// Takes the shared preset menu back from the control before the window goes.
void ReleaseScalePopup(WindowRef window, int32_t controlId);
// The record's preset menu popped up at gLastMousePoint (local to the current port) with the
// current preset under the mouse; currentPreset = the id of the item chosen (unchanged when
// nothing is chosen).
void PopUpScalePresetMenu();
