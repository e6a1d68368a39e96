// The audio set-up's record of each device: the defaults a loaded record gets, its keeping in
// the preferences file by the device's name (one record a device, a stored resource of any
// size read without reading past it), its advanced numbers and channel name lists, the rates
// as the pop-up lists them; and the sound input's settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "application/settings/advanced_audio_dialog.h"
#include "application/settings/audio_device_settings.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/sound_input_settings.h"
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

// One row of the defaults table: the engine words, buffer frames and sample rate written into a
// fresh record, then what the second engine word, the buffer and the rate must read after defaults
// with a 256-frame, 48000 Hz fallback.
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
  // The second engine word becomes 1 only when both engine words are zero. A buffer below 8
  // frames, negative ones included, becomes the fallback 256, so 7 is replaced and 8 kept. A rate
  // of zero or below becomes 48000.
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
    // A negative size goes in as its two's-complement bits and is read back signed below, so -64
    // compares as -64.
    WriteU32BE(r.bytes + kAdpBufferFrames, uint32_t(c.buffer));
    WriteF32BE(r.bytes + kAdpSampleRate, c.rate);
    // The block frames are set to 77 so each case shows that the defaults overwrite them with
    // 1024, whatever was stored.
    WriteU32BE(r.bytes + kAdpBlockFrames, 77);
    ApplyAudioDeviceDefaults(&r, 256, 48000.0f);
    EXPECT_EQ(c.wantEngineB, ReadU32BE(r.bytes + kAdpEngineB)) << c.name;
    EXPECT_EQ(1024u, ReadU32BE(r.bytes + kAdpBlockFrames)) << c.name;
    EXPECT_EQ(c.wantBuffer, int32_t(ReadU32BE(r.bytes + kAdpBufferFrames))) << c.name;
    EXPECT_EQ(c.wantRate, ReadF32BE(r.bytes + kAdpSampleRate)) << c.name;
  }
}

TEST(AudioDeviceRecord, RatesAreListedWholeOrWithTwoDecimals) {
  // Whole rates print with no decimals, and a fractional rate prints two places, so 22050.5 gives
  // "22050.50".
  const std::pair<float, const char*> kCases[] = {
      {44100.0f, "44100"}, {48000.0f, "48000"}, {8000.0f, "8000"}, {22050.5f, "22050.50"}, {11025.25f, "11025.25"},
  };
  for (auto [rate, text] : kCases) EXPECT_EQ(text, FormatSampleRate(rate)) << rate;
}

TEST(AudioDeviceRecord, AdvancedNumbersGoToTheirOffsetsOnly) {
  for (const AdvancedAudioField& f : kAdvancedAudioFields) {
    SCOPED_TRACE(f.item);
    AudioDeviceRecord r;
    // A non-zero fill makes a stray write of zeros into a neighbouring byte show up in the
    // comparison below.
    std::memset(r.bytes, 0xAB, sizeof r.bytes);
    AudioDeviceRecord before = r;
    SetAdvancedAudioValue(&r, f, f.maximum);
    EXPECT_EQ(f.maximum, GetAdvancedAudioValue(r, f));
    // Wide fields span four bytes and the others two, so only the bytes from the offset up to
    // offset plus width may change.
    const int32_t width = f.wide ? 4 : 2;
    for (int32_t at = 0; at < kAudioDeviceRecordSize; ++at) {
      bool inField = at >= f.offset && at < f.offset + width;
      // Setting the second advanced field also writes a four-byte copy at kAdpAdvancedCopy. Those
      // bytes are exempt here and are checked just after the loop.
      bool inCopy = f.offset == kAdpAdvancedSecond && at >= kAdpAdvancedCopy && at < kAdpAdvancedCopy + 4;
      if (!inField && !inCopy) { EXPECT_EQ(before.bytes[at], r.bytes[at]) << "byte " << at; }
    }
    if (f.offset == kAdpAdvancedSecond) { EXPECT_EQ(uint32_t(f.maximum), ReadU32BE(r.bytes + kAdpAdvancedCopy)); }
  }
}

struct SoundInputCase {
  const char* name;
  std::vector<uint8_t> image;
  bool taken;
  uint32_t frames;
  int16_t level;
  uint8_t switches, choice;
};

