/*
 * Holds the event being handled, its click count and the last mouse point.
 */
#include "base/event_records.h"

EventRecord gLastEvent;
uint32_t gLastClickCount = 1;
Point gLastMousePoint;
