// The output of one part of the current instrument (part gCurrentInstrumentPart), edited
// through the output choice list's current choice.
#pragma once

#include <cstdint>

// The current choice becomes the part's output; with no current instrument and the part not
// in use in the master entry it is "no output".
void SelectCurrentOutputPort();
// The current choice becomes the part's output (port, device kind and port value); the part
// is put in use unless the choice is "no output", and the parts are resolved again.
void ApplyOutputChoiceToPart();
// The output pop-up of the current part, shown at item n of the current classic dialog with
// the list of gOutputChoiceMask: a choice is stored into the part and the instrument state
// rebuilt. True when a choice was made.
bool RunPartOutputChoice(int16_t item);
