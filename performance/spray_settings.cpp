#include "performance/spray_settings.h"

#include "editors/note_entry/note_painting.h"

int32_t GetSprayMode() { return (gNotePaintSettings.state >> kSprayModeShift) & 3; }

void SetSprayMode(int32_t mode) {
  uint8_t& state = gNotePaintSettings.state;
  state = uint8_t((state & ~kSprayModeBits) | ((mode & 3) << kSprayModeShift));
}

bool IsSprayVelocityFromPattern() { return (gNotePaintSettings.state & kSprayVelocityFromPattern) != 0; }
