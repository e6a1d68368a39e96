/*
 * Carries plug-in parameters between the host's 0..1 values and what each plug-in kind takes, and
 * writes their names, labels and value texts. A VST effect is asked directly or read through its
 * cached minimum, maximum and unit tables; a component is reached through its parameter properties
 * and listener helpers. Ramps scheduled by ScheduleParameterRamps and meters found by
 * PollMeterParameters leave a pending notification on the instance (notifyPending,
 * pendingParameter), which FlushParameterNotify sends and clears. Editor changes and automation
 * become rack points at the current tick, and the first editor error since the last take is
 * latched for the idle pass.
 */
#include "plugins/host/plugin_parameters.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audiounit/audio_unit.h"
#include "platform/audiounit/audio_unit_listeners.h"
#include "platform/text/core_foundation.h"
#include "platform/vst/vst_records.h"
#include "plugins/host/plugin_instance.h"
#include "audio/engine/engine_channels.h"
#include "platform/system/host_time.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "song/conductor/sample_position.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_context.h"

// 1 only while FlushParameterNotify is inside AUParameterListenerNotify.
uint8_t gNotifyingParameters = 0;

namespace {

constexpr OSErr kParamErr = -50;
// An event list whose count word holds this value is taken as nothing to schedule.
constexpr int32_t kRampListMarker = -4;
// The pending parameter meaning "every parameter" in a listener notification.
constexpr uint32_t kAllParameters = 0xFFFFFFFF;
// Meter parameters are polled at most once every two TickCount ticks.
constexpr uint32_t kMeterPollTicks = 2;
constexpr OSErr kUnsupportedErr = -4;
constexpr OSErr kNotExpressibleErr = -43;
// A moreFlags bit that keeps indexed VST values unrounded in texts and mapping.
constexpr uint32_t kMoreNoIndexRounding = 1u << 30;
// A parameter info flag bit; only with it does UnitValueText ask the unit for its own value text.
constexpr uint32_t kValuesHaveStrings = 0x200000;
constexpr int32_t kVstTextBytes = 256;
constexpr int32_t kCFNameBytes = 256;  // a parameter's whole name, at most 255 bytes
// VstParameterProperties flags.
constexpr VstInt32 kVstParameterIsSwitch = 1;
constexpr VstInt32 kVstParameterUsesIntegerMinMax = 2;
// The float-step flag ends VstPropertiesText with -50 even when the switch flag is also set.
constexpr VstInt32 kVstParameterUsesFloatStep = 4;

// Texts of the switch states (values up to 0.5 are off).
const char* const kSwitchTexts[2] = {"Off", "On"};
// Names of the component layer's parameter units, by unit number.
const char* const kUnitNames[] = {
    "",     "",     "",    "%",   "s",   "samples", "deg", "rate", "Hz",  "cents", "semitones",
    "note", "ctrl", "dB",  "",    "deg", "",        "",    "",     "dB",  "cents", "octaves",
    "BPM",  "beats", "ms", ""};

// A record with an effect is a VST plug-in; every other record is served through its component
// unit.
bool IsVst(const PluginInstance* instance) { return instance->effect != nullptr; }
// A negative index fails before the unsigned comparison, so -1 is never read as a large index.
bool InRange(const PluginInstance* instance, int32_t index) {
  return index >= 0 && uint32_t(index) < instance->parameterCount;
}
// All three tables must exist; a component record may have none.
bool HasTables(const PluginInstance* instance) {
  return instance->parameterMinimum && instance->parameterMaximum && instance->parameterUnit;
}

// The index goes through parameterIds when the instance has that table, else it is the id itself.
// The index is not checked here; callers check it.
AudioUnitParameter UnitParameter(const PluginInstance* instance, int32_t index) {
  AudioUnitParameter parameter;
  parameter.mAudioUnit = instance->unit;
  parameter.mParameterID = instance->parameterIds ? instance->parameterIds[index]
                                                  : AudioUnitParameterID(index);
  return parameter;
}

// The information with its whole name, when it has one of its own (release it), or without.
bool GetUnitInfoNamed(const PluginInstance* instance, int32_t index, AudioUnitParameterInfo* info) {
  // The info is zeroed first, so after a failed get its fields, the name reference included, are
  // zero.
  uint32_t size = sizeof *info;
  std::memset(info, 0, sizeof *info);
  return AudioUnitGetProperty(instance->unit, kAudioUnitProperty_ParameterInfo,
                              kAudioUnitScope_Global, UnitParameter(instance, index).mParameterID,
                              info, &size) == noErr;
}

bool GetUnitInfo(const PluginInstance* instance, int32_t index, AudioUnitParameterInfo* info) {
  bool ok = GetUnitInfoNamed(instance, index, info);
  // The name is released even after a failed get, which the zeroed info allows.
  ReleaseParameterInfoName(info);
  return ok;
}

// A null target or a capacity of 0 or less writes nothing.
void CopyText(char* to, int32_t capacity, const char* from) {
  if (to != nullptr && capacity > 0) CopyVstString(to, from, size_t(capacity));
}

// Asks the VST plug-in for a text of the parameter.
void VstParameterText(PluginInstance* instance, VstInt32 opcode, int32_t index, char* text,
                      int32_t capacity) {
  // The buffer starts zeroed, so a plug-in that writes nothing gives empty text; 256 bytes exceed
  // the text lengths of the VST interface.
  char buffer[kVstTextBytes] = {};
  CallVstDispatcher(instance, opcode, index, 0, buffer, 0.0f);
  CopyText(text, capacity, buffer);
}

// Linear between the table bounds: with minimum 20, maximum 20000 and value 0.5, the result is 20
// + 0.5 × 19980 = 10010.
float Scaled(const PluginInstance* instance, int32_t index, float value) {
  float minimum = instance->parameterMinimum[index];
  return minimum + value * (instance->parameterMaximum[index] - minimum);
}

// A VST value's text from the cached tables.
OSErr VstTableText(const PluginInstance* instance, int32_t index, float value, char* text,
                   int32_t capacity) {
  char buffer[64];
  uint32_t unit = instance->parameterUnit[index];
  // Values above 0.5 are "On", so 0.5 itself reads "Off".
  if (unit == kParameterUnitBoolean) {
    CopyText(text, capacity, kSwitchTexts[value > 0.5f]);
    return noErr;
  }
  float scaled = Scaled(instance, index, value);
  // Indexed values round to the nearest whole number unless kMoreNoIndexRounding is set, and are
  // printed seven wide with no decimals: 2.6 gives "      3".
  if (unit == kParameterUnitIndexed) {
    if (!(instance->moreFlags & kMoreNoIndexRounding)) scaled = std::floor(scaled + 0.5f);
    std::snprintf(buffer, sizeof buffer, "%7.0f", double(scaled));
  } else {
    // Other units print with six decimals: 0.25 gives "0.250000".
    std::snprintf(buffer, sizeof buffer, "%f", double(scaled));
  }
  CopyText(text, capacity, buffer);
  return noErr;
}

// A VST value's text from the parameter's properties as the plug-in gives them.
OSErr VstPropertiesText(PluginInstance* instance, int32_t index, float value, char* text,
                        int32_t capacity) {
  VstParameterProperties properties{};
  // A dispatcher answer of 0 means the plug-in gives no properties, and that is -43.
  if (!CallVstDispatcher(instance, kEffGetParameterProperties, index, 0, &properties, 0.0f))
    return kNotExpressibleErr;
  if (properties.flags & kVstParameterUsesIntegerMinMax) {
    char buffer[32];
    // Integer properties scale and truncate: minInteger 0, maxInteger 10 and value 0.55 give 5.5,
    // written as "5".
    float range = float(properties.maxInteger - properties.minInteger);
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(properties.minInteger + value * range));
    CopyText(text, capacity, buffer);
    return noErr;
  }
  if (properties.flags & kVstParameterUsesFloatStep) return kParamErr;
  if (!(properties.flags & kVstParameterIsSwitch)) return kParamErr;
  CopyText(text, capacity, kSwitchTexts[value > 0.5f]);
  return noErr;
}

