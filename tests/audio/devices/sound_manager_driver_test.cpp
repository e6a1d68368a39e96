// The Sound Manager's driver: what each slot answers, its settings record, the input gain, the
// sound input devices it names and configures (ALSA's null PCM stands for a capture device),
// and the start-up choice by the key of virtual key code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/devices/audio_driver.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/sound_manager_driver.h"
#include "audio/engine/record_inputs.h"
#include "base/resource_files.h"
#include "platform/events/carbon_events.h"
#include "platform/events/host_input.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/soundinput/sound_input.h"

namespace {

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class SoundManagerDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedApp_ = gAppResFile;
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &gAppResFile));
    setenv("ZARIN_ALSA_PCMS", "null", 1);
    ASSERT_EQ(0, GetSoundManagerDriver()->Init(nullptr));
  }
  void TearDown() override {
    if (gSoundInputDevice) SPBCloseDevice(gSoundInputDevice);
    gSoundInputDevice = 0;
    unsetenv("ZARIN_ALSA_PCMS");
    CloseResFile(gAppResFile);
    gAppResFile = savedApp_;
  }
  // The index (0-based, as the driver's SelectInputDevice takes it) of the null PCM's device.
  int32_t NullDevice() {
    char name[256];
    for (int32_t k = 0; GetSoundManagerDriver()->SelectInputDevice(k, name, 0) == 0; ++k)
      if (Text(reinterpret_cast<unsigned char*>(name)) == "ALSA null") return k;
    return -1;
  }
  int16_t savedApp_ = -1;
};

TEST_F(SoundManagerDriverTest, TheDriverHasNoOutputOfItsOwn) {
  AudioDriverOps& d = *GetSoundManagerDriver();
  EXPECT_EQ(kDriverIdSoundManager, d.driverId);
  EXPECT_EQ(16, d.sampleBits);
  EXPECT_EQ(44100.0f, d.sampleRate);
  EXPECT_EQ(0, d.flags);
  EXPECT_EQ(0, d.CountInputDevices());
  EXPECT_EQ(0, d.CountOutputPairs());
  EXPECT_EQ(-4, d.Open(nullptr));
  EXPECT_EQ(-4, d.ApplyDeviceFormat(0));
  EXPECT_EQ(3, d.Stop(3)) << "stop answers its argument";
  EXPECT_EQ(9, d.PassValue14(9));
  EXPECT_EQ(0, d.GetIOLatency(nullptr));
  EXPECT_EQ(1024, d.GetBufferFrames()) << "no settings stored";
  char name[256];
  d.GetOutputPairName(0, name);
  EXPECT_EQ("Sound Input", Text(reinterpret_cast<unsigned char*>(name))) << "the device list's item 13";
  AudioRateRecord rates;
  rates.rates = NewHandle(4);
  Handle made = rates.rates;
  d.GetSampleRates(&rates);
  EXPECT_EQ(Handle(), rates.rates) << "the list handle is cleared";
  DisposeHandle(made);
  EXPECT_EQ(kNoSoundInputDevice, d.SelectInputDevice(999, name, 0));
}

TEST_F(SoundManagerDriverTest, SettingsAndGain) {
  struct Case {
    std::vector<uint8_t> image;
    bool taken;
    uint32_t frames;
    int16_t level;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, 2, 0, 0, 75, 0, 0}, true, 512, 75, "a whole record"},
      {{0, 0, 0, 0}, true, 1024, 0, "frames stored as 0 are 1024"},
      {{0, 0, 1, 0}, true, 256, 0, "a short record fills the beginning"},
      {std::vector<uint8_t>(9, 1), false, 1024, 0, "a record longer than 8 bytes is ignored"},
  };
  for (const Case& c : cases) {
    SoundManagerSettings s;
    EXPECT_EQ(c.taken, ReadSoundManagerSettingsImage(c.image.data(), int32_t(c.image.size()), &s)) << c.why;
    EXPECT_EQ(c.frames, s.bufferFrames) << c.why;
    EXPECT_EQ(c.level, s.inputLevel) << c.why;
  }
  EXPECT_EQ(0x18000, SoundInputGainForLevel(100));
  EXPECT_EQ(0x8000, SoundInputGainForLevel(0));
  EXPECT_EQ(0x10000, SoundInputGainForLevel(50));
  EXPECT_EQ(32768 + 21627, SoundInputGainForLevel(33)) << "33 x 65536 / 100 = 21626.88, rounded";
}

