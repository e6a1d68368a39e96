/*
 * This is the shared abort byte, and it starts at zero.
 */
#include "base/iteration_abort.h"

uint8_t gIterationAbort = 0;
