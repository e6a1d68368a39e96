// Parameters and properties of open units: the control ports as parameters with their names,
// limits and flags; setting and reading values; the properties a host asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/text/cf_string.h"
#include "tests/platform/audiounit/audio_unit_test_support.h"

namespace {

// Reads the info for parameter id from the global scope, where the element is the parameter id
// itself. It expects the unit to fill exactly sizeof info bytes. The CF name is released before
// the copy is returned, so callers get only numbers, units and flags, and have nothing to free.
AudioUnitParameterInfo InfoOf(AudioUnit unit, long id) {
  AudioUnitParameterInfo info{};
  uint32_t size = sizeof info;
  EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, AudioUnitElement(id),
                                 &info, &size),
            noErr);
  EXPECT_EQ(size, sizeof info);
  ReleaseParameterInfoName(&info);
  return info;
}

// Each delay port listed below is found by its name, and its info is compared field by field with
// the expected values. The last case, "Delay samples", is an output meter: its flags have
// MeterReadOnly and lack IsWritable. "Mode" is the only case with the Indexed unit, and the only
// one with ValuesHaveStrings.
TEST(AudioUnitParameters, ControlPortsAreDescribed) {
  TestUnit delay(kDelayName);
  struct Case {
    const char* name;
    float min, max, def;
    uint32_t unit, flags;
  } cases[] = {
      {"Samples", 0, 10000, 0, kAudioUnitParameterUnit_Generic,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable},
      {"Time", 0, 1000, 0, kAudioUnitParameterUnit_Milliseconds,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable},
      {"Wet amount", 0, 10, 1, kAudioUnitParameterUnit_Generic,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_DisplayLogarithmic},
      {"Mode", 0, 2, 0, kAudioUnitParameterUnit_Indexed,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_ValuesHaveStrings},
      {"Enabled", 0, 1, 1, kAudioUnitParameterUnit_Boolean,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable},
      {"Delay samples", 0, 384000, 0, kAudioUnitParameterUnit_Generic,
       kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_MeterReadOnly},
  };
  for (const Case& c : cases) {
    long id = ParameterNamed(delay.unit, c.name);
    // ASSERT rather than EXPECT ends the test when a name is not found, so no info is ever asked
    // for with a negative id.
    ASSERT_GE(id, 0) << c.name;
    AudioUnitParameterInfo info = InfoOf(delay.unit, id);
    EXPECT_EQ(info.minValue, c.min) << c.name;
    EXPECT_EQ(info.maxValue, c.max) << c.name;
    EXPECT_EQ(info.defaultValue, c.def) << c.name;
    EXPECT_EQ(info.unit, c.unit) << c.name;
    // The flags are compared as a whole, so any extra flag the unit reports also fails the case.
    EXPECT_EQ(info.flags, c.flags) << c.name;
    // A freshly opened unit reads each parameter at its default value, for example 1 for "Wet
    // amount" and "Enabled".
    EXPECT_EQ(GetParam(delay.unit, id), c.def) << c.name;
  }
}