TEST(SoundInputSettingsRecord, ImagesAreReadWithinTheirRanges) {
  // The image is a big-endian frame count in bytes 0 to 3, a signed level in bytes 4 and 5, then
  // the switches byte and the input choice. A zero count reads as 1024, and the level is clamped
  // to 0..100, so 0xFFFE, which is -2, reads as 0. The switches keep their low five bits, so 0xFF
  // gives 0x1F, and a choice of 9 reads as 1.
  const SoundInputCase kCases[] = {
      {"whole", {0, 0, 2, 0, 0, 42, 0x15, 1}, true, 512, 42, 0x15, 1},
      {"frames 0 read as 1024", {0, 0, 0, 0, 0, 7, 0, 0}, true, 1024, 7, 0, 0},
      {"level above 100", {0, 0, 1, 0, 0, 200, 0, 0}, true, 256, 100, 0, 0},
      {"negative level", {0, 0, 1, 0, 0xFF, 0xFE, 0, 0}, true, 256, 0, 0, 0},
      {"unknown switch bits", {0, 0, 1, 0, 0, 9, 0xFF, 9}, true, 256, 9, 0x1F, 1},
      {"short: the rest kept", {0, 0, 0x10, 0}, true, 4096, 100, 1, 0},
      {"longer than the record", {0, 0, 1, 0, 0, 1, 0, 0, 0}, false, 1024, 100, 1, 0},
      {"none", {}, false, 1024, 100, 1, 0},
  };
  // An image shorter than the record is taken and fills only what it covers, and the rest keeps
  // the defaults of 1024 frames, level 100, switches 1 and choice 0. A longer image, or none, is
  // refused and leaves those defaults whole.
  for (const SoundInputCase& c : kCases) {
    SoundInputSettings s;
    EXPECT_EQ(c.taken, ReadSoundInputSettingsImage(c.image.data(), int32_t(c.image.size()), &s)) << c.name;
    EXPECT_EQ(c.frames, s.bufferFrames) << c.name;
    EXPECT_EQ(c.level, s.inputLevel) << c.name;
    EXPECT_EQ(c.switches, s.switches) << c.name;
    EXPECT_EQ(c.choice, s.inputChoice) << c.name;
  }
  // Writing packs the same layout. 333 frames is 0x14D, so bytes 0 to 3 read 0, 0, 1, 0x4D,
  // followed by level 58 and the switch and choice bytes as given.
  SoundInputSettings s{333, 58, 0x0A, 1};
  uint8_t image[kSoundInputSettingsSize];
  WriteSoundInputSettingsImage(s, image);
  const uint8_t want[kSoundInputSettingsSize] = {0, 0, 1, 0x4D, 0, 58, 0x0A, 1};
  EXPECT_EQ(0, std::memcmp(want, image, sizeof want));
}

