// The locator memories: four stored pairs of left and right locator positions, stored and
// recalled from Tools > Store Locators and Recall Locators (menus 66 and 67) and the info
// panel's memory buttons (gCounterWindowHooks.locatorMemory; the lit buttons are the bits of
// gLocatorMatchMask, song/events/time_selection.h).
// They are kept in the song header as well (left at 220 + 24n, right at 232 + 24n: u32 tick,
// u32 low word of the sample position, f32 sample rate).
#pragma once

#include <cstdint>

#include "song/events/time_selection.h"

constexpr int16_t kStoreMemoryMenuId = 66;
constexpr int16_t kRecallMemoryMenuId = 67;
constexpr int16_t kLocatorMemoryCount = 4;

struct LocatorMemory {
  TimePosition left, right;  // empty while left.tick is 0
};
extern LocatorMemory gLocatorMemories[kLocatorMemoryCount];

// The current song's eight stored positions become the four memories (the sample position's
// high word 0); song activation calls it.
void LoadLocatorMemoriesFromSong();

// n = 0..3 (others do nothing). Store: the clock's locators go into memory n and the song
// header (the song is marked modified), bit n lights, the armed bit goes; locators that make
// no range the clock can play (never set: left tick 0) are refused, only the armed bit goes.
// Recall: a filled memory becomes the time
// selection and the locators and the song locates to its start; an empty one only has its bit
// cleared. The buttons named are redrawn.
void StoreOrRecallLocatorMemory(int16_t n, bool store);