// An out-of-range value is clamped rather than refused: 20000 reads back as the maximum of 10000,
// and -3 reads back as 0. A write to an output port, to an unknown id, or in a non-global scope is
// refused with its own error.
TEST(AudioUnitParameters, ValuesAreSetWithinTheirLimits) {
  TestUnit delay(kDelayName);
  long samples = ParameterNamed(delay.unit, "Samples");
  EXPECT_EQ(SetParam(delay.unit, samples, 37), noErr);
  EXPECT_EQ(GetParam(delay.unit, samples), 37.0f);
  EXPECT_EQ(SetParam(delay.unit, samples, 20000), noErr);
  EXPECT_EQ(GetParam(delay.unit, samples), 10000.0f);
  EXPECT_EQ(SetParam(delay.unit, samples, -3), noErr);
  EXPECT_EQ(GetParam(delay.unit, samples), 0.0f);
  // NaN is refused instead of being clamped, and the stored value stays at the 0 left by the
  // previous clamp.
  EXPECT_EQ(SetParam(delay.unit, samples, NAN), paramErr);
  EXPECT_EQ(GetParam(delay.unit, samples), 0.0f);
  EXPECT_EQ(SetParam(delay.unit, ParameterNamed(delay.unit, "Delay samples"), 5), kAudioUnitErr_InvalidParameter);
  EXPECT_EQ(SetParam(delay.unit, 100000, 1), kAudioUnitErr_InvalidParameter);
  // The arguments after the id are scope Input, element 0, value 1 and buffer offset 0. Only the
  // scope differs from a valid call.
  EXPECT_EQ(AudioUnitSetParameter(delay.unit, AudioUnitParameterID(samples), kAudioUnitScope_Input, 0, 1, 0),
            kAudioUnitErr_InvalidScope);
  // An immediate event sets "Samples" to 12. A ramp on "Wet amount" starts at offset 0, runs for
  // 64 frames and goes from 1.0 to 0.5. With no render in between, reading the ramped parameter
  // gives the ramp's end value, 0.5.
  AudioUnitParameterEvent events[2] = {};
  events[0].parameter = AudioUnitParameterID(samples);
  events[0].eventType = kParameterEvent_Immediate;
  events[0].eventValues.immediate.value = 12;
  events[1].parameter = AudioUnitParameterID(ParameterNamed(delay.unit, "Wet amount"));
  events[1].eventType = kParameterEvent_Ramped;
  events[1].eventValues.ramp = {0, 64, 1.0f, 0.5f};
  EXPECT_EQ(AudioUnitScheduleParameters(delay.unit, events, 2), noErr);
  EXPECT_EQ(GetParam(delay.unit, samples), 12.0f);
  EXPECT_EQ(GetParam(delay.unit, ParameterNamed(delay.unit, "Wet amount")), 0.5f);
}

// The returned CFArray belongs to the caller and is released after the checks. A parameter without
// value strings, "Level", is answered with InvalidProperty instead.
TEST(AudioUnitParameters, IndexedParametersNameTheirValues) {
  TestUnit pulse(kPulseName);
  long shape = ParameterNamed(pulse.unit, "Shape");
  ASSERT_GE(shape, 0);
  CFArrayRef names = nullptr;
  uint32_t size = sizeof names;
  ASSERT_EQ(AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                 AudioUnitElement(shape), &names, &size),
            noErr);
  ASSERT_EQ(CFArrayGetCount(names), 3);
  const char* expected[] = {"Square", "Half", "Silent"};
  for (CFIndex i = 0; i < 3; ++i)
    EXPECT_EQ(CFStringToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(names, i))), expected[i]);
  CFRelease(names);
  // The same variables are reused here; this call fails, so there is no second array to release.
  EXPECT_EQ(AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                 AudioUnitElement(ParameterNamed(pulse.unit, "Level")), &names, &size),
            kAudioUnitErr_InvalidProperty);
}

