/*
 * Chooses and applies channel layouts for a component plug-in. It scores the unit's
 * supported-channels list against wanted input and output counts, sets stream formats bus by bus,
 * and reads the per-bus counts the unit accepted back into the instance record. When the unit
 * gives no list, the current formats are read and, for mono or stereo, a swap is tried to learn
 * whether the other of the two is also taken. SetPluginChannelCounts uninitialises the unit around
 * the change when allowed, and restores the saved formats if the unit then fails to initialise.
 * The pop-up of counts stores the chosen count in the plug-in's info and reopens the instance
 * through that same path.
 */
#include "plugins/host/audio_unit_layouts.h"

#include <cstdlib>

#include "platform/events/classic_events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_table.h"
#include "base/busy_cursor.h"
#include "song/documents/playback_reset.h"

namespace {

// Distance answered when no entry was chosen; every real score compares below it.
constexpr int16_t kNoDistance = 0x7FFF;
// A wanted output of this value asks for the entry with the most outputs; any other negative
// wanted output means any output is fine (ChooseForInput).
constexpr int16_t kWantLargestOutput = -2;
constexpr MenuID kChannelCountMenuId = 31925;  // the pop-up of channel counts, while it shows

// An output count the engine can take for a fixed wanted count: mono, stereo or an even
// number of channels, at most 32.
bool IsTakeableOutput(int16_t outputs) {
  // The even test also admits 0 and 2, so 1 is the only odd count taken: 3 is refused, while 0 and
  // 4 pass.
  return outputs >= 0 && outputs <= kMaxPluginChannels &&
         (outputs == 1 || outputs == 2 || outputs % 2 == 0);
}

// A negative list entry is a wildcard and takes the wanted count, or 2 when that is negative too:
// entry -1 with wanted 6 gives 6, and entry -1 with wanted -1 gives 2.
int16_t Resolve(int16_t entry, int16_t wanted) {
  if (entry >= 0) return entry;
  return wanted >= 0 ? wanted : 2;
}

// index -1 means nothing chosen; distance 0 means an exact output match.
struct Choice {
  int32_t index = -1;
  int16_t distance = kNoDistance;
};

// Scoring for a fixed wanted output; wantedOutput may be changed by a {-1, -1} entry.
Choice ChooseForOutput(const AUChannelInfo* list, int32_t count, int16_t wantedInput,
                       int16_t* wantedOutput) {
  Choice best;
  for (int32_t i = 0; i < count; ++i) {
    int16_t in = list[i].inChannels, out = list[i].outChannels;
    // A negative output can give any count, so the entry wins at once. {-1, -1} means output
    // follows input, and the wanted output changes to the wanted input so that the caller's
    // Resolve uses it.
    if (out < 0) {
      if (in == -1 && out == -1 && wantedInput >= 0) *wantedOutput = wantedInput;
      return {i, 0};
    }
    if (!IsTakeableOutput(out)) continue;
    // A later entry with the same output replaces this one, but the scan stops at one whose input
    // also matches. A non-matching entry can never displace it, since its score is above 0.
    if (out == *wantedOutput) {
      best = {i, 0};
      if (in == wantedInput || wantedInput < 0) break;
      continue;
    }
    int32_t score = std::abs(out - *wantedOutput);
    // Falling short costs double, so a larger count is preferred. With wanted 4, out 2 scores 4
    // and out 6 scores 2, so 6 is chosen. Ties go to an entry whose input matches.
    if (out < *wantedOutput) score *= 2;
    if (score < best.distance || (score == best.distance && in == wantedInput))
      best = {i, int16_t(score)};
  }
  return best;
}

// The entry with the most outputs, at most 32 (the engine's limit on a side).
Choice ChooseLargestOutput(const AUChannelInfo* list, int32_t count) {
  Choice best;
  // Starting at 0 means entries with 0 or negative outputs are never chosen. Because the test is
  // strictly greater, the first of several equal maxima wins, and index stays -1 if none is above
  // 0.
  int16_t largest = 0;
  for (int32_t i = 0; i < count; ++i) {
    int16_t out = list[i].outChannels;
    if (out > largest && out <= kMaxPluginChannels) {
      largest = out;
      best = {i, 0};
    }
  }
  return best;
}

// Any output: the first entry, or the first whose input matches.
Choice ChooseForInput(const AUChannelInfo* list, int32_t count, int16_t wantedInput) {
  Choice best;
  for (int32_t i = 0; i < count; ++i) {
    // The first entry is kept as a fallback; the first entry whose input matches returns at once.
    if (best.index < 0) best = {i, 0};
    if (list[i].inChannels == wantedInput) return {i, 0};
  }
  return best;
}

}  // namespace

