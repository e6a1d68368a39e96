// Click settings reader: an image is taken whole with every value in its range (so that it
// is written back as an image that reads back the same), or refused with the settings as they
// were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sequencer/clock/click_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClickSettings settings;
  settings.flags = 0x5A5A;
  settings.accents[1] = {3, 90, true};
  uint8_t before[kClickImageSize], after[kClickImageSize];
  WriteClickSettingsImage(settings, before);
  if (!ReadClickSettingsImage(data, int32_t(size), &settings)) {
    WriteClickSettingsImage(settings, after);
    if (std::memcmp(before, after, sizeof before) != 0 || settings.flags != 0x5A5A) std::abort();
    return 0;
  }
  if (size != size_t(kClickImageSize)) std::abort();
  WriteClickSettingsImage(settings, after);
  ClickSettings again;
  if (!ReadClickSettingsImage(after, kClickImageSize, &again)) std::abort();
  WriteClickSettingsImage(again, before);
  if (std::memcmp(before, after, sizeof before) != 0) std::abort();
  for (int32_t beat = 1; beat <= kClickMaxAccentBeat + 1; ++beat)
    if (ClickVelocityOnBeat(settings.bar, beat) > 127 || ClickVelocityOnBeat(settings.beat, beat) > 127) std::abort();
  return 0;
}
