/*
 * The flag is a single file-local byte. TakeIdleFlag stores 1 and returns the previous value so
 * that it can be restored.
 */
#include "base/idle_flag.h"

namespace {
uint8_t gIdleFlag = 0;
}  // namespace

void SetIdleFlag(uint8_t value) { gIdleFlag = value; }

uint8_t TakeIdleFlag() {
  uint8_t old = gIdleFlag;
  gIdleFlag = 1;
  return old;
}

uint8_t GetIdleFlag() { return gIdleFlag; }
