// What the device settings dialog lists: the buffer sizes of 'BMID' 191 (a count that claims
// more than the resource holds reads only what is there), kept within the output device's
// frame range, each with its latency; and the input sources and clocks of a device by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/devices/device_setting_lists.h"
#include "platform/coreaudio/null_device.h"

namespace {

// Reads a length-prefixed string: the first byte is the count of characters that follow.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(DeviceSettingLists, BufferSizesReadOnlyWhatTheResourceHolds) {
  struct Case {
    std::vector<uint8_t> image;
    std::vector<uint16_t> sizes;
    const char* why;
  };
  // The words are big-endian: {0, 2, 0, 64, 1, 0} holds a count of 2, then 64 and 0x0100 = 256. In
  // the torn case the fifth byte is only half of a second size, so it is dropped.
  const Case cases[] = {
      {{0, 2, 0, 64, 1, 0}, {64, 256}, "two sizes"},
      {{0, 9, 0, 64, 1, 0}, {64, 256}, "a count past the end"},
      {{0, 2, 0, 64, 1}, {64}, "a torn last size"},
      {{0}, {}, "no count"},
      {{0, 0, 0, 64}, {}, "a count of 0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.sizes, ParseBufferSizeList(c.image.data(), int32_t(c.image.size()))) << c.why;
}

TEST(DeviceSettingLists, SizesOutsideTheDeviceRangeGoAndEachShowsItsLatency) {
  std::vector<uint16_t> sizes = {16, 8192, 32, 4096, 31, 1024};
  // 16, 8192 and 31 fall outside the null device's range; the sizes that stay keep their order.
  FilterBufferSizes(GetNullAudioDevice(), &sizes);
  EXPECT_EQ((std::vector<uint16_t>{32, 4096, 1024}), sizes) << "the null device takes 32 to 4096, order kept";
  const struct {
    int32_t frames;
    double rate;
    const char* text;
  } items[] = {{1024, 44100.0, "1024  - 23.2 MS"}, {64, 48000.0, "64  -  1.3 MS"}, {4096, 96000.0, "4096  - 42.7 MS"}};
  for (const auto& i : items) {
    Str255 text;
    BufferSizeItemText(i.frames, i.rate, text);
    EXPECT_EQ(i.text, Text(text));
  }
  EXPECT_EQ(128, ChosenBufferFrames(32)) << "a size below 64 frames is stored as 128";
  EXPECT_EQ(64, ChosenBufferFrames(64));
}

TEST(DeviceSettingLists, SourcesAreNamedByTheDevice) {
  std::vector<DeviceSource> sources = ListDeviceSources(GetNullAudioDevice(), true, kAudioDevicePropertyDataSources,
                                                        kAudioDevicePropertyDataSourceNameForIDCFString);
  // The null device names two data sources: silence and loopback.
  ASSERT_EQ(2u, sources.size());
  EXPECT_EQ(kNullDeviceSourceSilence, sources[0].id);
  EXPECT_EQ("Silence", Text(sources[0].name));
  EXPECT_EQ(kNullDeviceSourceLoopback, sources[1].id);
  std::vector<DeviceSource> clocks = ListDeviceSources(GetNullAudioDevice(), true, kAudioDevicePropertyClockSources,
                                                       kAudioDevicePropertyClockSourceNameForIDCFString);
  ASSERT_EQ(1u, clocks.size());
  EXPECT_EQ("Internal Clock", Text(clocks[0].name));
  // An unknown device yields an empty list rather than failing.
  EXPECT_TRUE(ListDeviceSources(kAudioDeviceUnknown, true, kAudioDevicePropertyDataSources,
                                kAudioDevicePropertyDataSourceNameForIDCFString)
                  .empty());
}

}  // namespace
