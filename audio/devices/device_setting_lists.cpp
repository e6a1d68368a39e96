/*
 * Builds the lists shown by the device settings dialog. The buffer sizes come from a big-endian
 * resource and are narrowed to the output device's frame range, and the item text gives each
 * size's latency. The named sources of a device side are read through a pair of list and name
 * properties. Each call returns or fills a fresh list, and nothing is kept between calls.
 */
#include "audio/devices/device_setting_lists.h"

#include <cstdio>
#include <cstring>

#include "base/bmid_resources.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/cf_base.h"
#include "platform/text/cf_string.h"
#include "platform/text/pascal_strings.h"

std::vector<uint16_t> ParseBufferSizeList(const uint8_t* image, int32_t size) {
  std::vector<uint16_t> sizes;
  if (!image || size < 2) return sizes;
  int32_t count = ReadU16BE(image);
  // The count is trusted only as far as the bytes go, since entry k needs bytes 2+2k and 3+2k: a
  // count of 5 with a 6-byte image yields 2 sizes.
  for (int32_t k = 0; k < count && 2 + 2 * k + 2 <= size; ++k) sizes.push_back(ReadU16BE(image + 2 + 2 * k));
  return sizes;
}

std::vector<uint16_t> LoadBufferSizeList() {
  Handle h = GetResource(kSettingsResType, kBufferSizeListResId);
  // A missing or emptied resource gives an empty list.
  if (!h || !*h) return {};
  std::vector<uint16_t> sizes = ParseBufferSizeList(reinterpret_cast<const uint8_t*>(*h), int32_t(GetHandleSize(h)));
  // The bytes are copied into the vector before the resource is released.
  ReleaseResource(h);
  return sizes;
}

void FilterBufferSizes(AudioDeviceID output, std::vector<uint16_t>* sizes) {
  AudioValueRange range;
  UInt32 bytes = sizeof range;
  // When the range cannot be read, the list is left unfiltered.
  if (AudioDeviceGetProperty(output, 0, false, kAudioDevicePropertyBufferFrameSizeRange, &bytes, &range) != 0) return;
  std::vector<uint16_t> kept;
  for (uint16_t frames : *sizes)
    if (frames >= range.mMinimum && frames <= range.mMaximum) kept.push_back(frames);
  *sizes = kept;
}

void BufferSizeItemText(int32_t frames, double rate, Str255 text) {
  // 512 frames at 44100 Hz give about 11.6 ms; a zero or negative rate or frame count shows 0.0.
  double latency = rate > 0.0 && frames > 0 ? 1000.0 / (rate / frames) : 0.0;
  char line[64];
  std::snprintf(line, sizeof line, "%d  - %4.1f MS", int(frames), latency);
  CopyCStringToPascal(line, text);
}

// A choice of 32 stores 128, while 64 and above are stored as chosen.
int32_t ChosenBufferFrames(int32_t frames) { return frames < kSmallestBufferChoice ? kSmallBufferReplacement : frames; }

std::vector<DeviceSource> ListDeviceSources(AudioDeviceID device, bool input, AudioDevicePropertyID listProperty,
                                            AudioDevicePropertyID nameProperty) {
  std::vector<DeviceSource> sources;
  UInt32 bytes = 0;
  Boolean writable = false;
  if (device == kAudioDeviceUnknown ||
      AudioDeviceGetPropertyInfo(device, 0, input, listProperty, &bytes, &writable) != 0 || bytes == 0)
    return sources;
  // Sized from the info call, then trimmed to the byte count the get actually returned.
  std::vector<UInt32> ids(bytes / sizeof(UInt32));
  if (AudioDeviceGetProperty(device, 0, input, listProperty, &bytes, ids.data()) != 0) return sources;
  ids.resize(bytes / sizeof(UInt32));
  for (UInt32 id : ids) {
    CFStringRef name = nullptr;
    // The translation maps one source id to a CFString created by the call; it is released below
    // once copied.
    AudioValueTranslation t{&id, sizeof id, &name, sizeof name};
    UInt32 size = sizeof t;
    // Sources after the first id without a name are dropped, not skipped.
    if (AudioDeviceGetProperty(device, 0, input, nameProperty, &size, &t) != 0 || !name) break;
    DeviceSource s;
    s.id = id;
    char utf8[256] = {0};
    CFStringGetCString(name, utf8, sizeof utf8, kCFStringEncodingUTF8);
    CFRelease(name);
    CopyCStringToPascal(utf8, s.name);
    sources.push_back(s);
  }
  return sources;
}
