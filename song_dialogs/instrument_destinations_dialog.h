// The destinations dialog of an instrument that has no device of its own: the output and
// channel of each of its eight parts, and its name. A channel typed within 1..16 applies at
// once; OK refuses one outside with a message (the field shows the part's channel again) and
// the dialog stays up.
#pragma once

#include <cstdint>

constexpr int16_t kDestinationsDialogId = 132;

// Runs the dialog on the current instrument; false (nothing shown) for an aux bus, the
// master, an instrument with a device of its own, or a dialog that cannot be opened, and
// after Cancel, which restores the instrument as it was.
bool RunInstrumentDestinationsDialog();
