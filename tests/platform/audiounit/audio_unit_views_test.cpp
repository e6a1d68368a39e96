// A component's own editor: the X11 interface of the test bundle's Pulse (a fixture without a
// window) opened into a parent, its size request taken, the controls it moves handed to the
// host's write procedure, the values that change elsewhere handed to it on idle, and closed
// with its unit. Plug-ins whose interfaces the host cannot show have none.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/audiounit/audio_unit_views.h"
#include "tests/platform/audiounit/audio_unit_test_support.h"

namespace {

struct Written {
  AudioUnitParameterID parameter;
  float value;
};

void Record(void* refCon, AudioUnitParameterID parameter, float value) {
  static_cast<std::vector<Written>*>(refCon)->push_back({parameter, value});
}

// A global of the loaded interface fixture.
template <typename T>
T* UiSymbol(const char* name) {
  std::string path = std::string(ZARIN_LV2_FIXTURES) + "/zarin-fixtures.lv2/zarin_lv2_fixture_ui.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  T* symbol = module ? reinterpret_cast<T*>(dlsym(module, name)) : nullptr;
  if (module) dlclose(module);
  return symbol;
}

TEST(AudioUnitViews, OnlyAPlugInWithAnInterfaceHasAView) {
  TestUnit pulse(kPulseName);
  EXPECT_TRUE(AudioUnitHasX11View(pulse.unit));
  ComponentInstance broken = 0;
  ASSERT_EQ(noErr, OpenAComponent(FindComponentNamed("Zarin Tests: Broken"), &broken));
  EXPECT_FALSE(AudioUnitHasX11View(broken));
  EXPECT_EQ(noErr, CloseComponent(broken));
  EXPECT_FALSE(AudioUnitHasX11View(0));
  int16_t width = 0, height = 0;
  EXPECT_NE(noErr, OpenAudioUnitX11View(pulse.unit, 0, Record, nullptr, &width, &height)) << "no parent, no view";
}

TEST(AudioUnitViews, TheInterfaceAndTheHostHearEachOther) {
  TestUnit pulse(kPulseName);
  long level = ParameterNamed(pulse.unit, "Level");
  ASSERT_GE(level, 0);
  ASSERT_EQ(noErr, SetParam(pulse.unit, level, 0.25f));
  std::vector<Written> written;
  int16_t width = 0, height = 0;
  ASSERT_EQ(noErr, OpenAudioUnitX11View(pulse.unit, 0x4A0001, Record, &written, &width, &height));
  EXPECT_EQ(0x4A0001u, *UiSymbol<uintptr_t>("gFixtureUiParent"));
  EXPECT_EQ(321, width);
  EXPECT_EQ(123, height);
  int16_t w = 0, h = 0;
  ASSERT_TRUE(GetAudioUnitX11ViewSize(pulse.unit, &w, &h));
  EXPECT_EQ(321, w);
  float* heard = UiSymbol<float>("gFixtureUiHeard");
  ASSERT_NE(nullptr, heard);
  EXPECT_EQ(0.25f, heard[level]) << "the interface opens with the plug-in's values";

  // A control moved in the interface reaches the host, which sets it.
  auto move = reinterpret_cast<void (*)(uint32_t, float)>(UiSymbol<void>("FixtureUiMove"));
  ASSERT_NE(nullptr, move);
  move(uint32_t(level), 0.75f);
  ASSERT_EQ(1u, written.size());
  EXPECT_EQ(AudioUnitParameterID(level), written[0].parameter);
  EXPECT_EQ(0.75f, written[0].value);
  ASSERT_EQ(noErr, SetParam(pulse.unit, level, 0.75f));
  int32_t events = *UiSymbol<int32_t>("gFixtureUiEvents");
  EXPECT_TRUE(IdleAudioUnitX11View(pulse.unit));
  EXPECT_EQ(events, *UiSymbol<int32_t>("gFixtureUiEvents")) << "its own change is not echoed back";

  // A change made elsewhere (automation, the mixer) reaches it on idle.
  ASSERT_EQ(noErr, SetParam(pulse.unit, level, 0.5f));
  int32_t idles = *UiSymbol<int32_t>("gFixtureUiIdles");
  EXPECT_TRUE(IdleAudioUnitX11View(pulse.unit));
  EXPECT_EQ(0.5f, heard[level]);
  EXPECT_EQ(idles + 1, *UiSymbol<int32_t>("gFixtureUiIdles"));
  CloseAudioUnitX11View(pulse.unit);
  EXPECT_EQ(0, *UiSymbol<int32_t>("gFixtureUiOpen"));
  EXPECT_FALSE(IdleAudioUnitX11View(pulse.unit));
}

TEST(AudioUnitViews, ClosingTheUnitClosesItsView) {
  int32_t* open = nullptr;
  {
    TestUnit pulse(kPulseName);
    ASSERT_EQ(noErr, OpenAudioUnitX11View(pulse.unit, 0x4A0002, Record, nullptr, nullptr, nullptr));
    open = UiSymbol<int32_t>("gFixtureUiOpen");
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(1, *open);
  }
  EXPECT_EQ(0, *open);
}

}  // namespace
