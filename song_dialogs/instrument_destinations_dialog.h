// The destinations dialog of an instrument that has no device of its own: the output and
// channel of each of its eight parts, and its name. A channel typed is held to 1..16 and
// applied at once; OK holds each to 1..16 again, with a beep for one that was outside.
#pragma once

#include <cstdint>

constexpr int16_t kDestinationsDialogId = 132;

// Runs the dialog on the current instrument; false (nothing shown) for an aux bus, the
// master, an instrument with a device of its own, or a dialog that cannot be opened, and
// after Cancel, which restores the instrument as it was.
bool RunInstrumentDestinationsDialog();