OSErr VstValueText(PluginInstance* instance, int32_t index, char* text, int32_t capacity,
                   const float* value) {
  if (!InRange(instance, index)) return kParamErr;
  // Without a given value, the plug-in's own display text of its current value is used.
  if (value == nullptr) {
    VstParameterText(instance, kEffGetParamDisplay, index, text, capacity);
    return noErr;
  }
  // Every VST fill builds the tables, so the property path serves only a record without them.
  if (HasTables(instance)) return VstTableText(instance, index, *value, text, capacity);
  return VstPropertiesText(instance, index, *value, text, capacity);
}

// The text of an indexed component parameter's value.
OSErr IndexedValueText(const PluginInstance* instance, int32_t index, float value, char* text,
                       int32_t capacity) {
  CFArrayRef strings = nullptr;
  uint32_t size = sizeof strings;
  OSStatus err = AudioUnitGetProperty(instance->unit, kAudioUnitProperty_ParameterValueStrings,
                                      kAudioUnitScope_Global,
                                      UnitParameter(instance, index).mParameterID, &strings, &size);
  // A failed get returns its own error; a success that gives no array returns -50.
  if (err != noErr || strings == nullptr) return OSErr(err ? err : kParamErr);
  // The value is truncated to an index, so 2.9 picks the third string; indexes outside the array,
  // and failed conversions, give -50.
  CFIndex at = CFIndex(value);
  bool found = at >= 0 && at < CFArrayGetCount(strings);
  if (found) {
    auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, at));
    found = CFStringGetCString(name, text, capacity, kCFStringEncodingUTF8);
  }
  CFRelease(strings);
  return found ? OSErr(noErr) : kParamErr;
}

