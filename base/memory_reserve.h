// Allocation with a memory reserve: growing blocks are refused with memFullErr (-108)
// unless the largest free block would still hold more than gMemoryReserve afterwards.
#pragma once

#include "platform/memory/mac_types.h"
#include "platform/memory/memory.h"

extern uint32_t gMemoryReserve;
extern OSErr gLastMemError;

// Start-up sets 16 KB before the windows are made and adds 16 KB after.
constexpr uint32_t kInitialMemoryReserve = 0x4000;

// Whether a block of bytes fits in front of the largest free block while the reserve stays free.
bool FitsWithReserve(uint32_t bytes);
Handle NewHandleClearWithReserve(Size size);
OSErr SetHandleSizeWithReserve(Handle h, Size newSize);
// The same, leaving a block that moves to *moved (SetHandleSizeKeepingOld).
OSErr SetHandleSizeWithReserve(Handle h, Size newSize, MovedBlock* moved);
OSErr DuplicateHandleWithReserve(Handle h, Handle* copy);
// No reserve test; a failure is reported to the user.
Handle NewHandleClearOrReport(Size size);
// Disposes *h (when set) and clears the variable; returns the last status looked at.
OSErr DisposeHandleAndClear(Handle* h);
// MoveHHi then HLock.
void LockHandleHigh(Handle h);