TEST_F(SoundManagerDriverTest, ArmingOpensTheSavedDeviceThenConfiguresTheInput) {
  int32_t index = NullDevice();
  ASSERT_GE(index, 0) << "ALSA's null PCM opens for capture";
  char name[256];
  ASSERT_EQ(0, GetSoundManagerDriver()->SelectInputDevice(index, name, 0));
  ASSERT_EQ(0, GetSoundManagerDriver()->Init(name));
  gSoundManagerSettings.inputLevel = 100;
  AudioInput input;
  input.channels = 2;
  EXPECT_EQ(0, GetSoundManagerDriver()->ArmRecordInput(&input));
  EXPECT_EQ(0, gSoundInputDevice) << "an input that is not armed opens nothing";
  input.armed = 1;
  EXPECT_EQ(0, GetSoundManagerDriver()->ArmRecordInput(&input));
  ASSERT_NE(0, gSoundInputDevice);
  Str255 opened;
  ASSERT_EQ(noErr, SPBGetDeviceInfo(gSoundInputDevice, siDeviceName, opened));
  EXPECT_EQ("ALSA null", Text(opened));
  int32_t gain = 0, agc = 1;
  SPBGetDeviceInfo(gSoundInputDevice, siInputGain, &gain);
  SPBGetDeviceInfo(gSoundInputDevice, siAGCOnOff, &agc);
  EXPECT_EQ(0x18000, gain);
  EXPECT_EQ(0, agc);
  // Armed again with the device open: the input's format comes from the device.
  input.sampleRate = 0.0f;
  input.sampleBits = 0;
  EXPECT_EQ(0, GetSoundManagerDriver()->ArmRecordInput(&input));
  EXPECT_EQ(44100.0f, input.sampleRate);
  EXPECT_EQ(16, input.sampleBits);
  EXPECT_EQ(2, input.channels);
  EXPECT_EQ(1024u * 2 * 2, input.deviceBufferBytes);
  SoundRatesAvailable rates;
  ASSERT_EQ(noErr, GetSoundManagerDriver()->GetSampleFormats(&rates));
  EXPECT_GT(rates.count, 0);
  DisposeHandle(rates.rates);
}

// The audio set-up opens the saved input device again: a saved name that no device has is
// refused (the error answered), cleared, and the first device opened in its place, whose name
// is saved from then on; its play-through setting is read, and configuring the input for
// recording writes it back.
TEST_F(SoundManagerDriverTest, TheSetUpOpensTheSavedInputOrElseTheFirst) {
  ASSERT_GE(NullDevice(), 0) << "ALSA's null PCM opens for capture";
  char first[256];
  ASSERT_EQ(0, GetSoundManagerDriver()->SelectInputDevice(0, first, 0));
  char null[256];
  ASSERT_EQ(0, GetSoundManagerDriver()->SelectInputDevice(NullDevice(), null, 0));
  struct Case {
    const char* saved;  // the start-up string's name
    OSErr answer;
    const char* opened;
  };
  const Case kCases[] = {
      {"ALSA null", noErr, "ALSA null"},
      {"No Such Input", siBadDeviceName, ""},  // "" : the first device
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.saved);
    char startup[256] = {char(std::strlen(c.saved))};
    std::memcpy(startup + 1, c.saved, std::strlen(c.saved));
    ASSERT_EQ(0, GetSoundManagerDriver()->Init(startup));
    gSoundInputPlayThrough = 7;
    bool opened = false;
    EXPECT_EQ(c.answer, ReopenSoundInputDevice(&opened));
    ASSERT_TRUE(opened);
    Str255 name;
    ASSERT_EQ(noErr, SPBGetDeviceInfo(gSoundInputDevice, siDeviceName, name));
    const std::string expected = *c.opened ? c.opened : Text(reinterpret_cast<unsigned char*>(first));
    EXPECT_EQ(expected, Text(name));
    EXPECT_EQ(0, gSoundInputPlayThrough) << "read from the device";
    // The name opened is the one the next open takes.
    const long before = gSoundInputDevice;
    EXPECT_EQ(noErr, ReopenSoundInputDevice(&opened));
    EXPECT_NE(before, gSoundInputDevice) << "the device open before is closed and opened again";
    EXPECT_EQ(siBadRefNum, SPBGetDeviceInfo(before, siDeviceName, name));
    ASSERT_EQ(noErr, SPBGetDeviceInfo(gSoundInputDevice, siDeviceName, name));
    EXPECT_EQ(expected, Text(name));
  }
  // Recording's configuration writes the play-through setting read back to the device.
  gSoundInputPlayThrough = 1;
  AudioInput input;
  input.armed = 1;
  EXPECT_EQ(0, GetSoundManagerDriver()->ArmRecordInput(&input));
  int32_t playThrough = 0;
  ASSERT_EQ(noErr, SPBGetDeviceInfo(gSoundInputDevice, siPlayThruOnOff, &playThrough));
  EXPECT_EQ(1, playThrough);
  gSoundInputPlayThrough = 0;
}

TEST_F(SoundManagerDriverTest, TheStartUpKeyMakesItTheOnlyDriver) {
  AudioDriverOps* saved = gOutputDevices;
  EXPECT_FALSE(InstallSoundManagerDriverIfChosen(nullptr));
  EXPECT_EQ(saved, gOutputDevices);
  ASSERT_EQ(noErr, PostHostKeyEvent(kEventRawKeyDown, 0, 0, -1));
  EXPECT_TRUE(InstallSoundManagerDriverIfChosen(nullptr));
  EXPECT_EQ(GetSoundManagerDriver(), gOutputDevices);
  EXPECT_EQ(nullptr, GetSoundManagerDriver()->next);
  PostHostKeyEvent(kEventRawKeyUp, 0, 0, -1);
  gOutputDevices = saved;
}

}  // namespace
