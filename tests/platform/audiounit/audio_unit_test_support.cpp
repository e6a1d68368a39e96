// Helpers for the component layer's tests.
#include "tests/platform/audiounit/audio_unit_test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Before the LV2 world is first loaded: the installed plug-ins and the test bundle only.
const bool gPathSet = [] {
  // The overwrite flag 1 replaces any LV2_PATH already in the environment, so only the system
  // folder and the fixture bundle are searched.
  std::string path = std::string("/usr/lib/lv2:") + ZARIN_LV2_FIXTURES;
  setenv("LV2_PATH", path.c_str(), 1);
  return true;
}();

// State shared between RenderMono and FeedInput: the one-channel input and how many of its frames
// have already been handed out; RenderMono moves position on after each block.
struct Feed {
  const std::vector<float>* input;
  size_t position;
};

// Copies the next frames of input into the first buffer and pads with silence past its end. For
// example, with 100 input samples, position 96 and 8 frames, it gives samples 96 to 99 and then 4
// zeros. Any further buffers are zeroed, so only channel 0 carries signal.
OSStatus FeedInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, uint32_t frames,
                   AudioBufferList* data) {
  auto* feed = static_cast<Feed*>(refCon);
  auto* out = static_cast<float*>(data->mBuffers[0].mData);
  for (uint32_t i = 0; i < frames; ++i) {
    size_t at = feed->position + i;
    out[i] = at < feed->input->size() ? (*feed->input)[at] : 0.0f;
  }
  for (UInt32 b = 1; b < data->mNumberBuffers; ++b) std::memset(data->mBuffers[b].mData, 0, frames * sizeof(float));
  return noErr;
}

}  // namespace

// The component name comes as a Pascal string: byte 0 holds the length and the characters follow.
// A failed lookup gives an empty string.
std::string ComponentName(Component component) {
  unsigned char name[256];
  if (GetComponentInfo(component, nullptr, name) != noErr) return std::string();
  return std::string(reinterpret_cast<char*>(name + 1), name[0]);
}

// Walks every registered component and takes the first whose name matches exactly; answers 0 when
// none does.
Component FindComponentNamed(const std::string& name) {
  for (Component c = FindNextComponent(0, nullptr); c != 0; c = FindNextComponent(c, nullptr))
    if (ComponentName(c) == name) return c;
  return 0;
}

// These checks only record failures and do not stop the test, so every later step still runs after
// one fails.
TestUnit::TestUnit(const std::string& name, double rate, uint32_t maxFrames) {
  Component c = FindComponentNamed(name);
  EXPECT_NE(c, 0u) << name;
  EXPECT_EQ(OpenAComponent(c, &unit), noErr) << name;
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate), noErr);
  EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames,
                                 sizeof maxFrames),
            noErr);
}

// A test that closes the unit itself must set unit to 0 first, or it would be closed twice.
TestUnit::~TestUnit() {
  if (unit != 0) CloseComponent(unit);
}

// Asks for the list's size in bytes, then fetches the ids and compares each parameter's name. Any
// failure to get the list gives -1, while a parameter whose info cannot be read is skipped.
long ParameterNamed(AudioUnit unit, const std::string& name) {
  uint32_t size = 0;
  if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, nullptr) != noErr)
    return -1;
  std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &size) != noErr)
    return -1;
  for (AudioUnitParameterID id : ids) {
    AudioUnitParameterInfo info;
    uint32_t infoSize = sizeof info;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &infoSize) != noErr)
      continue;
    bool found = name == info.name;
    // The name is released before the match is acted on, so both a match and a miss release it.
    ReleaseParameterInfoName(&info);
    if (found) return long(id);
  }
  return -1;
}

float GetParam(AudioUnit unit, long id) {
  // If the call leaves v untouched, the marked value comes back and the failed comparison shows
  // it.
  AudioUnitParameterValue v = -12345.0f;
  EXPECT_EQ(AudioUnitGetParameter(unit, AudioUnitParameterID(id), kAudioUnitScope_Global, 0, &v), noErr);
  return v;
}

OSStatus SetParam(AudioUnit unit, long id, float value) {
  return AudioUnitSetParameter(unit, AudioUnitParameterID(id), kAudioUnitScope_Global, 0, value, 0);
}

// Connects FeedInput only when the unit has input elements. The channel count is taken from the
// output stream format, and only channel 0 of each block is kept.
std::vector<float> RenderMono(AudioUnit unit, const std::vector<float>& input, uint32_t frames, uint32_t blockFrames) {
  Feed feed{&input, 0};
  uint32_t inputs = 0, outputs = 0, size = sizeof(uint32_t);
  AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &inputs, &size);
  if (inputs > 0) {
    AURenderCallbackStruct callback{FeedInput, &feed};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                   sizeof callback),
              noErr);
  }
  AudioStreamBasicDescription format;
  size = sizeof format;
  AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size);
  outputs = format.mChannelsPerFrame;
  std::vector<std::vector<float>> channels(outputs, std::vector<float>(blockFrames));
  std::vector<uint8_t> listBytes(AudioBufferListSize(outputs));
  auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
  std::vector<float> result;
  AudioTimeStamp stamp;
  stamp.mFlags = kAudioTimeStampSampleTimeValid;
  while (result.size() < frames) {
    // The last block is shorter: for 1000 frames in blocks of 512, this renders 512 and then 488.
    uint32_t n = std::min<uint32_t>(blockFrames, uint32_t(frames - result.size()));
    list->mNumberBuffers = outputs;
    // The list is rebuilt on every pass because n can shrink on the last block; n * 4 is the byte
    // size of n floats.
    for (uint32_t c = 0; c < outputs; ++c) list->mBuffers[c] = {1, n * 4, channels[c].data()};
    AudioUnitRenderActionFlags flags = 0;
    // The sample time counts the frames rendered so far, so each block follows on from the one
    // before.
    stamp.mSampleTime = double(result.size());
    EXPECT_EQ(AudioUnitRender(unit, &flags, &stamp, 0, n, list), noErr);
    result.insert(result.end(), channels[0].begin(), channels[0].begin() + n);
    // Moved on only after the render, so the callback for the next block reads the input that
    // follows.
    feed.position += n;
  }
  return result;
}

std::vector<float> Ramp(uint32_t frames, float step) {
  std::vector<float> ramp(frames);
  // The ramp starts at step rather than zero: Ramp(3, 0.5) gives 0.5, 1.0 and 1.5.
  for (uint32_t i = 0; i < frames; ++i) ramp[i] = float(i + 1) * step;
  return ramp;
}

int FixtureTime(double* out) {
  std::string path = std::string(ZARIN_LV2_FIXTURES) + "/zarin-fixtures.lv2/zarin_lv2_fixture.so";
  // RTLD_NOLOAD only finds the copy a unit has already loaded and never loads a new one; the
  // dlclose below drops just this extra reference.
  void* code = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(code, nullptr) << "the fixture is loaded by the unit";
  auto* read = code ? reinterpret_cast<int (*)(double*)>(dlsym(code, "zarin_fixture_time")) : nullptr;
  // Answers -1 when the library or the symbol cannot be found.
  int count = read ? read(out) : -1;
  if (code) dlclose(code);
  return count;
}
