// The classic event record that every converted event is copied into before it is
// dispatched, and the last mouse point in local coordinates.
#pragma once

#include <cstdint>

#include "platform/events/classic_events.h"

// The event being handled.
extern EventRecord gLastEvent;
// The clicks the mouse press being handled counts (2: the second of a double-click), as the
// system counts them: within the double-click time and a few pixels of the one before.
extern uint32_t gLastClickCount;
// The mouse position of the last event or mouse poll, local to the current port.
extern Point gLastMousePoint;
