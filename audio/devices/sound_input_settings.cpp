/*
 * Converts the sound input settings between their fields and an 8-byte big-endian image, and loads
 * and saves them as a preferences resource. SoundInputView maps the fields to fixed offsets and
 * cleans the values on reading. Saving also passes the image to the Sound Manager driver's reader,
 * because both use the same resource record.
 */
#include "audio/devices/sound_input_settings.h"

#include <algorithm>

#include "audio/devices/sound_manager_driver.h"
#include "base/bmid_resources.h"
#include "platform/memory/byte_order.h"

SoundInputSettings gSoundInputSettings;

namespace {

enum : size_t { kAtBufferFrames = 0, kAtInputLevel = 4, kAtSwitches = 6, kAtInputChoice = 7 };
// The low five bits, one per switch, so a stored 0xFF reads as 0x1F.
constexpr uint8_t kSwitchMask = (1u << kSoundInputSwitches) - 1;

struct SoundInputView : RecordView {
  using RecordView::RecordView;
  void Read(SoundInputSettings* s) const {
    s->bufferFrames = U32(kAtBufferFrames);
    // A stored 0 reads as 1024 frames.
    if (s->bufferFrames == 0) s->bufferFrames = 1024;
    s->inputLevel = std::clamp<int16_t>(I16(kAtInputLevel), 0, kMaxInputLevel);
    s->switches = U8(kAtSwitches) & kSwitchMask;
    // Any non-zero choice reads as 1.
    s->inputChoice = U8(kAtInputChoice) ? 1 : 0;
  }
  void Write(const SoundInputSettings& s) {
    // The four fields fill all 8 bytes of the image, so no clearing is needed first.
    SetU32(kAtBufferFrames, s.bufferFrames);
    SetI16(kAtInputLevel, s.inputLevel);
    SetU8(kAtSwitches, s.switches);
    SetU8(kAtInputChoice, s.inputChoice);
  }
};

bool TakeSettingsImage(const uint8_t* bytes, int32_t size, void* record) {
  return ReadSoundInputSettingsImage(bytes, size, static_cast<SoundInputSettings*>(record));
}

}  // namespace

bool ReadSoundInputSettingsImage(const uint8_t* image, int32_t size, SoundInputSettings* settings) {
  // An image longer than 8 bytes is refused, and the fields stay unchanged.
  if (image == nullptr || size < 0 || size > kSoundInputSettingsSize) return false;
  uint8_t full[kSoundInputSettingsSize];
  // The current fields pre-fill the image so that a short stored image changes only its leading
  // bytes; a 4-byte image sets only the buffer frames.
  WriteSoundInputSettingsImage(*settings, full);
  std::copy(image, image + size, full);
  SoundInputView(full).Read(settings);
  return true;
}

void WriteSoundInputSettingsImage(const SoundInputSettings& settings, uint8_t image[kSoundInputSettingsSize]) {
  SoundInputView(image).Write(settings);
}

bool LoadSoundInputSettings() {
  gSoundInputSettings = SoundInputSettings();
  return ReadSettingsResource(kSoundInputSettingsResId, TakeSettingsImage, &gSoundInputSettings);
}

OSErr SaveSoundInputSettings() {
  uint8_t image[kSoundInputSettingsSize];
  WriteSoundInputSettingsImage(gSoundInputSettings, image);
  // The same record is the Sound Manager driver's: it takes the new values at once.
  ReadSoundManagerSettingsImage(image, kSoundInputSettingsSize, &gSoundManagerSettings);
  // The Sound Manager copy is updated before the write, so it holds the new values even when the
  // resource write fails.
  return WriteSettingsResource(kSoundInputSettingsResId, image, kSoundInputSettingsSize);
}
