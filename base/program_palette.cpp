/*
 * Maps a 1-based number to one of eight colours, repeating every 16. Numbers 1–8 get full
 * intensity and 9–16 the same hues at half intensity. Zero or below gives light grey.
 */
#include "base/program_palette.h"

namespace {

constexpr uint16_t kPalette[8][3] = {
    {0xFFFF, 0, 0},      {0, 0xFFFF, 0},      {0, 0, 0xFFFF},      {0xFFFF, 0xFFFF, 0},
    {0xFFFF, 0, 0xFFFF}, {0, 0xFFFF, 0xFFFF}, {0xFFFF, 0x8000, 0}, {0xFFFF, 0xFFFF, 0xC000}};
constexpr uint16_t kLightGrey = 0xE000;

}  // namespace

void GetPaletteColor(int32_t n, uint16_t rgb[3]) {
  if (n <= 0) {
    rgb[0] = rgb[1] = rgb[2] = kLightGrey;
    return;
  }
  // For n = 10, (9 % 16) / 8 = 1, so entry 1 (green) is halved to 0x7FFF; n = 17 gives shift 0 and
  // full red again.
  const int32_t shift = ((n - 1) % 16) / 8;
  const uint16_t* c = kPalette[(n - 1) % 8];
  for (int i = 0; i < 3; ++i) rgb[i] = uint16_t(c[i] >> shift);
}
