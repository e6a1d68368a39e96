/*
 * Keeps the settings block in memory and fills it with defaults. It reads the variation count and
 * the style mask with fallbacks, and loads a stored block of either layout, widening the 20-byte
 * one.
 */
#include "performance/zodaruzi/rhythm_settings.h"

#include <algorithm>
#include <cstring>

uint8_t gRhythmSettings[kRhythmSettingsSize];

void SetDefaultRhythmSettings(uint8_t* block) {
  // Zeroing first leaves every field without a default at 0, including bytes 28..89.
  std::memset(block, 0, kRhythmSettingsSize);
  RhythmSettingsView s(block);
  s.SetVersion(kRhythmSettingsVersion);
  s.SetDensityMin(40);
  s.SetDensityMax(100);
  s.SetLengthSpread(1);
  s.SetVelocitySpread(1);
  s.SetOption8(22);
  s.SetVariations(1);
  s.SetStyleMask(kDefaultStyleMask);
  s.SetNoteValueIndex(12);
  s.SetTagChance(50);
  s.SetLengthPercent(50);
  s.SetNoteValueMask(0xDB60);
}

int32_t RhythmVariations() { return std::clamp<int32_t>(RhythmSettings().Variations(), 1, kMaxVariations); }

uint32_t RhythmStyleMask() {
  // Bits above style 18 are dropped first, so a mask holding only such bits also falls back to the
  // default.
  uint32_t mask = RhythmSettings().StyleMask() & ((1u << kRhythmStyleCount) - 1);
  return mask ? mask : kDefaultStyleMask;
}

OSErr ReadRhythmSettingsBlock(const uint8_t* stored, int32_t size, uint8_t* block) {
  if (!stored || size < kRhythmSettingsOldSize) return paramErr;
  uint16_t version = ReadU16BE(stored);
  if (version == kRhythmSettingsVersion) {
    if (size < kRhythmSettingsSize) return paramErr;
    std::memcpy(block, stored, kRhythmSettingsSize);
    return noErr;
  }
  if (version != kRhythmSettingsOldVersion) return paramErr;
  // Only the first 20 bytes are copied. Bytes 20 onward keep what block held until the fields set
  // below overwrite some of them.
  std::memcpy(block, stored, kRhythmSettingsOldSize);
  RhythmSettingsView s(block);
  s.SetNoteValueMask(s.OldNoteValueMask());
  s.SetLengthPercent(50);
  s.SetVersion(kRhythmSettingsVersion);
  return noErr;
}
