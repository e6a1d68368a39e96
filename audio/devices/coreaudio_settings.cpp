/*
 * Converts the host driver's settings between the CoreAudioSettings fields and a fixed-size byte
 * image, and loads and saves that image as a settings resource. SettingsView reads and writes each
 * field at a fixed offset through the RecordView accessors; reading clamps ranges and fills in
 * defaults. A stored image shorter than the record is laid over an image of the current fields, so
 * the bytes it lacks keep their present values.
 */
#include "audio/devices/coreaudio_settings.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/bmid_resources.h"
#include "base/resource_files.h"

// Live host-driver settings; LoadCoreAudioSettings resets them to defaults before reading.
CoreAudioSettings gCoreAudioSettings;

namespace {

// Offsets of the record image.
enum : size_t {
  kAtBufferFrames = 0,
  kAtInputSource = 4,
  kAtInputStreamsUsed = 8,
  kAtFirstChannel = 12,
  kAtSecondChannel = 16,
  kAtClockSource = 20,
  kAtOutputName = 24,   // 256 bytes
  kAtInputOff = 280,
  kAtSkipFrames = 284,
  kAtStopDelay = 288,
  kAtOptionByte = 292,
  kAtAudioMode = 296,   // then reserved to 312
};
constexpr int32_t kMaxSkipFrames = 100000;
constexpr int32_t kMaxStopDelay = 60;

struct SettingsView : RecordView {
  using RecordView::RecordView;
  void Read(CoreAudioSettings* s) const {
    s->bufferFrames = U32(kAtBufferFrames);
    // A stored 0 reads as the default buffer size.
    if (s->bufferFrames == 0) s->bufferFrames = kDefaultBufferFrames;
    s->inputSource = U32(kAtInputSource);
    s->inputStreamsUsed = U32(kAtInputStreamsUsed);
    // Negative stored channels read as 0.
    s->firstChannel = std::max(0, I32(kAtFirstChannel));
    s->secondChannel = std::max(0, I32(kAtSecondChannel));
    s->clockSource = U32(kAtClockSource);
    std::memcpy(s->outputName, bytes() + kAtOutputName, sizeof s->outputName);
    s->inputOff = U8(kAtInputOff) != 0;
    // A stored skip of 200000 reads as 100000, and -5 reads as 0; the stop delay and audio mode
    // are held to their ranges the same way.
    s->skipFrames = std::clamp(I32(kAtSkipFrames), 0, kMaxSkipFrames);
    s->stopDelay = std::clamp(I32(kAtStopDelay), 0, kMaxStopDelay);
    s->optionByte = U8(kAtOptionByte);
    s->audioMode = std::clamp(I32(kAtAudioMode), 0, 5);
  }
  void Write(const CoreAudioSettings& s) {
    // Zeroing first leaves the reserved bytes after the audio mode at 0.
    std::memset(bytes(), 0, kCoreAudioSettingsSize);
    SetU32(kAtBufferFrames, s.bufferFrames);
    SetU32(kAtInputSource, s.inputSource);
    SetU32(kAtInputStreamsUsed, s.inputStreamsUsed);
    SetI32(kAtFirstChannel, s.firstChannel);
    SetI32(kAtSecondChannel, s.secondChannel);
    SetU32(kAtClockSource, s.clockSource);
    std::memcpy(bytes() + kAtOutputName, s.outputName, sizeof s.outputName);
    SetU8(kAtInputOff, s.inputOff);
    SetI32(kAtSkipFrames, s.skipFrames);
    SetI32(kAtStopDelay, s.stopDelay);
    SetU8(kAtOptionByte, s.optionByte);
    SetI32(kAtAudioMode, s.audioMode);
  }
};

// Resource callback adapter; record is the CoreAudioSettings handed to ReadSettingsResource.
bool TakeSettingsImage(const uint8_t* bytes, int32_t size, void* record) {
  return ReadCoreAudioSettingsImage(bytes, size, static_cast<CoreAudioSettings*>(record));
}

}  // namespace

bool ReadCoreAudioSettingsImage(const uint8_t* image, int32_t size, CoreAudioSettings* settings) {
  // An image longer than the record is refused with nothing changed; a size of 0 reads the current
  // fields back through the clamps.
  if (image == nullptr || size < 0 || size > kCoreAudioSettingsSize) return false;
  uint8_t full[kCoreAudioSettingsSize];
  // Pre-filled with the current fields so that an image shorter than the record changes only its
  // leading bytes.
  WriteCoreAudioSettingsImage(*settings, full);
  std::memcpy(full, image, size_t(size));
  full[kAtOutputName + 255] = 0;  // keeps the name's length byte inside the field
  SettingsView(full).Read(settings);
  return true;
}

void WriteCoreAudioSettingsImage(const CoreAudioSettings& settings, uint8_t image[kCoreAudioSettingsSize]) {
  SettingsView(image).Write(settings);
}

bool LoadCoreAudioSettings() {
  gCoreAudioSettings = CoreAudioSettings();
  // The result is ReadSettingsResource's; when the image is refused, the defaults set above stay.
  return ReadSettingsResource(kCoreAudioSettingsResId, TakeSettingsImage, &gCoreAudioSettings);
}

OSErr SaveCoreAudioSettings() {
  uint8_t image[kCoreAudioSettingsSize];
  WriteCoreAudioSettingsImage(gCoreAudioSettings, image);
  // The full record size is always written.
  return WriteSettingsResource(kCoreAudioSettingsResId, image, kCoreAudioSettingsSize);
}