int16_t ChooseChannelConfig(const AUChannelInfo* list, int32_t count, int16_t wantedInput,
                            int16_t wantedOutput, int16_t* outInput, int16_t* outOutput) {
  Choice best;
  if (list != nullptr && count > 0) {
    if (wantedOutput >= 0) best = ChooseForOutput(list, count, wantedInput, &wantedOutput);
    else if (wantedOutput == kWantLargestOutput) best = ChooseLargestOutput(list, count);
    else best = ChooseForInput(list, count, wantedInput);
  }
  AUChannelInfo entry{-1, -1};
  // With no entry chosen, entry 0 still supplies the counts while kNoDistance is answered. With no
  // list, {-1, -1} makes both counts resolve to the wanted values, or 2.
  if (list != nullptr && count > 0) entry = list[best.index >= 0 ? best.index : 0];
  if (outInput) *outInput = Resolve(entry.inChannels, wantedInput);
  if (outOutput) *outOutput = Resolve(entry.outChannels, wantedOutput);
  return best.index >= 0 ? best.distance : kNoDistance;
}

uint32_t CountBusElements(AudioUnit unit, AudioUnitScope scope) {
  uint32_t count = 0;
  uint32_t size = sizeof(count);
  // A failed read counts as zero buses.
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size) != noErr)
    return 0;
  return count;
}

OSStatus GetStreamFormat(AudioUnit unit, AudioStreamBasicDescription* format,
                         AudioUnitScope scope, AudioUnitElement element) {
  uint32_t size = sizeof(*format);
  return AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, format, &size);
}

OSStatus SetBusStreamChannels(AudioUnit unit, AudioUnitScope scope, uint32_t* channelsOut,
                              uint32_t channels, AudioUnitElement element) {
  // Zeroed first so the caller sees 0 when the format cannot be read.
  if (channelsOut) *channelsOut = 0;
  AudioStreamBasicDescription format;
  OSStatus err = GetStreamFormat(unit, &format, scope, element);
  if (err != noErr) return err;
  format.mChannelsPerFrame = channels;
  // Interleaved frames hold every channel, so the byte sizes are rescaled at 4 bytes a sample;
  // non-interleaved buffers keep their per-channel sizes.
  if (!(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved))
    format.mBytesPerPacket = format.mBytesPerFrame = 4 * channels;
  err = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &format,
                             sizeof(format));
  // The count answered is what the unit reports after the set, which may differ from the request.
  // The answered error is the set's own.
  AudioStreamBasicDescription accepted;
  if (GetStreamFormat(unit, &accepted, scope, element) == noErr && channelsOut)
    *channelsOut = accepted.mChannelsPerFrame;
  return err;
}

// The list comes from NewPtr and the caller disposes of it (DisposeList). Null is answered when
// the property is absent, shorter than one entry, or the allocation fails.
AUChannelInfo* CopySupportedChannels(AudioUnit unit, int32_t* count) {
  if (count) *count = 0;
  uint32_t size = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedNumChannels,
                               kAudioUnitScope_Global, 0, &size, &writable) != noErr ||
      size < sizeof(AUChannelInfo)) {
    return nullptr;
  }
  auto* list = reinterpret_cast<AUChannelInfo*>(NewPtr(Size(size)));
  if (list == nullptr) return nullptr;
  // The second read may return fewer bytes than the info promised, so the entry count comes from
  // the size it answers.
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global,
                           0, list, &size) != noErr || size < sizeof(AUChannelInfo)) {
    DisposePtr(reinterpret_cast<Ptr>(list));
    return nullptr;
  }
  if (count) *count = int32_t(size / sizeof(AUChannelInfo));
  return list;
}

