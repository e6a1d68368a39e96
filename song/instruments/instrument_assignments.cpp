#include "song/instruments/instrument_assignments.h"

// Empty until the assignments are built (see the header).
Handle gInstrumentAssignments;
