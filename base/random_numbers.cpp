/*
 * Reduces Random() modulo n, in an unsigned and a signed form.
 */
#include "base/random_numbers.h"

#include "platform/system/quickdraw_random.h"

uint32_t RandomBelow(uint32_t n) {
  // Sign-extended first: a Random() of -1 becomes 0xFFFFFFFF, and 0xFFFFFFFF % 10 is 5.
  uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(Random()));
  if (n == 0) return 0;
  return value % n;
}

int32_t RandomSigned(int32_t n) {
  int32_t value = Random();
  if (n == 0) return 0;
  // INT_MIN % -1 overflows, and any value % -1 is 0 anyway.
  if (n == -1) return 0;
  return value % n;
}
