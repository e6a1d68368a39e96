// Which allocation made a handle's block.
//
// A handle's id counts its slot's reuse in 8 bits only, so a slot reused 256 times gives an
// id again; the serial tells the blocks apart: it is unique for the process.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// The serial of h's live block; 0 for a bad or disposed handle.
uint64_t GetHandleSerial(Handle h);