// A value named by scale points that do not make an indexed parameter: the names are the
// texts of those values, and texts give values back (names or numbers, within the range).
TEST(AudioUnitParameters, ScalePointsNameValuesAndTextsGiveValues) {
  TestUnit pulse(kPulseName);
  // This parameter is addressed by its fixed id, 5, rather than by a name lookup.
  constexpr AudioUnitParameterID kBrightness = 5;
  AudioUnitParameterInfo info{};
  uint32_t size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, kBrightness,
                                 &info, &size),
            noErr);
  EXPECT_EQ(kAudioUnitParameterUnit_Generic, info.unit);
  // The unit stays Generic while the values have strings, so the scale points name values without
  // making the parameter indexed.
  EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_ValuesHaveStrings);
  ASSERT_TRUE(info.flags & kAudioUnitParameterFlag_HasCFNameString) << "the name is longer than the C name holds";
  // The full name is 58 characters. The fixed C name field holds 52 bytes, so it keeps 51
  // characters plus the terminator. That is why HasCFNameString must be set.
  EXPECT_EQ("Brightness of the pulse before it reaches the output stage", CFStringToUTF8(info.cfNameString));
  EXPECT_EQ(51u, std::strlen(info.name));
  ReleaseParameterInfoName(&info);
  // Releasing the name also clears the pointer, so a second release or a later read sees null.
  EXPECT_EQ(nullptr, info.cfNameString);

  struct {
    float value;
    OSStatus status;
    const char* text;
  } const kTexts[] = {{0.0f, noErr, "Dark"}, {1.0f, noErr, "Bright"}, {0.5f, kAudioUnitErr_InvalidPropertyValue, ""}};
  for (const auto& c : kTexts) {
    // The parameter id travels inside the request, so the element argument in the call below is 0.
    AudioUnitParameterStringFromValue request{kBrightness, &c.value, nullptr};
    size = sizeof request;
    EXPECT_EQ(c.status, AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ParameterStringFromValue,
                                             kAudioUnitScope_Global, 0, &request, &size)) << c.value;
    // A null outString maps to an empty string, so the failing 0.5 case compares equal to "".
    EXPECT_EQ(c.text, request.outString ? CFStringToUTF8(request.outString) : std::string()) << c.value;
    if (request.outString) CFRelease(request.outString);
  }

  struct {
    AudioUnitParameterID id;
    const char* text;
    OSStatus status;
    float value;
  } const kValues[] = {{kBrightness, "bright", noErr, 1.0f}, {kBrightness, " 0.25 ", noErr, 0.25f},
                       {kBrightness, "7", noErr, 1.0f},       {kBrightness, "dim", kAudioUnitErr_InvalidPropertyValue, 0},
                       {3, "Half", noErr, 1.0f},              {3, "2", noErr, 2.0f}};
  for (const auto& c : kValues) {
    CFStringRef text = CFStringCreateWithUTF8(c.text);
    // outValue is preset to -1, so a call that writes nothing cannot pass by accident; the value
    // is checked only when the call succeeds.
    AudioUnitParameterValueFromString request{c.id, text, -1.0f};
    size = sizeof request;
    EXPECT_EQ(c.status, AudioUnitGetProperty(pulse.unit, kAudioUnitProperty_ParameterValueFromString,
                                             kAudioUnitScope_Global, 0, &request, &size)) << c.text;
    if (c.status == noErr) { EXPECT_EQ(c.value, request.outValue) << c.text; }
    CFRelease(text);
  }
}

// Reads a fixed-size property at element 0 with a buffer of sizeof(T). It expects the status want,
// and returns the zero-initialised T when the call does not fill it. The call at 178 uses this
// only for its error.
template <typename T>
T Get(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, OSStatus want = noErr) {
  T value{};
  uint32_t size = sizeof value;
  EXPECT_EQ(AudioUnitGetProperty(unit, id, scope, 0, &value, &size), want) << id;
  return value;
}

// The delay has one input bus. The pulse unit has no input bus and one output bus.
TEST(AudioUnitProperties, BusesAndFormatsFollowTheAudioPorts) {
  TestUnit delay(kDelayName), pulse(kPulseName);
  EXPECT_EQ(Get<uint32_t>(delay.unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input), 1u);
  EXPECT_EQ(Get<uint32_t>(pulse.unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input), 0u);
  EXPECT_EQ(Get<uint32_t>(pulse.unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output), 1u);
  auto format = Get<AudioStreamBasicDescription>(delay.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output);
  EXPECT_EQ(format.mSampleRate, 48000.0);
  EXPECT_EQ(format.mFormatID, kAudioFormatLinearPCM);
  EXPECT_NE(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved, 0u);
  EXPECT_NE(format.mFormatFlags & kAudioFormatFlagIsFloat, 0u);
  EXPECT_EQ(format.mChannelsPerFrame, 1u);
  // The format is non-interleaved, so each frame in a channel's buffer is one 4-byte float.
  EXPECT_EQ(format.mBytesPerFrame, 4u);
  auto channels = Get<AUChannelInfo>(delay.unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global);
  EXPECT_EQ(channels.inChannels, 1);
  EXPECT_EQ(channels.outChannels, 1);
  // The pulse unit has no input element 0, so reading its input format is answered with
  // InvalidElement.
  Get<AudioStreamBasicDescription>(pulse.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                   kAudioUnitErr_InvalidElement);
  AudioStreamBasicDescription bad = format;
  bad.mChannelsPerFrame = 2;
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &bad, sizeof bad),
            kAudioUnitErr_FormatNotSupported);
  bad = format;
  bad.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &bad, sizeof bad),
            kAudioUnitErr_FormatNotSupported);
  // Only the rate of the delay's own format is changed. It is accepted on the input, and the
  // unit-wide SampleRate then reads 44100.
  format.mSampleRate = 44100.0;
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                 sizeof format),
            noErr);
  EXPECT_EQ(Get<Float64>(delay.unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global), 44100.0);
  // There is no input element on the pulse unit, so installing an input render callback is refused
  // by element.
  EXPECT_EQ(AudioUnitSetProperty(pulse.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &format, 16),
            kAudioUnitErr_InvalidElement);
}

