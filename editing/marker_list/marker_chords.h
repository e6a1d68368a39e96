// The chord a marker carries (its value: the root key code in the high byte, the chord type in
// the low byte, 0 for none): the chord in force at a position, and the marker dialog's chord
// root pop-up (item 1 no chord, items 2..13 the roots C to B). Main thread.
#pragma once

#include <cstdint>

#include "platform/events/toolbox_refs.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kChordRootNone = 1;
constexpr int16_t kChordRootMenuId = 997;

enum : int32_t {
  kNoChordAtPosition = 0,
  kChordAtPosition = 1,
  kChordAtPositionTwelveSteps = 2,  // Shift held on a chord marker at the tick
};

// The last marker at or before tick whose chord is set: the conductor key takes its root, and
// its 'CHRD' preset (type & 127) goes into the record under gScalePtr. With withShift and the
// marker exactly at tick, the record is marked a 12-step scale. kNoChordAtPosition when no
// marker has a chord (or its preset is missing).
int32_t FindChordAtPosition(uint32_t tick, bool withShift);
// The root pop-up's menu (the caller disposes it).
MenuRef NewChordRootMenu();
// The pop-up item of a chord value, and the root key code of an item (items outside 2..13:
// none, -1).
int32_t ChordRootItem(uint16_t value);
int32_t ChordRootFromItem(int32_t item);
