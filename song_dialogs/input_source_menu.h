// The input source pop-up: the MIDI inputs chosen in the MIDI set-up, the on-screen keyboard
// while its window is open, the MIDI outputs of plug-ins, and "All Inputs"; a choice names a
// source by its unique ID.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr uint32_t kAllInputsSourceId = 0;           // "All Inputs": every source
constexpr uint32_t kKeyboardSourceId = 0xFFFFFFFF;   // the on-screen keyboard
constexpr uint32_t kNoInputSourceId = 0xFFFFFFFE;    // the "None" item
constexpr int32_t kInputSourceChosen = 1;
constexpr int32_t kInputMenuStaleItem = -9874;       // the source went away while the menu was up
constexpr int32_t kMaxPluginSourceItems = 4;

// Pops the menu up with its top left at the global point where, the item of current checked,
// after a "None" item when withNone. kInputSourceChosen with *result the chosen unique ID;
// userCanceledErr (-128) when nothing was chosen; kInputMenuStaleItem (and *result
// untouched) when the chosen input is no longer one.
int32_t ShowInputSourceMenu(uint32_t current, bool withNone, Point where, uint32_t* result);
// The name the menu shows for a source's unique ID (a chosen input's, the keyboard's, a
// plug-in output's, "All Inputs" for 0); empty for any other.
void GetInputSourceName(uint32_t uniqueId, Str255 name);
