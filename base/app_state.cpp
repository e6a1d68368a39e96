/*
 * Holds the application-state words, each zero until start-up sets its flags.
 */
#include "base/app_state.h"

uint16_t gAppState[kAppStateWords] = {};
