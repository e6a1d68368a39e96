/*
 * These wrappers refuse growth unless the largest free block keeps more than gMemoryReserve free,
 * using FitsWithReserve as the one test. NewHandleClearOrReport skips that test and reports
 * failures to the user instead. gLastMemError records the outcome of both clear-allocation
 * wrappers.
 */
#include "base/memory_reserve.h"

#include "platform/memory/memory.h"
#include "platform/text/core_foundation.h"
#include "base/error_report.h"

uint32_t gMemoryReserve = kInitialMemoryReserve;
OSErr gLastMemError = noErr;

bool FitsWithReserve(uint32_t bytes) {
  uint32_t block = uint32_t(MaxBlock());
  // Testing bytes <= block first prevents unsigned wrap. With block 20000 and a reserve of 16384,
  // 3000 bytes leave 17000 and pass, while 4000 bytes leave 16000 and fail.
  return bytes <= block && block - bytes > gMemoryReserve;
}

Handle NewHandleClearWithReserve(Size size) {
  // A negative size is refused before the cast, which would otherwise turn it into a huge unsigned
  // count.
  if (size < 0 || !FitsWithReserve(uint32_t(size))) {
    gLastMemError = memFullErr;
    return Handle();
  }
  Handle h = NewHandleClear(size);
  gLastMemError = MemError();
  return h;
}

namespace {

// Whether growing h to newSize leaves the reserve.
bool GrowthLeavesReserve(Handle h, Size newSize) {
  Size current = GetHandleSize(h);
  // Shrinking or keeping the same size always passes; only the growth delta is tested against the
  // reserve.
  return newSize <= current || FitsWithReserve(uint32_t(newSize) - uint32_t(current));
}

}  // namespace

OSErr SetHandleSizeWithReserve(Handle h, Size newSize) {
  if (!GrowthLeavesReserve(h, newSize)) return memFullErr;
  SetHandleSize(h, newSize);
  return MemError();
}

OSErr SetHandleSizeWithReserve(Handle h, Size newSize, MovedBlock* moved) {
  *moved = MovedBlock();
  if (!GrowthLeavesReserve(h, newSize)) return memFullErr;
  SetHandleSizeKeepingOld(h, newSize, moved);
  return MemError();
}

OSErr DuplicateHandleWithReserve(Handle h, Handle* copy) {
  *copy = Handle();
  if (!FitsWithReserve(uint32_t(GetHandleSize(h)))) return memFullErr;
  // HandToHand replaces its argument with the new copy, so h goes into a local first to leave the
  // caller's handle untouched.
  Handle duplicate = h;
  OSErr err = HandToHand(&duplicate);
  if (err == noErr) *copy = duplicate;
  return err;
}

Handle NewHandleClearOrReport(Size size) {
  gLastMemError = noErr;
  Handle h = NewHandleClear(size);
  if (!h) {
    gLastMemError = MemError();
    ReportError(gLastMemError);
  }
  return h;
}

OSErr DisposeHandleAndClear(Handle* h) {
  if (!h || !*h) return noErr;
  DisposeHandle(*h);
  OSErr err = MemError();
  // A dispose error is logged to the console, but the variable is still cleared and the error is
  // returned.
  if (err != noErr) CFShow(CFSTR("Dispose Error"));
  *h = Handle();
  return err;
}

void LockHandleHigh(Handle h) {
  MoveHHi(h);
  HLock(h);
}
