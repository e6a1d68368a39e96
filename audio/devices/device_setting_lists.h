// What the device settings dialog lists: the buffer sizes the program offers ('BMID' 191: a
// u16 count, then that many u16 frame counts, big-endian) within the range the output device
// takes ('fsz#'), each shown with its latency; and the data sources ('ssc#', named by 'lscn')
// and clock sources ('csc#', 'lcsn') of the input device. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/coreaudio/audio_types.h"
#include "platform/memory/mac_types.h"

constexpr int16_t kBufferSizeListResId = 191;
// A buffer size chosen below this many frames is taken as 128.
constexpr int32_t kSmallestBufferChoice = 64;
constexpr int32_t kSmallBufferReplacement = 128;

// The sizes of an image of 'BMID' 191: at most as many as the image holds, whatever its count.
std::vector<uint16_t> ParseBufferSizeList(const uint8_t* image, int32_t size);
// The list of the application's (or the preferences') 'BMID' 191; empty when missing.
std::vector<uint16_t> LoadBufferSizeList();
// Removes, keeping the order, every size outside the output device's frame range.
void FilterBufferSizes(AudioDeviceID output, std::vector<uint16_t>* sizes);
// "frames  - latency MS": the latency in milliseconds (1000 / (rate / frames)) in 4 characters.
void BufferSizeItemText(int32_t frames, double rate, Str255 text);
// The frames a buffer-size choice stores.
int32_t ChosenBufferFrames(int32_t frames);

struct DeviceSource {
  uint32_t id = 0;
  Str255 name = {0};
};
// The sources of a device side through the list property ('ssc#' or 'csc#') and the name
// property ('lscn' or 'lcsn'); a name error ends the walk with the sources named so far.
std::vector<DeviceSource> ListDeviceSources(AudioDeviceID device, bool input, AudioDevicePropertyID listProperty,
                                            AudioDevicePropertyID nameProperty);
