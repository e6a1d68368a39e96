// The program's colour palette, which the windows draw with and link children take their
// colours from: 8 colours, 1-based, the same at half strength for 9..16, repeating every 16;
// 0 and below give light grey.
#pragma once

#include <cstdint>

// The palette colour n as red, green and blue (0..65535 each).
void GetPaletteColor(int32_t n, uint16_t rgb[3]);
