// The audio set-up's record of each device: the defaults a loaded record gets, its keeping in
// the preferences file by the device's name (one record a device, a stored resource of any
// size read without reading past it), and the rates as the pop-up lists them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "application/settings/audio_device_settings.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "platform/files/file_locations.h"
#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/pascal_strings.h"
#include "tests/test_support.h"

namespace {

struct DefaultsCase {
  const char* name;
  uint32_t engineA, engineB;
  int32_t buffer;
  float rate;
  uint32_t wantEngineB;
  int32_t wantBuffer;
  float wantRate;
};

TEST(AudioDeviceRecord, LoadedRecordsGetTheirDefaults) {
  const DefaultsCase kCases[] = {
      {"empty record", 0, 0, 0, 0.0f, 1, 256, 48000.0f},
      {"engine words kept", 3, 0, 512, 44100.0f, 0, 512, 44100.0f},
      {"second word kept", 0, 7, 512, 44100.0f, 7, 512, 44100.0f},
      {"tiny buffer replaced", 0, 0, 7, 96000.0f, 1, 256, 96000.0f},
      {"smallest buffer kept", 0, 0, 8, 96000.0f, 1, 8, 96000.0f},
      {"negative buffer replaced", 0, 0, -64, 96000.0f, 1, 256, 96000.0f},
      {"negative rate replaced", 0, 0, 64, -1.0f, 1, 64, 48000.0f},
  };
  for (const DefaultsCase& c : kCases) {
    AudioDeviceRecord r;
    WriteU32BE(r.bytes + kAdpEngineA, c.engineA);
    WriteU32BE(r.bytes + kAdpEngineB, c.engineB);
    WriteU32BE(r.bytes + kAdpBufferFrames, uint32_t(c.buffer));
    WriteF32BE(r.bytes + kAdpSampleRate, c.rate);
    WriteU32BE(r.bytes + kAdpBlockFrames, 77);
    ApplyAudioDeviceDefaults(&r, 256, 48000.0f);
    EXPECT_EQ(c.wantEngineB, ReadU32BE(r.bytes + kAdpEngineB)) << c.name;
    EXPECT_EQ(1024u, ReadU32BE(r.bytes + kAdpBlockFrames)) << c.name;
    EXPECT_EQ(c.wantBuffer, int32_t(ReadU32BE(r.bytes + kAdpBufferFrames))) << c.name;
    EXPECT_EQ(c.wantRate, ReadF32BE(r.bytes + kAdpSampleRate)) << c.name;
  }
}

TEST(AudioDeviceRecord, RatesAreListedWholeOrWithTwoDecimals) {
  const std::pair<float, const char*> kCases[] = {
      {44100.0f, "44100"}, {48000.0f, "48000"}, {8000.0f, "8000"}, {22050.5f, "22050.50"}, {11025.25f, "11025.25"},
  };
  for (auto [rate, text] : kCases) EXPECT_EQ(text, FormatSampleRate(rate)) << rate;
}

// A preferences folder of the test's own; its file is made by the first use.
class AudioDeviceRecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseAllResFiles();
    gPrefsResFile = -1;
    RegisterStandardFolder(kPreferencesFolderType, prefs_.path());
    ForgetPrefsFileSpec();
  }
  void TearDown() override {
    CloseAllResFiles();
    gPrefsResFile = -1;
    RegisterStandardFolder(kPreferencesFolderType, "");
    ForgetPrefsFileSpec();
  }
  static void Name(const char* text, Str255 out) { CopyCStringToPascal(text, out); }
  // A resource of that size put in the preferences as a device's record by another hand.
  static void PutRaw(const char* device, int32_t size, uint8_t fill) {
    ASSERT_EQ(noErr, UsePrefsResFile());
    Str255 name;
    Name(device, name);
    Handle h = NewHandle(size);
    std::memset(*h, fill, size_t(size));
    AddResource(h, kAudioDeviceSettingsType, UniqueID(kAudioDeviceSettingsType), name);
    WriteResource(h);
    DetachResource(h);
    DisposeHandle(h);
    UseAppResFile();
  }
  static int32_t RecordsOf(const char* device) {
    UsePrefsResFile();
    int32_t n = 0;
    Str255 name;
    Name(device, name);
    for (int16_t k = 1; k <= Count1Resources(kAudioDeviceSettingsType); ++k) {
      Handle h = Get1IndResource(kAudioDeviceSettingsType, k);
      int16_t id = 0;
      ResType type = 0;
      Str255 found;
      GetResInfo(h, &id, &type, found);
      if (found[0] == name[0] && std::memcmp(found + 1, name + 1, name[0]) == 0) ++n;
    }
    UseAppResFile();
    return n;
  }
  zarin_test::TempFolder prefs_;
};

