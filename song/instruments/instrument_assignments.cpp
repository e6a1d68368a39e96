#include "song/instruments/instrument_assignments.h"

Handle gInstrumentAssignments;