uint32_t SumBusChannels(AudioUnit unit, uint32_t busCount, uint8_t* channels,
                        AudioUnitScope scope) {
  // Capped so the caller's per-bus array of kMaxPluginBuses entries is never overrun.
  if (busCount > uint32_t(kMaxPluginBuses)) busCount = kMaxPluginBuses;
  uint32_t sum = 0;
  for (uint32_t bus = 0; bus < busCount; ++bus) {
    AudioStreamBasicDescription format;
    uint32_t n = GetStreamFormat(unit, &format, scope, bus) == noErr ? format.mChannelsPerFrame : 0;
    // Clamped to fit the byte-wide per-bus count; an unreadable bus counts as 0.
    if (n > 255) n = 255;
    if (channels) channels[bus] = uint8_t(n);
    sum += n;
  }
  return sum;
}

// Answers the bus holding zero-based channel n, or busCount when n lies past them all. With {16,
// 16, 2} and n 32, the sums 16 and 32 stay within n, 34 exceeds it, and bus 2 is answered.
uint32_t FindBusOfChannel(const uint8_t* channels, uint32_t busCount, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t bus = 0; bus < busCount; ++bus) {
    if (sum + channels[bus] > n) return bus;
    sum += channels[bus];
  }
  return busCount;
}

void TrimOutputBuses(PluginInstance* instance, uint32_t n) {
  uint32_t buses = instance->outputBuses;
  if (buses > uint32_t(kMaxPluginBuses)) buses = kMaxPluginBuses;
  // The bus found for n becomes the count, so only the buses before it are kept. With {16, 16, 2}
  // trimmed at 32, two buses and 32 channels remain.
  instance->outputBuses = FindBusOfChannel(instance->outputBusChannels, buses, n);
  uint32_t sum = 0;
  // The whole array is walked so the counts of dropped buses are zeroed before the total is
  // recomputed.
  for (uint32_t bus = 0; bus < uint32_t(kMaxPluginBuses); ++bus) {
    if (bus >= instance->outputBuses) instance->outputBusChannels[bus] = 0;
    sum += instance->outputBusChannels[bus];
  }
  instance->outputChannels = sum;
}

void DeriveOutputLayout(PluginInstance* instance) {
  uint32_t buses = instance->outputBuses;
  if (buses > uint32_t(kMaxPluginBuses)) buses = kMaxPluginBuses;
  uint8_t count = uint8_t(buses);
  uint32_t stereo = 0;
  for (uint32_t bus = 0; bus < buses; ++bus) {
    // Any bus wider than stereo makes outputCount 0. Stereo buses get a bit each, so {2, 1, 2}
    // gives a count of 3 and stereo mask 0b101.
    if (instance->outputBusChannels[bus] > 2) count = 0;
    if (instance->outputBusChannels[bus] == 2) stereo |= 1u << bus;
  }
  instance->outputCount = count;
  instance->stereoOutputs = stereo;
}

uint8_t MayReinitialize(const PluginInstance* instance) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  // Missing info counts as allowed; only the no-reinitialise flag forbids it.
  return info == nullptr || !(info->pluginFlags & kPluginInfoNoReinitialize) ? 1 : 0;
}