TEST_F(AudioDeviceRecordFile, EachDeviceKeepsItsOwnRecord) {
  Str255 a, b;
  Name("JACK (main)", a);
  Name("Null Output", b);
  AudioDeviceRecord first;
  WriteU32BE(first.bytes + kAdpAdvancedFirst, 11);
  WriteU16BE(first.bytes + kAdpAdvancedFourth, 44);
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(a, &first, 512, 48000.0f));
  AudioDeviceRecord second;
  WriteU32BE(second.bytes + kAdpAdvancedFirst, 22);
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(b, &second, 128, 44100.0f));
  WriteU32BE(first.bytes + kAdpAdvancedFirst, 33);
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(a, &first, 1024, 96000.0f));  // saved again: replaced
  EXPECT_EQ(1, RecordsOf("JACK (main)"));

  // Read back after the file was closed, as the next run does.
  CloseAllResFiles();
  gPrefsResFile = -1;
  AudioDeviceRecord r;
  LoadAudioDeviceSettings(a, &r, 64, 8000.0f);
  EXPECT_EQ(33u, ReadU32BE(r.bytes + kAdpAdvancedFirst));
  EXPECT_EQ(44u, ReadU16BE(r.bytes + kAdpAdvancedFourth));
  EXPECT_EQ(1024u, ReadU32BE(r.bytes + kAdpBufferFrames));
  EXPECT_EQ(96000.0f, ReadF32BE(r.bytes + kAdpSampleRate));
  LoadAudioDeviceSettings(b, &r, 64, 8000.0f);
  EXPECT_EQ(22u, ReadU32BE(r.bytes + kAdpAdvancedFirst));
  EXPECT_EQ(128u, ReadU32BE(r.bytes + kAdpBufferFrames));
}

TEST_F(AudioDeviceRecordFile, StoredRecordsOfAnySizeAreReadWithinTheRecord) {
  struct Case {
    const char* device;
    int32_t size;
    uint32_t wantFirstWord;  // offset 0
    uint32_t wantLastWord;   // offset 124
  };
  const Case kCases[] = {
      {"none stored", -1, 0, 0},
      {"empty", 0, 0, 0},
      {"short", 6, 0x05050505, 0},
      {"whole", kAudioDeviceRecordSize, 0x05050505, 0x05050505},
      {"longer", 4000, 0x05050505, 0x05050505},
  };
  for (const Case& c : kCases)
    if (c.size >= 0) PutRaw(c.device, c.size, 0x05);
  for (const Case& c : kCases) {
    Str255 name;
    Name(c.device, name);
    AudioDeviceRecord r;
    std::memset(r.bytes, 0xEE, sizeof r.bytes);
    LoadAudioDeviceSettings(name, &r, 256, 48000.0f);
    EXPECT_EQ(c.wantFirstWord, ReadU32BE(r.bytes)) << c.device;
    EXPECT_EQ(c.wantLastWord, ReadU32BE(r.bytes + 124)) << c.device;
    EXPECT_EQ(1024u, ReadU32BE(r.bytes + kAdpBlockFrames)) << c.device;
  }
}

}  // namespace
