/*
 * Draws random values for the pattern engine: ranges, note values filtered by a mask and narrowed
 * by tempo, and the variation chance.
 */
#include "performance/zodaruzi/rhythm_random.h"

#include <cstdlib>

#include "base/random_numbers.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"

namespace {

// A chance by number of variations; with 3 variations the chance is 60, so draws 0..60 of
// RandomBelow(100) pass.
constexpr int32_t kVariationChances[12] = {0, 100, 80, 60, 40, 30, 20, 10, 8, 6, 4, 0};
constexpr uint32_t kAllNoteValues = (1u << kNoteValueCount) - 1;

}  // namespace

// For example, lo 2 and hi 5 give 2 + RandomBelow(4).
int32_t RhythmRandomInRange(int32_t lo, int32_t hi) { return lo + int32_t(RandomBelow(uint32_t(hi - lo + 1) & 0xFFFF)); }

int32_t RandomNoteValue(int32_t lo, int32_t hi, uint32_t mask) {
  if (mask == 0) return gNoteValueTicks[0];
  bool any = false;
  // Checks beforehand whether any bit in lo..hi is set, so the draw loop below can end.
  for (int32_t i = lo; i <= hi; ++i) any = any || (mask & (1u << (i & 31)));
  if (!any) return gNoteValueTicks[lo];  // nothing to find: the draw would never end
  for (;;) {
    int32_t index = RhythmRandomInRange(lo, hi);
    if (mask & (1u << (index & 31))) return gNoteValueTicks[index % kNoteValueCount];
  }
}

uint32_t NarrowNoteValueMask(uint32_t mask, int32_t beatsPerMinute) {
  uint32_t narrowed = mask;
  if (beatsPerMinute > 150) narrowed &= 0x3FFF;
  else if (beatsPerMinute >= 110) narrowed &= 0xFFF8;
  else narrowed &= 0x7FF80;
  // For example, a mask holding only bit 0 at 120 is narrowed to 0, so it is kept whole.
  return narrowed ? narrowed : mask;
}

int32_t RandomNoteValueForTempo(uint32_t mask) {
  // scaledTempo is divided by 10 to get the whole beats the narrowing takes.
  if (RandomBelow(2) != 0) mask = NarrowNoteValueMask(mask, gConductorState.scaledTempo / 10);
  return RandomNoteValue(0, kNoteValueCount - 1, mask & kAllNoteValues);
}

int32_t VariationChance(int32_t variations) {
  return variations >= 0 && variations < 12 ? kVariationChances[variations] : 0;
}

bool PassesVariationChance() {
  return int32_t(RandomBelow(100)) <= VariationChance(RhythmVariations());
}

int32_t NearestNoteValueIndex(int32_t len) {
  int32_t best = 0;
  for (int32_t i = 1; i < kNoteValueCount; ++i)
    if (std::abs(gNoteValueTicks[i] - len) < std::abs(gNoteValueTicks[best] - len)) best = i;
  return best;
}