// The unit's own text for a value; false when it names none (the value is written as a
// number then).
bool NamedValueText(const PluginInstance* instance, int32_t index, float value, char* text, int32_t capacity) {
  // The request points at the local value and the id; the property is read on element 0, and the
  // string it returns is released below.
  AudioUnitParameterStringFromValue request{UnitParameter(instance, index).mParameterID, &value, nullptr};
  uint32_t size = sizeof request;
  if (AudioUnitGetProperty(instance->unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0,
                           &request, &size) != noErr || request.outString == nullptr)
    return false;
  bool ok = CFStringGetCString(request.outString, text, capacity, kCFStringEncodingUTF8);
  CFRelease(request.outString);
  return ok;
}

// Chooses the text by the unit's kind: the indexed string table, Off/On, the unit's own string
// when it has them, else a plain number.
OSErr UnitValueText(PluginInstance* instance, int32_t index, char* text, int32_t capacity,
                    const float* given) {
  AudioUnitParameterInfo info;
  if (!GetUnitInfo(instance, index, &info)) return kParamErr;
  float value = 0.0f;
  // Without a given value, the unit's current value is read; a failed read leaves 0.
  if (given) value = *given;
  else AudioUnitGetParameter(instance->unit, UnitParameter(instance, index).mParameterID,
                             kAudioUnitScope_Global, 0, &value);
  if (info.unit == kParameterUnitIndexed)
    return IndexedValueText(instance, index, value, text, capacity);
  if (info.unit == kParameterUnitBoolean) {
    CopyText(text, capacity, kSwitchTexts[value > 0.5f]);
    return noErr;
  }
  if ((info.flags & kValuesHaveStrings) && NamedValueText(instance, index, value, text, capacity)) return noErr;
  char buffer[32];
  // Whole values under 2e9 print as integers (3.0 gives "3"); others use up to eight significant
  // digits (0.125 gives "0.125").
  if (value == std::floor(value) && std::fabs(value) < 2.0e9f)
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(value));
  else
    std::snprintf(buffer, sizeof buffer, "%.8g", double(value));
  CopyText(text, capacity, buffer);
  return noErr;
}

void SetUnitParameter(PluginInstance* instance, int32_t index, float value) {
  AudioUnitParameter parameter = UnitParameter(instance, index);
  // With a listener, the value is set through it with the instance as sender, so the listener
  // helpers carry the change; otherwise it goes straight to the unit.
  if (instance->parameterListener)
    AUParameterSet(instance->parameterListener, instance, &parameter, value, 0);
  else
    AudioUnitSetParameter(instance->unit, parameter.mParameterID, kAudioUnitScope_Global, 0,
                          value, 0);
}

void SetVstParameter(PluginInstance* instance, int32_t index, float value) {
  AEffect* effect = instance->effect;
  // An effect without setParameter ignores the set; gOpeningPlugin names the instance for the
  // call.
  if (effect->setParameter == nullptr) return;
  gOpeningPlugin = instance->id;
  effect->setParameter(effect, index, value);
}

}  // namespace