namespace {

// Channels of element 0 of a scope, 0 when the scope has no readable format.
bool ReadBusZero(AudioUnit unit, AudioUnitScope scope, AudioStreamBasicDescription* format) {
  return GetStreamFormat(unit, format, scope, 0) == noErr;
}

void RestoreBusZero(AudioUnit unit, AudioUnitScope scope, const AudioStreamBasicDescription& format) {
  // The result is ignored, so the restore is best effort.
  AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
}

// A unit without a supported-channels list: the bit of its channel count, and the bit of the
// other of mono and stereo when both scopes take it alike; the formats are put back after.
uint8_t TrialFormatBits(AudioUnit unit) {
  AudioStreamBasicDescription in, out;
  bool haveIn = ReadBusZero(unit, kAudioUnitScope_Input, &in);
  bool haveOut = ReadBusZero(unit, kAudioUnitScope_Output, &out);
  // A unit without an input bus (an instrument) is judged by its output.
  uint32_t channels = haveIn ? in.mChannelsPerFrame : (haveOut ? out.mChannelsPerFrame : 0);
  // Bit k-1 stands for k channels, from 1 to 8; a stereo unit starts with bit 1 (value 2).
  uint8_t bits = channels >= 1 && channels <= 8 ? uint8_t(1u << (channels - 1)) : 0;
  if (channels != 1 && channels != 2) return bits;  // the trial swaps mono and stereo only
  // channels ^ 3 turns 1 into 2 and 2 into 1. The took values start at the trial count, so a scope
  // without a bus does not withhold the bit; it is set only when every present scope took the
  // swap.
  uint32_t other = channels ^ 3, tookIn = other, tookOut = other;
  if (haveIn) SetBusStreamChannels(unit, kAudioUnitScope_Input, &tookIn, other, 0);
  if (haveOut) SetBusStreamChannels(unit, kAudioUnitScope_Output, &tookOut, other, 0);
  if (tookIn == other && tookOut == other) bits |= uint8_t(1u << (other - 1));
  if (haveIn) RestoreBusZero(unit, kAudioUnitScope_Input, in);
  if (haveOut) RestoreBusZero(unit, kAudioUnitScope_Output, out);
  return bits;
}

uint32_t Limit(uint32_t buses) { return buses > uint32_t(kMaxPluginBuses) ? kMaxPluginBuses : buses; }

// Sets buses 0.. of a scope to the planned counts, stopping before a bus that would take the
// total past 32 channels; answers the buses laid out.
uint32_t ApplyBusPlan(AudioUnit unit, AudioUnitScope scope, const uint8_t* plan, uint32_t buses,
                      OSStatus* err) {
  uint32_t total = 0, bus = 0;
  // The plan is zero-filled past its used buses, so layout stops at the first bus planned as 0.
  for (; bus < buses && plan[bus] > 0; ++bus) {
    // The cap is checked on the planned count, but the total grows by what the unit accepted. Only
    // the first error is kept, and later buses are still tried.
    if (total + plan[bus] > uint32_t(kMaxPluginChannels)) break;
    uint32_t took = 0;
    OSStatus result = SetBusStreamChannels(unit, scope, &took, plan[bus], bus);
    if (result != noErr && *err == noErr) *err = result;
    total += took;
  }
  return bus;
}

// Reads the instance's per-bus counts and totals back from the unit.
void ReadInstanceCounts(PluginInstance* instance) {
  instance->inputBuses = Limit(instance->inputBuses);
  instance->outputBuses = Limit(instance->outputBuses);
  instance->inputChannels = SumBusChannels(instance->unit, instance->inputBuses,
                                           instance->inputBusChannels, kAudioUnitScope_Input);
  instance->outputChannels = SumBusChannels(instance->unit, instance->outputBuses,
                                            instance->outputBusChannels, kAudioUnitScope_Output);
  // Only the output side is trimmed to the channel limit, and the layout flags are derived after
  // the trim.
  if (instance->outputChannels > uint32_t(kMaxPluginChannels))
    TrimOutputBuses(instance, kMaxPluginChannels);
  DeriveOutputLayout(instance);
}

void DisposeList(AUChannelInfo* list) {
  if (list) DisposePtr(reinterpret_cast<Ptr>(list));
}

}  // namespace

OSStatus NegotiateAudioUnitFormats(AudioUnit unit, uint32_t* inputs, uint32_t* outputs,
                                   uint32_t outputBusCount, uint8_t* outputChannels,
                                   uint8_t* formatBits, uint32_t inputBusCount,
                                   uint8_t* inputChannels) {
  int32_t count = 0;
  AUChannelInfo* list = CopySupportedChannels(unit, &count);
  uint8_t bits = 0;
  if (list != nullptr) {
    int16_t in = 0, out = 0;
    // Asks for the entry with the most outputs and any input; Resolve keeps both counts
    // non-negative for the casts below.
    ChooseChannelConfig(list, count, -1, kWantLargestOutput, &in, &out);
    uint32_t took = 0;
    if (inputBusCount > 0) SetBusStreamChannels(unit, kAudioUnitScope_Input, &took, uint32_t(in), 0);
    if (outputBusCount > 0) SetBusStreamChannels(unit, kAudioUnitScope_Output, &took, uint32_t(out), 0);
    DisposeList(list);
  } else {
    // formatBits stays 0 when a supported list exists; the trial runs only without one.
    bits = TrialFormatBits(unit);
  }
  if (formatBits) *formatBits = bits;
  // Whatever was set, the totals and per-bus counts are read back from the unit. The function
  // always answers noErr.
  uint32_t in = SumBusChannels(unit, Limit(inputBusCount), inputChannels, kAudioUnitScope_Input);
  uint32_t out = SumBusChannels(unit, Limit(outputBusCount), outputChannels, kAudioUnitScope_Output);
  if (inputs) *inputs = in;
  if (outputs) *outputs = out;
  return noErr;
}

