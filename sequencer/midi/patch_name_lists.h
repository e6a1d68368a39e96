// Patch, note and controller name lists of the instrument assignments: a handle holding a
// u16 count (128 for the lists made here), then that many names, each a length byte and its
// text (an empty name is a single 0). Every walk is bounded by the handle's size, so a list
// read from a file is never trusted beyond its bytes.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kPatchNameCount = 128;

// A list of 128 empty names, or null when memory is short.
Handle NewPatchNameList();
// Name n of the list into out (empty when the list does not hold it); true when held.
bool GetPatchName(Handle list, int32_t n, StringPtr out);
// Replaces name n (0..count-1) with name; 0, paramErr for an entry the list does not hold,
// or the memory error (the list is then unchanged).
OSErr SetPatchName(Handle list, int32_t n, ConstStr255Param name);
// True when the list's count and names fit its bytes exactly.
bool IsWholePatchNameList(Handle list);