float GetPluginParameterChecked(PluginInstance* instance, int32_t index) {
  if (instance == nullptr || !InRange(instance, index)) return 0.0f;
  if (IsVst(instance)) {
    // The VST value is the plug-in's own 0..1 value; a missing getParameter answers 0.
    if (instance->effect->getParameter == nullptr) return 0.0f;
    gOpeningPlugin = instance->id;
    return instance->effect->getParameter(instance->effect, index);
  }
  float value = 0.0f;
  AudioUnitGetParameter(instance->unit, UnitParameter(instance, index).mParameterID,
                        kAudioUnitScope_Global, 0, &value);
  // A component's value is in its units and is mapped to 0..1 for the host.
  return MapParameterToLinear(instance, index, value);
}

void SetPluginParameterChecked(PluginInstance* instance, int32_t index, float value,
                               int32_t mode) {
  if (instance == nullptr || !InRange(instance, index)) return;
  if (IsVst(instance)) {
    SetVstParameter(instance, index, value);
  } else {
    // kSetParameterUnits passes the value to the component as a unit value; every other mode maps
    // it from 0..1 first.
    if (mode != kSetParameterUnits) {
      value = MapLinearToParameter(instance, index, value);
      // Indexed values are rounded to the nearest index after mapping.
      if (HasTables(instance) && instance->parameterUnit[index] == kParameterUnitIndexed)
        value = std::floor(value + 0.5f);
    }
    SetUnitParameter(instance, index, value);
  }
  // Only the redraw mode sets change bit 0.
  if (mode == kSetParameterRedrawStrip) instance->changeFlags |= 1;
}

int32_t SetEngineParameter(void* plugin, int32_t index, float value) {
  auto* instance = static_cast<PluginInstance*>(plugin);
  if (instance == nullptr || !InRange(instance, index)) return kParamErr;
  // The value is clamped to 0..1: 1.3 becomes 1 and -0.2 becomes 0.
  value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  SetPluginParameterChecked(instance, index, value, kSetParameterNormal);
  return noErr;
}

// Without tables, or out of range, the value passes unchanged.
float MapLinearToParameter(PluginInstance* instance, int32_t index, float value) {
  if (instance == nullptr || !InRange(instance, index) || !HasTables(instance)) return value;
  uint32_t unit = instance->parameterUnit[index];
  if (!IsVst(instance)) {
    // A component's indexed value is scaled and rounded: with minimum 0 and maximum 4, 0.6 gives
    // 2.4, and floor(2.9) is 2.
    if (unit == kParameterUnitIndexed) return std::floor(Scaled(instance, index, value) + 0.5f);
    AudioUnitParameter parameter = UnitParameter(instance, index);
    // Other component units use the listener helpers' linear conversion for that parameter.
    return AUParameterValueFromLinear(value, &parameter);
  }
  // A VST value is scaled only for generic and indexed units; every other unit keeps its 0..1
  // value.
  if (unit != kParameterUnitGeneric && unit != kParameterUnitIndexed) return value;
  float scaled = Scaled(instance, index, value);
  if (unit == kParameterUnitIndexed && !(instance->moreFlags & kMoreNoIndexRounding))
    scaled = std::floor(scaled + 0.5f);
  return scaled;
}

float MapParameterToLinear(PluginInstance* instance, int32_t index, float value) {
  if (instance == nullptr || IsVst(instance) || !InRange(instance, index)) return value;
  // An indexed component value is returned as it stands, in index units.
  if (HasTables(instance) && instance->parameterUnit[index] == kParameterUnitIndexed) return value;
  AudioUnitParameter parameter = UnitParameter(instance, index);
  return AUParameterValueToLinear(value, &parameter);
}