OSStatus LayOutAudioUnitBuses(int32_t inputs, PluginInstance* instance, const AUChannelInfo* list,
                              int32_t count, int32_t outputs, uint8_t spread, AudioUnit unit) {
  uint32_t inBuses = Limit(instance->inputBuses), outBuses = Limit(instance->outputBuses);
  uint8_t inPlan[kMaxPluginBuses] = {}, outPlan[kMaxPluginBuses] = {};
  // Wanted inputs are split evenly over input buses, so 4 inputs on 2 buses gives 2 per bus.
  // Without a list the raw wanted values are used unresolved.
  int32_t perBusInput = inBuses > 1 ? inputs / int32_t(inBuses) : inputs;
  int16_t in = int16_t(perBusInput), out = int16_t(outputs);
  int16_t distance = 0;
  if (list != nullptr) distance = ChooseChannelConfig(list, count, in, out, &in, &out);
  for (uint32_t bus = 0; bus < inBuses; ++bus) inPlan[bus] = uint8_t(in < 0 ? 0 : in);
  uint32_t outUsed = outBuses > 0 ? 1 : 0;
  outPlan[0] = uint8_t(out < 0 ? 0 : (out > 255 ? 255 : out));
  // When the list gave no exact match, whole buses of the chosen count cover the wanted total. For
  // example, 6 outputs, chosen 2 and 4 buses plans 3 buses of 2.
  if (list != nullptr && distance != 0 && outBuses > 1 && spread && out > 0) {
    // Whole buses of the chosen count until the wanted outputs are covered.
    int32_t left = outputs;
    for (outUsed = 0; outUsed < outBuses && left > 0; ++outUsed, left -= out) outPlan[outUsed] = uint8_t(out);
  } else {
    // Otherwise output buses past bus 0 keep their current counts; a bus currently at 0 ends the
    // layout there.
    for (uint32_t bus = 1; bus < outBuses; ++bus) outPlan[bus] = instance->outputBusChannels[bus];
    outUsed = outBuses;
  }
  OSStatus err = noErr;
  ApplyBusPlan(unit, kAudioUnitScope_Input, inPlan, inBuses, &err);
  instance->outputBuses = ApplyBusPlan(unit, kAudioUnitScope_Output, outPlan, outUsed, &err);
  // At least one output bus is kept when the unit had any.
  if (instance->outputBuses == 0 && outBuses > 0) instance->outputBuses = 1;
  return err;
}