// A preferences folder of the test's own; its file is made by the first use.
class AudioDeviceRecordFile : public ::testing::Test {
 protected:
  // Closing every resource file and forgetting the remembered spec makes the next UsePrefsResFile
  // open, or make, the preferences file in this test's temporary folder instead of one left from
  // another test.
  void SetUp() override {
    CloseAllResFiles();
    gPrefsResFile = -1;
    RegisterStandardFolder(kPreferencesFolderType, prefs_.path());
    ForgetPrefsFileSpec();
  }
  // An empty path takes the temporary folder back out of use, and the open file is cleared again
  // so the next test starts from nothing.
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
    // UniqueID gives a fresh id, so the record can be found only by its name, as a device's
    // records are.
    AddResource(h, kAudioDeviceSettingsType, UniqueID(kAudioDeviceSettingsType), name);
    WriteResource(h);
    // Once detached after writing, the handle no longer belongs to the resource map, so disposing
    // it here leaves the map pointing at nothing freed.
    DetachResource(h);
    DisposeHandle(h);
    UseAppResFile();
  }
  // Counts the records in the preferences whose name is exactly the device's, comparing the length
  // byte before the characters. Resource indices start at 1.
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
  // The fourth advanced field is set only before the first save, so reading 44 back at the end
  // shows that saving the same record again kept it.
  WriteU16BE(first.bytes + kAdpAdvancedFourth, 44);
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(a, &first, 512, 48000.0f));
  AudioDeviceRecord second;
  WriteU32BE(second.bytes + kAdpAdvancedFirst, 22);
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(b, &second, 128, 44100.0f));
  WriteU32BE(first.bytes + kAdpAdvancedFirst, 33);
  // The buffer and rate given to the save land in the record, and 1024 and 96000 are read back
  // below.
  ASSERT_EQ(noErr, SaveAudioDeviceSettings(a, &first, 1024, 96000.0f));  // saved again: replaced
  EXPECT_EQ(1, RecordsOf("JACK (main)"));

  // Read back after the file was closed, as the next run does.
  CloseAllResFiles();
  // Forgetting the open file makes the loads below read the preferences from disk again.
  gPrefsResFile = -1;
  AudioDeviceRecord r;
  // The stored values win over the 64-frame, 8000 Hz fallbacks because both are in range.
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
  // A size of -1 stores nothing. The short record covers offset 0 only, so its last word comes out
  // zero. The whole record and the 4000-byte one fill offset 124 with 0x05 bytes, and the longer
  // one is read only as far as the record reaches.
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
    // The 0xEE fill shows that offsets 0 and 124 read zero wherever no stored byte reaches them,
    // instead of keeping what the record held.
    std::memset(r.bytes, 0xEE, sizeof r.bytes);
    LoadAudioDeviceSettings(name, &r, 256, 48000.0f);
    EXPECT_EQ(c.wantFirstWord, ReadU32BE(r.bytes)) << c.device;
    EXPECT_EQ(c.wantLastWord, ReadU32BE(r.bytes + 124)) << c.device;
    // Block frames read 1024 after every load, whatever size was stored.
    EXPECT_EQ(1024u, ReadU32BE(r.bytes + kAdpBlockFrames)) << c.device;
  }
}

TEST_F(AudioDeviceRecordFile, ChannelNameListsComeWithTheRecord) {
  ASSERT_EQ(noErr, UsePrefsResFile());
  const char kInputs[] = "\x00\x01\x05Voice";
  const char kOutputs[] = "\x00\x01\x04Mons";
  // Each list goes in under its own type and id with an empty name. Subtracting one from sizeof
  // drops the terminating zero byte of the literal.
  for (auto [type, id, bytes, size] : {std::tuple{FourCC("aIsN"), int16_t(300), kInputs, sizeof kInputs - 1},
                                       std::tuple{FourCC("aOsN"), int16_t(301), kOutputs, sizeof kOutputs - 1}}) {
    Handle h = NewHandle(Size(size));
    std::memcpy(*h, bytes, size);
    const unsigned char kNoName[1] = {0};
    AddResource(h, type, id, kNoName);
    WriteResource(h);
    DetachResource(h);
    DisposeHandle(h);
  }
  UseAppResFile();
  struct Case {
    const char* name;
    int16_t inputId, outputId;
    bool option;
    const char* wantInput;
    const char* wantOutput;
  };
  // Id 0 loads no list. Id 302 has no resource, so only the input list is missing. With the Option
  // key held neither list loads, and the input list's id in the record is cleared to 0.
  const Case kCases[] = {
      {"both lists", 300, 301, false, "Voice", "Mons"},
      {"no ids", 0, 0, false, "", ""},
      {"a missing list", 302, 301, false, "", "Mons"},
      {"the Option key held", 300, 301, true, "", ""},
  };
  for (const Case& c : kCases) {
    AudioDeviceRecord r;
    WriteI16BE(r.bytes + kAdpInputNamesId, c.inputId);
    WriteI16BE(r.bytes + kAdpOutputNamesId, c.outputId);
    LoadDeviceChannelNames(&r, c.option);
    Str255 name = {0};
    // UserChannelName fills a length-prefixed name for channel 0 and returns false when there is
    // none, which reads here as the empty string.
    std::string input = UserChannelName(gCoreAudioDevices.userInputNames, 0, name) ? std::string(reinterpret_cast<char*>(name + 1), name[0]) : "";
    std::string output = UserChannelName(gCoreAudioDevices.userOutputNames, 0, name) ? std::string(reinterpret_cast<char*>(name + 1), name[0]) : "";
    EXPECT_EQ(c.wantInput, input) << c.name;
    EXPECT_EQ(c.wantOutput, output) << c.name;
    if (c.option) { EXPECT_EQ(0, ReadI16BE(r.bytes + kAdpInputNamesId)) << c.name; }
  }
}

}  // namespace