OSErr GetParameterInfo(PluginInstance* instance, int32_t index, ParameterDescription* out) {
  *out = ParameterDescription();
  // Each failure leaves *out as a default ParameterDescription.
  if (instance == nullptr || !InRange(instance, index)) return kParamErr;
  if (!IsVst(instance)) {
    AudioUnitParameterInfo info;
    if (!GetUnitInfo(instance, index, &info)) return kParamErr;
    *out = {info.unit, info.minValue, info.maxValue, info.defaultValue, info.flags};
    return noErr;
  }
  // A VST description carries only the table's unit and range; a VST without tables answers the
  // defaults with noErr.
  if (HasTables(instance)) {
    out->unit = instance->parameterUnit[index];
    out->minimum = instance->parameterMinimum[index];
    out->maximum = instance->parameterMaximum[index];
  }
  return noErr;
}

// Only a VST record with tables keeps lane ranges; a component's tables follow its units
// (RebuildParameterRanges).
bool KeepsParameterLaneRanges(const PluginInstance* instance) {
  return instance != nullptr && IsVst(instance) && HasTables(instance);
}

// The stored range then drives Scaled, so the VST texts and the linear mapping follow it.
bool SetParameterLaneRange(PluginInstance* instance, int32_t index, float minimum, float maximum, uint32_t unit) {
  if (!KeepsParameterLaneRanges(instance) || !InRange(instance, index)) return false;
  instance->parameterMinimum[index] = minimum;
  instance->parameterMaximum[index] = maximum;
  instance->parameterUnit[index] = unit;
  return true;
}

// Refills a component's tables from its units. An index whose info fails keeps its old values, and
// a VST record is left alone.
void RebuildParameterRanges(PluginInstance* instance) {
  if (instance == nullptr || IsVst(instance) || !HasTables(instance)) return;
  for (int32_t index = 0; InRange(instance, index); ++index) {
    AudioUnitParameterInfo info;
    if (!GetUnitInfo(instance, index, &info)) continue;
    instance->parameterMinimum[index] = info.minValue;
    instance->parameterMaximum[index] = info.maxValue;
    instance->parameterUnit[index] = info.unit;
  }
}