OSStatus SetPluginChannelCounts(PluginInstance* instance, int32_t inputs, int32_t outputs) {
  // Only component instances (a unit and no effect) qualify. Unchanged totals return noErr without
  // touching the unit.
  if (instance == nullptr || instance->unit == 0 || instance->effect != nullptr) return paramErr;
  if (inputs < 0 || outputs < 0 || inputs > kMaxPluginChannels || outputs > kMaxPluginChannels) return paramErr;
  if (uint32_t(inputs) == instance->inputChannels && uint32_t(outputs) == instance->outputChannels) return noErr;
  AudioUnit unit = instance->unit;
  // The unit is uninitialised only when it is initialised and allowed; otherwise the formats are
  // set on it as it stands.
  bool reinitialise = (instance->stateFlags & kPluginStateInitialised) && MayReinitialize(instance);
  if (reinitialise) {
    SpinBusyCursor();
    AudioUnitUninitialize(unit);
    instance->stateFlags &= ~kPluginStateInitialised;
  }
  // Bus-0 formats and the output bus count are saved for the restore below.
  AudioStreamBasicDescription savedIn, savedOut;
  bool haveIn = ReadBusZero(unit, kAudioUnitScope_Input, &savedIn);
  bool haveOut = ReadBusZero(unit, kAudioUnitScope_Output, &savedOut);
  uint32_t savedOutBuses = instance->outputBuses;
  int32_t count = 0;
  AUChannelInfo* list = CopySupportedChannels(unit, &count);
  // Spreading over whole buses happens only when the instance has more than one output bus now.
  OSStatus err = LayOutAudioUnitBuses(inputs, instance, list, count, outputs, instance->outputBuses > 1, unit);
  if (reinitialise) {
    OSStatus init = AudioUnitInitialize(unit);
    // Without a supported list, a failed initialise is retried with one bus per side and the
    // output capped at stereo.
    if (init != noErr && list == nullptr) {
      // One bus on each side, at most stereo out.
      uint32_t took = 0;
      if (haveIn) SetBusStreamChannels(unit, kAudioUnitScope_Input, &took, uint32_t(inputs), 0);
      if (haveOut) SetBusStreamChannels(unit, kAudioUnitScope_Output, &took, uint32_t(outputs > 2 ? 2 : outputs), 0);
      instance->outputBuses = savedOutBuses > 0 ? 1 : 0;
      init = AudioUnitInitialize(unit);
    }
    // On failure the saved formats and bus count are restored and the unit reinitialised; the flag
    // is set only if that succeeds, and a layout error takes precedence over the init error.
    if (init != noErr) {
      if (haveIn) RestoreBusZero(unit, kAudioUnitScope_Input, savedIn);
      if (haveOut) RestoreBusZero(unit, kAudioUnitScope_Output, savedOut);
      instance->outputBuses = savedOutBuses;
      if (AudioUnitInitialize(unit) == noErr) instance->stateFlags |= kPluginStateInitialised;
      if (err == noErr) err = init;
    } else {
      instance->stateFlags |= kPluginStateInitialised;
    }
  }
  DisposeList(list);
  // Counts are read back from the unit even after a failure, so the record matches what the unit
  // holds.
  ReadInstanceCounts(instance);
  return err;
}

OSStatus ReopenPluginWithChannels(PluginInstance* instance, int32_t layout) {
  if (instance == nullptr) return paramErr;
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  if (info == nullptr) return paramErr;
  // Playback state is reset before the layout changes.
  ResetPlaybackState(1);
  // The side named by layout takes the count stored in the plug-in's info; the other side keeps
  // its current count.
  int32_t inputs = layout == kLayoutInputs ? info->inputCount : int32_t(instance->inputChannels);
  int32_t outputs = layout == kLayoutOutputs ? info->outputCount : int32_t(instance->outputChannels);
  return SetPluginChannelCounts(instance, inputs, outputs);
}

namespace {

// Callers must supply counts arrays of at least this size.
constexpr int32_t kMaxCountChoices = 24;

// Adds a count to the ascending list when it is new and in range.
void OfferCount(int32_t* counts, int32_t* n, int32_t count, int32_t lowest) {
  // Keeps counts ascending and without repeats. Once the array is full, further counts are dropped
  // even if smaller. Offering 2 to {1, 4} gives {1, 2, 4}.
  if (count < lowest || count > kMaxPluginChannels || *n >= kMaxCountChoices) return;
  int32_t at = 0;
  while (at < *n && counts[at] < count) ++at;
  if (at < *n && counts[at] == count) return;
  for (int32_t i = *n; i > at; --i) counts[i] = counts[i - 1];
  counts[at] = count;
  ++*n;
}

}  // namespace

