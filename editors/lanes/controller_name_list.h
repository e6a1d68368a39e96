// The controller-name lists and favourites masks: a list has the layout of a string list (an
// i16 count, then one length-prefixed name per controller from 0), a mask has bit n % 8 of
// byte n / 8 for controller n. A list read from a file is walked within its size.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kControllerCount = 128;
constexpr int32_t kFavouritesMaskSize = 16;

// Entry n of the list, cut to maxLength; empty when the list holds none.
void ReadListEntry(Handle list, int32_t n, StringPtr out, int maxLength);

// A new list of the 128 controllers: the list's names (empty ones where it has none), the
// name of controller n replaced. Null when memory ran out (nothing else changes).
Handle ListWithName(Handle list, int32_t n, ConstStr255Param name);

bool IsFavourite(const uint8_t mask[kFavouritesMaskSize], int32_t n);
// Op 0 toggles controller n's bit, 1 sets it, 2 clears it; n outside 0..127 changes nothing.
enum : int32_t { kToggleFavourite = 0, kSetFavourite = 1, kClearFavourite = 2 };
void ChangeFavourite(uint8_t mask[kFavouritesMaskSize], int32_t n, int32_t op);
