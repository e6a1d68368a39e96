// The transport's two buttons as controls: 0 plays, 1 stops.
#pragma once

#include <cstdint>

// The buttons have no tracking of their own (no pressed look, the click point in
// gLastMousePoint is not read); a press asks the transport at once.
void PressTransportButton(int16_t index);
