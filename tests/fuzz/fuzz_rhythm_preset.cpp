// Rhythm preset reader: a stored block of a known version becomes a whole settings block of
// the current version; anything else leaves the settings as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "performance/zodaruzi/rhythm_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t defaults[kRhythmSettingsSize];
  static bool ready = false;
  if (!ready) {
    SetDefaultRhythmSettings(defaults);
    ready = true;
  }
  uint8_t block[kRhythmSettingsSize];
  std::memcpy(block, defaults, sizeof block);
  if (ReadRhythmSettingsBlock(data, int32_t(size), block) != noErr) {
    if (std::memcmp(block, defaults, sizeof block) != 0) std::abort();
    return 0;
  }
  if (ReadU16BE(block) != kRhythmSettingsVersion) std::abort();
  return 0;
}