TEST(AudioUnitProperties, SettingsAreKeptAndUnknownPropertiesRefused) {
  TestUnit delay(kDelayName);
  const AudioUnitPropertyID kept[] = {kAudioUnitProperty_BypassEffect, kAudioUnitProperty_OfflineRender,
                                      kAudioUnitProperty_RenderQuality};
  // Each of these settings is stored as given and read back unchanged as 1.
  for (AudioUnitPropertyID id : kept) {
    uint32_t one = 1;
    EXPECT_EQ(AudioUnitSetProperty(delay.unit, id, kAudioUnitScope_Global, 0, &one, sizeof one), noErr) << id;
    EXPECT_EQ(Get<uint32_t>(delay.unit, id, kAudioUnitScope_Global), 1u) << id;
  }
  int tag = 0;
  HostCallbackInfo host;
  host.hostUserData = &tag;
  ASSERT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &host, sizeof host),
            noErr);
  // Only the user-data pointer is compared on read-back; it must come back as the same address.
  EXPECT_EQ(Get<HostCallbackInfo>(delay.unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global).hostUserData, &tag);
  uint32_t size = 0;
  // writable starts true, so false after the call shows that the unit itself reported the latency
  // as read-only.
  Boolean writable = true;
  EXPECT_EQ(AudioUnitGetPropertyInfo(delay.unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &size, &writable),
            noErr);
  // 8 bytes is one Float64, the latency in seconds.
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(writable);
  Float64 seconds = 1;
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, 8),
            kAudioUnitErr_PropertyNotWritable);
  // The fast-dispatch procedures are known by their selectors only.
  EXPECT_EQ(AudioUnitGetPropertyInfo(delay.unit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, 0, &size,
                                     &writable),
            kAudioUnitErr_InvalidElement);
  // For FastDispatch the element carries the selector. The render selector is known, and its
  // answer is one function pointer in size.
  EXPECT_EQ(AudioUnitGetPropertyInfo(delay.unit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                                     kAudioUnitRenderSelect, &size, &writable),
            noErr);
  EXPECT_EQ(size, sizeof(void*));
  const AudioUnitPropertyID unknown[] = {kAudioUnitProperty_CocoaUI, kMusicDeviceProperty_InstrumentCount, 9999};
  for (AudioUnitPropertyID id : unknown)
    EXPECT_EQ(AudioUnitGetPropertyInfo(delay.unit, id, kAudioUnitScope_Global, 0, &size, &writable),
              kAudioUnitErr_InvalidProperty)
        << id;
  uint32_t frames = 0;
  // Zero frames per slice is refused; the 4 bytes are one uint32_t.
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
            kAudioUnitErr_InvalidPropertyValue);
  Float64 rate = -1;
  EXPECT_EQ(AudioUnitSetProperty(delay.unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, 8),
            kAudioUnitErr_InvalidPropertyValue);
  // A 2-byte buffer cannot hold the 8-byte Float64 rate, so the read is refused with paramErr
  // instead of being truncated.
  char small[2];
  size = sizeof small;
  EXPECT_EQ(AudioUnitGetProperty(delay.unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, small, &size),
            paramErr);
}

// The latency comes from the plug-in's latency port, in seconds at the unit's rate, as soon
// as the unit is initialised.
TEST(AudioUnitProperties, LatencyComesFromTheLatencyPort) {
  TestUnit limiter("LSP LV2: LSP Limiter Mono");
  ASSERT_EQ(AudioUnitInitialize(limiter.unit), noErr);
  long port = ParameterNamed(limiter.unit, "Latency OUT");
  ASSERT_GE(port, 0);
  float frames = GetParam(limiter.unit, port);
  EXPECT_GT(frames, 0.0f);
  // The latency is the port's frame count divided by the default rate of 48000. For example, 96
  // frames would give 0.002 seconds.
  EXPECT_DOUBLE_EQ(Get<Float64>(limiter.unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global), frames / 48000.0);
}

}  // namespace