int32_t CountChoicesFromList(const AUChannelInfo* list, int32_t entries, uint8_t outputSide,
                             uint32_t buses, int32_t* counts) {
  // Output choices start at 1, so 0 outputs is never offered, while 0 inputs can be.
  int32_t lowest = outputSide ? 1 : 0, found = 0;
  int32_t* n = &found;
  for (int32_t i = 0; i < entries; ++i) {
    int32_t side = outputSide ? list[i].outChannels : list[i].inChannels;
    if (side < 0) {
      // -k offers 2 through k, capped at the channel limit; -1 offers 2 through the limit. So -8
      // gives 2 to 8.
      int32_t most = -side;
      if (most == 1 || most > kMaxPluginChannels) most = kMaxPluginChannels;
      for (int32_t c = 2; c <= most; ++c) OfferCount(counts, n, c, lowest);
      continue;
    }
    OfferCount(counts, n, side, lowest);
    // A fixed count is also offered in multiples up to the bus count: 2 with 3 buses gives 2, 4
    // and 6.
    for (uint32_t k = 2; k <= buses && side > 0; ++k) OfferCount(counts, n, side * int32_t(k), lowest);
  }
  return found;
}

int32_t CollectChannelCountChoices(uint8_t outputSide, PluginInstance* instance, int32_t* counts) {
  if (instance == nullptr || instance->unit == 0 || counts == nullptr) return 0;
  int32_t lowest = outputSide ? 1 : 0, n = 0;
  uint32_t buses = Limit(outputSide ? instance->outputBuses : instance->inputBuses);
  int32_t entries = 0;
  AUChannelInfo* list = CopySupportedChannels(instance->unit, &entries);
  if (list != nullptr) {
    n = CountChoicesFromList(list, entries, outputSide, buses, counts);
    DisposeList(list);
    return n;
  }
  uint8_t perBus[kMaxPluginBuses] = {};
  SumBusChannels(instance->unit, buses, perBus, outputSide ? kAudioUnitScope_Output : kAudioUnitScope_Input);
  int32_t sum = 0;
  // Without a list, the running totals of the buses are offered, so {2, 2, 4} gives 2, 4 and 8.
  // Mono and stereo are added from the trial bits.
  for (uint32_t bus = 0; bus < buses; ++bus) OfferCount(counts, &n, sum += perBus[bus], lowest);
  if (instance->formatBits & 1) OfferCount(counts, &n, 1, lowest);
  if (instance->formatBits & 2) OfferCount(counts, &n, 2, lowest);
  return n;
}

int32_t ChooseChannelCountMenu(uint8_t outputSide, PluginInstance* instance) {
  int32_t counts[kMaxCountChoices];
  int32_t n = CollectChannelCountChoices(outputSide, instance, counts);
  if (n == 0) return -1;
  static const unsigned char kNoTitle[] = {0};
  MenuRef menu = NewMenu(kChannelCountMenuId, kNoTitle);
  if (menu == nullptr) return -1;
  int32_t current = int32_t(outputSide ? instance->outputChannels : instance->inputChannels);
  // The current count's item is checked and the pop-up opens on it; item 1 is used when no item
  // matches.
  int16_t currentItem = 1;
  for (int32_t i = 0; i < n; ++i) {
    Str255 text;
    NumToString(counts[i], text);
    AppendMenuItemTextLiteral(menu, text);
    if (counts[i] == current) {
      CheckMenuItem(menu, MenuItemIndex(i + 1), true);
      currentItem = int16_t(i + 1);
    }
  }
  // The menu is inserted for the pop-up only, then deleted and disposed of before the result is
  // read.
  InsertMenu(menu, -1);
  Point where;
  GetGlobalMouse(&where);
  int32_t chosen = PopUpMenuSelect(menu, where.v, where.h, currentItem);
  DeleteMenu(kChannelCountMenuId);
  DisposeMenu(menu);
  int32_t item = chosen & 0xFFFF;
  // A zero menu id in the high word means the pop-up was dismissed without a choice; the low word
  // is the item.
  if ((chosen >> 16) == 0 || item < 1 || item > n) return -1;
  int32_t count = counts[item - 1];
  // The count is stored in the plug-in's info first, because ReopenPluginWithChannels reads it
  // from there.
  if (PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex))) {
    if (outputSide) info->outputCount = uint16_t(count);
    else info->inputCount = uint16_t(count);
  }
  ReopenPluginWithChannels(instance, outputSide ? kLayoutOutputs : kLayoutInputs);
  RequestPluginWindowRefresh(kRefreshMixer);
  return count;
}