void GetParameterName(PluginInstance* instance, int32_t index, char* name, int32_t capacity) {
  CopyText(name, capacity, "");
  if (instance == nullptr) return;
  if (IsVst(instance)) {
    // An index outside the range names the fault instead: "[no parameters]" when the count is 0,
    // else "[parameter error]".
    if (InRange(instance, index)) VstParameterText(instance, kEffGetParamName, index, name, capacity);
    else CopyText(name, capacity, instance->parameterCount ? "[parameter error]" : "[no parameters]");
    return;
  }
  AudioUnitParameterInfo info;
  if (!InRange(instance, index) || !GetUnitInfoNamed(instance, index, &info)) return;
  // The fixed short name is forced to end within its array before it may be copied.
  info.name[sizeof info.name - 1] = 0;
  char whole[kCFNameBytes] = {};
  // The whole name is used only when the flag is set, a string exists and its conversion fits 256
  // bytes; otherwise the short name.
  bool named = (info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString != nullptr &&
               CFStringGetCString(info.cfNameString, whole, sizeof whole, kCFStringEncodingUTF8);
  CopyText(name, capacity, named ? whole : info.name);
  ReleaseParameterInfoName(&info);
}

void GetParameterLabel(PluginInstance* instance, int32_t index, char* label, int32_t capacity) {
  CopyText(label, capacity, "");
  if (instance == nullptr || !InRange(instance, index)) return;
  if (IsVst(instance)) {
    VstParameterText(instance, kEffGetParamLabel, index, label, capacity);
    return;
  }
  AudioUnitParameterInfo info;
  constexpr uint32_t kUnitNameCount = sizeof kUnitNames / sizeof kUnitNames[0];
  // Units numbered beyond the table's 26 names leave the label empty.
  if (GetUnitInfo(instance, index, &info) && info.unit < kUnitNameCount)
    CopyText(label, capacity, kUnitNames[info.unit]);
}

OSErr GetParameterValueText(PluginInstance* instance, int32_t index, char* text,
                            int32_t capacity, const float* value) {
  CopyText(text, capacity, "");
  if (instance == nullptr || text == nullptr || capacity <= 0) return kParamErr;
  // A VST index is range-checked inside VstValueText.
  if (IsVst(instance)) return VstValueText(instance, index, text, capacity, value);
  if (!InRange(instance, index)) return kParamErr;
  return UnitValueText(instance, index, text, capacity, value);
}

OSErr ParseParameterValue(PluginInstance* instance, int32_t index, const char* text,
                          float* value) {
  // VST values cannot be parsed here, so that case answers -4, as do missing arguments.
  if (instance == nullptr || IsVst(instance) || text == nullptr || value == nullptr)
    return kUnsupportedErr;
  if (!InRange(instance, index)) return kParamErr;
  CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
  if (string == nullptr) return kParamErr;
  AudioUnitParameterValueFromString request{UnitParameter(instance, index).mParameterID, string, 0.0f};
  uint32_t size = sizeof request;
  OSStatus err = AudioUnitGetProperty(instance->unit, kAudioUnitProperty_ParameterValueFromString,
                                      kAudioUnitScope_Global, 0, &request, &size);
  CFRelease(string);
  // The parsed unit value is returned as 0..1; on an error *value is left unchanged.
  if (err == noErr) *value = MapParameterToLinear(instance, index, request.outValue);
  return OSErr(err);
}

// The host's step for a parameter is 1/127 unless a component's indexed range says otherwise:
// minimum 0 and maximum 4 give 0.25, one index per step.
float GetParameterStepScale(int32_t index, PluginInstance* instance) {
  if (instance == nullptr || IsVst(instance) || !InRange(instance, index)) return 1.0f / 127.0f;
  AudioUnitParameterInfo info;
  if (!GetUnitInfo(instance, index, &info) || info.unit != kParameterUnitIndexed)
    return 1.0f / 127.0f;
  float range = info.maxValue - info.minValue;
  return range > 0.0f ? 1.0f / range : 1.0f / 127.0f;
}

namespace {

// Rewrites one event in place, from an index and a 0..1 value to the unit's parameter id and a
// unit value; an index out of range leaves the event unchanged.
void MapRampEvent(PluginInstance* instance, AudioUnitParameterEvent* event) {
  int32_t index = int32_t(event->parameter);
  if (!InRange(instance, index)) return;
  float value = MapLinearToParameter(instance, index, event->eventValues.immediate.value);
  // An indexed value is rounded again after mapping.
  if (instance->parameterUnit[index] == kParameterUnitIndexed) value = std::floor(value + 0.5f);
  event->eventValues.immediate.value = value;
  event->parameter = UnitParameter(instance, index).mParameterID;
}

// True at the first parameter whose info carries the read-only meter flag.
bool HasMeterParameter(PluginInstance* instance) {
  AudioUnitParameterInfo info;
  for (int32_t index = 0; uint32_t(index) < instance->parameterCount; ++index)
    if (GetUnitInfo(instance, index, &info) && (info.flags & kAudioUnitParameterFlag_MeterReadOnly))
      return true;
  return false;
}

// The tick of "now" for a rack: its channel's engine position, else the song position. A
// channel the engine runs while the transport stands only shows meters (live play): its
// samples are not the song's, so the song position stands.
int32_t RackTickNow(Handle rack) {
  // A rack without a channel id, or an unknown id, falls back to the song position.
  uint32_t channelId = rack ? GetRackEngineChannelId(rack) : 0;
  EngineChannel* channel = channelId ? FindEngineChannelById(channelId) : nullptr;
  if (channel != nullptr && channel->sampleRate > 0.0f && IsClockTaskPlaying())
    return int32_t(SamplePositionToTick(channel->position, channel->sampleRate));
  return int32_t(gTransportClock.songTick.load(std::memory_order_relaxed));
}

}  // namespace

// The list is a count word followed by that many parameter events; after scheduling, the count is
// zeroed, so the list is left empty.
OSStatus ScheduleParameterRamps(Ptr eventList, PluginInstance* instance) {
  if (eventList == nullptr || instance == nullptr) return kParamErr;
  uint32_t count = 0;
  std::memcpy(&count, eventList, sizeof count);
  // The marker value means nothing to schedule and is no error.
  if (int32_t(count) == kRampListMarker) return noErr;
  // Ramps need a component with tables; a VST instance answers -50.
  if (!HasTables(instance) || IsVst(instance)) return kParamErr;
  auto* events = reinterpret_cast<AudioUnitParameterEvent*>(eventList + sizeof count);
  for (uint32_t n = 0; n < count; ++n) MapRampEvent(instance, &events[n]);
  AudioUnitScheduleParameters(instance->unit, events, count);
  instance->changeFlags |= 1;
  // A single parameter is named only when one event arrives with nothing pending; two lists before
  // a flush leave every parameter pending.
  bool single = count == 1 && !instance->notifyPending;
  instance->pendingParameter = single ? events[0].parameter : kAllParameters;
  instance->notifyPending = 1;
  count = 0;
  std::memcpy(eventList, &count, sizeof count);
  return noErr;
}

// Sends the pending notification once, then resets the pending state to every parameter.
void FlushParameterNotify(PluginInstance* instance) {
  if (instance == nullptr || !instance->notifyPending) return;
  AudioUnitParameter parameter;
  parameter.mAudioUnit = instance->unit;
  parameter.mParameterID = instance->pendingParameter;
  // gNotifyingParameters is 1 only for the span of the listener call.
  gNotifyingParameters = 1;
  AUParameterListenerNotify(instance->parameterListener, instance, &parameter);
  gNotifyingParameters = 0;
  instance->notifyPending = 0;
  instance->pendingParameter = kAllParameters;
}

// A component sets its meters while it renders and tells no listener: whoever shows them asks
// here, on the idle pass. The unit's meters are the ones its open found, whether or not its
// listeners took state flag 0x200 away.
bool PollMeterParameters(PluginInstance* instance) {
  if (instance == nullptr || IsVst(instance)) return false;
  bool redraw = false;
  // TickCount differences are taken unsigned, so a tick counter that wraps still measures two
  // ticks.
  uint32_t now = TickCount();
  // A pending notification is sent first and postpones the poll; the state flag still selects an
  // instance whose open found meters.
  if (!instance->notifyPending && (instance->hasMeters || (instance->stateFlags & kPluginStateMeterParams)) &&
      now - instance->meterPollTick >= kMeterPollTicks) {
    instance->meterPollTick = now;
    redraw = HasMeterParameter(instance);
    if (redraw) {
      instance->pendingParameter = kAllParameters;
      instance->notifyPending = 1;
    }
  }
  // Any pending notification is sent here, the one from a ramp included.
  FlushParameterNotify(instance);
  return redraw;
}

void RecordParameterAutomation(float value, PluginInstance* instance, int32_t chainPosition,
                               int32_t index, int32_t time, bool noPoint, bool firstPoint) {
  if (instance == nullptr) return;
  Handle rack = FindRackForInstance(instance, nullptr);
  // kAutomationTimeNow takes the rack's current tick; any other time is used as given.
  int32_t tick = time == kAutomationTimeNow ? RackTickNow(rack) : time;
  RecordParameterPoint(rack, tick, value, chainPosition, index, noPoint, firstPoint);
}

// Marks the song modified and places the change at the current tick, or holds it while the
// transport stands; an instance in no rack records nothing.
OSErr RecordEditorParameterChange(float value, PluginInstance* instance, int32_t index, int32_t ticksSince) {
  if (instance == nullptr) return noErr;
  int32_t position = -1;
  Handle rack = FindRackForInstance(instance, &position);
  if (!rack || position < 0) return noErr;
  SetSongModified();
  if (IsClockTaskPlaying()) {
    const int32_t now = RackTickNow(rack);
    // While playing, the point goes back by ticksSince: at tick 960 with ticksSince 120 it lands
    // at 840. A ticksSince of 0, or one at or beyond now, keeps now.
    const int32_t made = ticksSince > 0 && ticksSince < now ? now - ticksSince : now;
    RecordParameterPoint(rack, made, value, position, index, false, true);
    return noErr;
  }
  // While stopped, the change is held as a point instead of being recorded.
  return HoldParameterPoint(rack, RackTickNow(rack), value, position, index);
}

namespace {
// noErr means that nothing is latched.
std::atomic<int16_t> gEditorParameterError{noErr};  // the first one since the idle pass
}  // namespace

void LatchEditorParameterError(OSErr err) {
  int16_t none = noErr;
  // The exchange succeeds only while noErr is stored, so later errors never replace the first one.
  if (err != noErr) gEditorParameterError.compare_exchange_strong(none, err);
}

// Answers the latched error and clears it to noErr, so each error is taken once.
OSErr TakeEditorParameterError() { return gEditorParameterError.exchange(noErr); }
