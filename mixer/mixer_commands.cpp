/*
 * Each instrument-window menu item flips one bit of gInstrumentWindowShowBits, then that window's
 * port is invalidated so it redraws.
 */
#include "mixer/mixer_commands.h"

#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"

uint16_t gInstrumentWindowShowBits = 0;

void HandleInstrumentWindowMenu(int16_t item) {
  if (item < 1 || item > 16) return;
  gInstrumentWindowShowBits ^= uint16_t(1u << (item - 1));
  InvalAppWindowPort(GetWindowForKind(kInstrumentWindowKindId));
}
