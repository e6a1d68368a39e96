/*
 * Keeps each insert rack's plug-in instances as a singly linked chain of instance ids, walked from
 * a head id through each record's next field. Most functions take that head, gather the members
 * through ChainMembers, and read or write per-instance fields; the kMaxChainLength cap makes even
 * a looping chain end. Bypass goes to a format-converter unit when the chain has one, and
 * otherwise suspends the instance; preparing and suspending whole chains follow the same rule.
 * Snapshots copy a chain's ids, positions and bypass bytes into a handle and hold one use on each
 * instance, and RelinkChainSnapshot rebuilds the links from them. ReleasePluginInstance drops one
 * use, and at zero CloseInstance stops the engine if a playing chain holds the instance, tears
 * down its editor and frees it.
 */
#include "plugins/host/insert_chains.h"

#include <algorithm>
#include "plugins/host/kept_rack_records.h"

#include <cstring>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_play_state.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_state.h"
#include "audio/render/channel_render.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "plugins/host/audio_unit_callbacks.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_patch_names.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "song/instruments/instrument_table.h"
#include "plugins/host/plugin_preset_lists.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "base/idle_flag.h"

namespace {

constexpr uint8_t kChangeFlagBypassed = 0x10;
constexpr uint32_t kConverterType = FourCC("aufc");
// Bytes of the PluginSettings image past its named fields that keep the bypass state.
constexpr int32_t kSettingsBypass = 93;
constexpr int32_t kSettingsReceivesMidi = 94;
constexpr int32_t kPairMaskChannels = 16;
constexpr int32_t kUnityLevel = 32768;

// The walks below stop where this lookup yields null.
PluginInstance* Next(const PluginInstance* record) { return GetPluginInstance(record->next); }

// The chain from head in order; a damaged chain that loops is cut at kMaxChainLength.
std::vector<PluginInstance*> ChainMembers(uint32_t head) {
  // A looping chain such as 5 -> 9 -> 5 gives 5, 9, 5, 9 and so on until the vector holds
  // kMaxChainLength entries, so a caller may meet one member more than once.
  std::vector<PluginInstance*> members;
  for (PluginInstance* p = GetPluginInstance(head);
       p != nullptr && int32_t(members.size()) < kMaxChainLength; p = Next(p))
    members.push_back(p);
  return members;
}

// Device byte 0 never names a driver. Any other byte is accepted only when some driver in
// gOutputDevices has that id.
bool HasAudioDriver(uint8_t device) {
  if (device == 0) return false;
  for (AudioDriverOps* d = gOutputDevices; d != nullptr; d = d->next)
    if (d->driverId == device) return true;
  return false;
}

// Only an instance with an Audio Unit (unit nonzero) whose component type is the format-converter
// type counts.
bool IsConverter(const PluginInstance* p) {
  return p->unit != 0 && p->description.componentType == kConverterType;
}

// The instance whose next is the record, or null at the head of its chain.
PluginInstance* PreviousInChain(const PluginInstance* record) {
  // Scans every instance slot from id 1, so each call costs kPluginInstanceSlots lookups. The p !=
  // record test keeps a record whose next names itself from being its own predecessor.
  for (uint32_t id = 1; id <= uint32_t(kPluginInstanceSlots); ++id) {
    PluginInstance* p = GetPluginInstance(id);
    if (p != nullptr && p != record && p->next == record->id) return p;
  }
  return nullptr;
}

// The first plug-in of the chain the record is linked into (the record itself when it leads).
PluginInstance* ChainHeadOf(PluginInstance* record) {
  // Steps back at most kMaxChainLength times, each step a full slot scan, so a loop among
  // predecessors still ends on whatever record the walk reached.
  for (int32_t i = 0; i < kMaxChainLength; ++i) {
    PluginInstance* previous = PreviousInChain(record);
    if (previous == nullptr) break;
    record = previous;
  }
  return record;
}

// Searches only from the given record toward the tail; callers pass the chain head to cover the
// whole chain.
PluginInstance* FindConverterFrom(PluginInstance* record) {
  for (int32_t i = 0; record != nullptr && i < kMaxChainLength; ++i, record = Next(record))
    if (IsConverter(record)) return record;
  return nullptr;
}

// Entry n starts after the 4-byte count at 16 bytes per entry, so entry 2 lies at byte 4 + 32 =
// 36. There is no bounds check here: callers keep n below the entries the handle holds.
uint8_t* SnapshotEntry(Handle snapshot, int32_t n) {
  return reinterpret_cast<uint8_t*>(HandleData(snapshot)) + kChainSnapshotHeader +
         kChainSnapshotEntry * n;
}

// Live MIDI the channel's chain has not taken yet.
bool HasUnreadLiveMidi(const EngineChannel* channel) {
  if (channel->renderState == nullptr || channel->renderState->midiState == nullptr) return false;
  // An acquire load of the writer's index; unequal read and write indices mean entries are
  // waiting.
  const PluginMidiRing& ring = static_cast<PluginMidiState*>(channel->renderState->midiState)->liveRing;
  return ring.readIndex != ring.writeIndex.load(std::memory_order_acquire);
}

// Walks a list of engine channels and, for each channel with render state, the chain its renderer
// holds, capped at kMaxChainLength. Answers true when the record appears in any of those chains.
bool ChainRenders(EngineChannel* channel, const PluginInstance* record) {
  for (; channel != nullptr; channel = channel->next) {
    if (channel->renderState == nullptr) continue;
    auto* p = static_cast<PluginInstance*>(channel->renderState->chainHead);
    for (int32_t i = 0; p != nullptr && i < kMaxChainLength; ++i, p = Next(p))
      if (p == record) return true;
  }
  return false;
}

void CloseInstance(PluginInstance* record) {
  // The engine stops only while it plays and a main or aux-bus channel renders this instance, so
  // the render thread is not inside the plug-in when it is closed below.
  if (gAudioEnginePlayState != 0 &&
      (ChainRenders(gEngineChannels, record) || ChainRenders(gAuxBusChannels, record)))
    StopAudioEngine(0);
  // Everything that refers to the id is cleared while the record is still intact, before it is
  // freed further down.
  ClearDeviceLinksTo(record->id);
  ForgetPluginInstance(record->id);
  ForgetInstancePatchNames(record->id);
  DisposePluginPresetList(&record->programList);
  DisposePluginPresetList(&record->secondHandle);
  DisposeKeptRecords(record);
  // An open VST editor is closed through the dispatcher, and its flag is cleared, before the
  // windows go away and before kEffClose.
  if (record->stateFlags & kPluginStateEditorOpen) {
    CallVstDispatcher(record, kEffEditClose, 0, 0, nullptr, 0.0f);
    record->stateFlags &= uint16_t(~kPluginStateEditorOpen);
  }
  ClosePluginEditorWindows(record);
  // The window is disposed only while it is still a valid window; the record's pointer is cleared
  // either way.
  if (record->editorWindow != nullptr && IsValidWindowPtr(record->editorWindow)) DisposeWindow(record->editorWindow);
  SetPluginEditorWindow(record, nullptr);
  CallVstDispatcher(record, kEffClose, 0, 0, nullptr, 0.0f);
  // Deferred calls queued for the effect are dropped after the close, so none of them reaches it
  // later.
  if (record->effect != nullptr) ForgetDeferredPluginCalls(record->effect);
  gOpeningPlugin = 0;
  // Both values are read before the record is disposed and freed, because releasing the code needs
  // the table entry after the record is gone.
  bool counted = record->countsOpen != 0;
  int32_t entry = int32_t(record->tableIndex);
  DisposePluginInstance(record);
  FreePluginInstanceRecord(record);
  if (counted) ReleaseInstanceCode(entry);
}

}  // namespace

// Positions count from 0 at the head. A negative n, an n at or past kMaxChainLength, or a chain
// shorter than n + 1 gives null. For example, n = 2 on the chain 4 -> 7 -> 3 returns the record
// with id 3.
PluginInstance* GetChainPlugin(uint32_t head, int32_t n) {
  if (n < 0) return nullptr;
  PluginInstance* p = GetPluginInstance(head);
  for (int32_t i = 0; p != nullptr && i < n && i < kMaxChainLength; ++i) p = Next(p);
  return n < kMaxChainLength ? p : nullptr;
}

// Counts through ChainMembers, so a looping chain reports kMaxChainLength.
int32_t CountChainPlugins(uint32_t head) { return int32_t(ChainMembers(head).size()); }

void AssignChainIndices(uint32_t head, uint32_t enabledOutputs, Handle automationList) {
  int32_t position = 0;
  for (PluginInstance* p : ChainMembers(head)) {
    p->chainPosition = position++;
    p->enabledOutputs = enabledOutputs;
    p->automationList = automationList;
    // Only Audio Unit members that receive MIDI and were not opened with the mixer-reverb flag are
    // told to use their internal reverb; the property call's result is ignored.
    if (p->unit != 0 && p->receivesMidi && !(p->openFlags & kPluginOpenMixerReverb)) {
      uint32_t on = 1;
      AudioUnitSetProperty(p->unit, kMusicDeviceProperty_UsesInternalReverb,
                           kAudioUnitScope_Global, 0, &on, sizeof(on));
    }
  }
}

// All five outputs are zeroed first, so an empty chain reports zeros. For a chain with (in, out)
// of (0,2), (2,6), (6,2): firstIn 0, firstOut 2, largestOut 6, lastOut 2, largestIn 6.
void GetChainChannelCounts(uint32_t head, int32_t* firstIn, int32_t* firstOut,
                           int32_t* largestOut, int32_t* lastOut, int32_t* largestIn) {
  *firstIn = *firstOut = *largestOut = *lastOut = *largestIn = 0;
  std::vector<PluginInstance*> chain = ChainMembers(head);
  if (chain.empty()) return;
  *firstIn = int32_t(chain.front()->inputChannels);
  *firstOut = int32_t(chain.front()->outputChannels);
  *lastOut = int32_t(chain.back()->outputChannels);
  for (PluginInstance* p : chain) {
    if (int32_t(p->outputChannels) > *largestOut) *largestOut = int32_t(p->outputChannels);
    if (int32_t(p->inputChannels) > *largestIn) *largestIn = int32_t(p->inputChannels);
  }
}

OSErr GetPluginOutputBusInfo(const PluginInstance* record, int32_t output, uint8_t* device,
                             uint8_t* second, uint8_t* pair) {
  // Output must lie in 0 to 31. Rows 0, 1 and 2 of outputBusBytes hold the device, second and pair
  // bytes of each output.
  if (record == nullptr || output < 0 || output >= kMaxOutputBusBytes) return paramErr;
  uint8_t id = record->outputBusBytes[0][output];
  *device = HasAudioDriver(id) ? id : kBusNotConnected;
  *second = record->outputBusBytes[1][output];
  *pair = record->outputBusBytes[2][output];
  return noErr;
}

OSErr SetChainBusBytes(int32_t output, uint32_t head, uint8_t pair, uint8_t device,
                       uint8_t second) {
  if (output < 0 || output >= kMaxOutputBusBytes) return paramErr;
  // Writes the same three bytes into every member, so all instances of a chain keep one routing
  // per output. The argument order differs from storage: pair goes to row 2.
  for (PluginInstance* p : ChainMembers(head)) {
    p->outputBusBytes[0][output] = device;
    p->outputBusBytes[1][output] = second;
    p->outputBusBytes[2][output] = pair;
  }
  return noErr;
}

void GetPluginIOConfig(const PluginInstance* record, uint32_t* stereoOutputs,
                       uint8_t* outputCount) {
  *stereoOutputs = record ? record->stereoOutputs : 0;
  *outputCount = record ? record->outputCount : 0;
}

void SetPluginIOConfig(PluginInstance* record, uint32_t stereoOutputs, uint8_t outputCount) {
  if (record == nullptr) return;
  record->stereoOutputs = stereoOutputs;
  record->outputCount = outputCount;
}

uint8_t* GetRoutedInstrument(uint8_t second) {
  // The byte is the instrument number plus one, so 0 names none. For example, second 3 gives
  // instrument 2 when gInstrumentCount exceeds 2.
  const int32_t instrument = int32_t(second) - 1;
  return instrument >= 0 && instrument < gInstrumentCount ? GetInstrumentRecord(instrument) : nullptr;
}

void LayOutStereoBuses(PluginInstance* record, int32_t channels) {
  if (record == nullptr || channels < 1) return;
  // Buses number (channels + 1) / 2, capped at 32, and bus b is stereo when channel 2b + 1 exists.
  // For example, 5 channels give 3 buses with bits 0 and 1 set (stereo 0b011), and bus 2 is mono.
  const int32_t buses = std::min((channels + 1) / 2, kMaxOutputBusBytes);
  uint32_t stereo = 0;
  for (int32_t b = 0; b < buses; ++b)
    if (2 * b + 1 < channels) stereo |= 1u << b;
  SetPluginIOConfig(record, stereo, uint8_t(buses));
}

void ForEachPluginOutput(PluginInstance* record, PluginOutputProc callback, void* context) {
  // A null record stands for the current track's chain head.
  if (record == nullptr) record = GetPluginInstance(GetCurrentTrackChainHead());
  // The pointer is copied even when it is null or no callback is given, so the caller always
  // learns which instance was used.
  if (context != nullptr) std::memcpy(context, &record, sizeof(record));
  if (record == nullptr || callback == nullptr) return;
  // Calls back once per output up to outputCount, never past the 32 stored columns.
  for (int32_t i = 0; i < record->outputCount && i < kMaxOutputBusBytes; ++i)
    callback(context, i, record->outputBusBytes[0][i], record->outputBusBytes[1][i],
             record->outputBusBytes[2][i]);
}

uint8_t AccessPluginChannelMap(int32_t index, PluginInstance* record, int32_t set,
                               uint8_t* second, uint8_t value) {
  // Index 0 through 12 inclusive is accepted; an out-of-range index or a null record answers 0 and
  // writes nothing.
  if (record == nullptr || index < 0 || index > kMaxChannelMapIndex) return 0;
  if (set) {
    record->channelMap[0][index] = value;
    if (second != nullptr) record->channelMap[1][index] = *second;
  }
  // After a set, the values just stored are what is read back and returned.
  if (second != nullptr) *second = record->channelMap[1][index];
  return record->channelMap[0][index];
}

void AccessChainPluginTag(uint32_t head, int32_t n, uint32_t* value, int32_t set) {
  PluginInstance* p = GetChainPlugin(head, n);
  if (p == nullptr || value == nullptr) return;
  if (set) p->tag = *value;
  else *value = p->tag;
}

int32_t GetPluginTableIndex(const PluginInstance* record) {
  return record ? int32_t(record->tableIndex) : -1;
}

int32_t ChainReceivesMidi(uint32_t head) {
  for (PluginInstance* p : ChainMembers(head))
    if (p->receivesMidi) return 1;
  return 0;
}

// Decides by the plug-in table's instrument flag, not by the instance's own fields, and returns
// the first flagged member.
PluginInstance* FindInstrumentInChain(uint32_t head) {
  for (PluginInstance* p : ChainMembers(head)) {
    const PluginInfo* info = PluginInfoAt(int32_t(p->tableIndex));
    if (info != nullptr && (info->entryFlags & kPluginEntryInstrument)) return p;
  }
  return nullptr;
}

bool IsInstrumentPlugin(const PluginInstance* record) {
  if (record == nullptr) return false;
  // A VST effect answers by its synth flag; any other instance is judged by its receives-MIDI
  // byte.
  if (record->effect != nullptr) return (record->effect->flags & kEffFlagsIsSynth) != 0;
  return record->receivesMidi != 0;
}

bool PluginHasEditor(const PluginInstance* record) {
  return record && (record->stateFlags & kPluginStateHasEditor);
}

bool PluginHasChunks(const PluginInstance* record) {
  return record && (record->moreFlags & kPluginMoreProgramChunks);
}

int32_t IsConverterInChain(uint32_t head) {
  return FindConverterFrom(GetPluginInstance(head)) != nullptr ? 1 : 0;
}

// Answers 0 for a null record or one without an Audio Unit. Otherwise bit 1 is always set, bit 2
// when it receives MIDI, bit 4 for a flagged bank spec or ref, and bit 8 for a Cocoa view. For
// example, a MIDI unit with a Cocoa view gives 1|2|8 = 11.
int32_t GetPluginStateFlags(const PluginInstance* record) {
  if (record == nullptr || record->unit == 0) return 0;
  int32_t flags = 1;
  if (record->receivesMidi) flags |= 2;
  if ((record->stateFlags & kPluginStateBankFSSpec) || (record->moreFlags & kPluginMoreBankFSRef))
    flags |= 4;
  if (record->stateFlags & kPluginStateCocoaView) flags |= 8;
  return flags;
}

// The gains are written by the mixer's faders (main thread) and by the engine's automation
// (engine thread) and read by the render: each is read and written whole.
void GetPluginGains(const PluginInstance* record, float* inputScale, float* outputScale,
                    uint16_t* rackFormat) {
  if (record == nullptr) return;
  // atomic_ref needs a non-const object, hence the cast; only loads are made through it. Relaxed
  // order reads each value whole, but the three need not come from the same write.
  auto* r = const_cast<PluginInstance*>(record);  // read only
  *inputScale = std::atomic_ref<float>(r->inputScale).load(std::memory_order_relaxed);
  *outputScale = std::atomic_ref<float>(r->outputScale).load(std::memory_order_relaxed);
  *rackFormat = std::atomic_ref<uint16_t>(r->rackFormatValue).load(std::memory_order_relaxed);
}

void SetPluginGains(PluginInstance* record, float inputScale, float outputScale,
                    uint16_t rackFormat, uint8_t changeFlags) {
  if (record == nullptr) return;
  SetPluginGain(record, kPluginGainInput, inputScale);
  SetPluginGain(record, kPluginGainWet, outputScale);
  // The rack format value travels as the dry gain, as a float, and each gain is stored on its own
  // through SetPluginGain.
  SetPluginGain(record, kPluginGainDry, float(rackFormat));
  // Change flags are only OR-ed in here, never cleared.
  if (changeFlags != 0) record->changeFlags |= changeFlags;
}

void SetPluginGain(PluginInstance* record, int32_t which, float value) {
  if (record != nullptr)
    StorePluginGainField(&record->inputScale, &record->outputScale, &record->rackFormatValue, which, value);
}

// Bit k of pairMask stands for channels 2k and 2k + 1, and only the first 16 channels count. A
// null record or one with no output buses answers 1. With buses of 2 and 4 channels and pairMask
// 0b100 (channels 4 and 5), bus 1 covers channels 2 to 5, so the mask is 0b10.
uint32_t BusMaskForPairMask(const PluginInstance* record, uint32_t pairMask) {
  if (record == nullptr || record->outputBuses == 0) return 1;
  uint32_t mask = 0;
  uint32_t busStart = 0;
  for (uint32_t bus = 0; bus < record->outputBuses && bus < uint32_t(kMaxPluginBuses); ++bus) {
    uint32_t busEnd = busStart + record->outputBusChannels[bus];
    for (uint32_t c = busStart; c < busEnd && c < uint32_t(kPairMaskChannels); ++c)
      if (pairMask & (1u << (c / 2))) mask |= 1u << bus;
    busStart = busEnd;
  }
  return mask;
}

int32_t GetEngineOutputChannels(const PluginInstance* record) {
  // A null record, or one without an Audio Unit, counts as one channel.
  if (record == nullptr || record->unit == 0) return 1;
  return int32_t(record->outputChannels);
}

uint8_t GetBypassState(const PluginInstance* record) { return record ? record->bypass : 0; }

void SaveBypassState(const PluginInstance* record, PluginSettings* settings) {
  if (record == nullptr || settings == nullptr) return;
  // These two bytes are the ones RestoreBypassState reads back from the same offsets.
  settings->bytes[kSettingsBypass] = record->bypass;
  settings->bytes[kSettingsReceivesMidi] = record->receivesMidi;
}

void RestoreBypassState(PluginInstance* record, const PluginSettings* settings,
                        int32_t withMidi) {
  if (record == nullptr || settings == nullptr) return;
  record->bypass = settings->bytes[kSettingsBypass];
  // Receives-MIDI comes back only when the caller asks for it, and only for a VST instance (effect
  // set).
  if (withMidi && record->effect != nullptr)
    record->receivesMidi = settings->bytes[kSettingsReceivesMidi];
}

void SetPluginBypass(PluginInstance* record, int32_t on, int32_t mode) {
  if (record == nullptr) return;
  uint8_t wanted = on ? 1 : 0;
  // The converter is searched from the chain head, so a converter placed before the record also
  // counts.
  PluginInstance* converter = FindConverterFrom(ChainHeadOf(record));
  if (converter != nullptr) {
    uint32_t value = wanted;
    AudioUnitSetProperty(converter->unit, kAudioUnitProperty_BypassEffect,
                         kAudioUnitScope_Global, 0, &value, sizeof(value));
    // With a converter the bypass is the unit's own property, so the record keeps running whether
    // bypass is on or off. The second argument tells whether the instance has inputs.
    ResumePlugin(record, record->inputChannels > 0);
  } else if (!wanted) {
    ResumePlugin(record, record->inputChannels > 0);
  } else {
    // Bypass is stored before suspending, so the suspend already sees the new state.
    record->bypass = wanted;
    SuspendPlugin(record);
  }
  record->bypass = wanted;
  // Mode 2 also marks the change in changeFlags; the snapshot relink uses it.
  if (mode == 2) record->changeFlags |= kChangeFlagBypassed;
}

// With refresh, each member's own sample rate is applied again before its latency is read.
// Latencies 64, 0 and 128 sum to 192, or to 64 with firstOnly.
uint32_t SumChainLatency(uint32_t head, int32_t refresh, int32_t firstOnly) {
  uint32_t sum = 0;
  for (PluginInstance* p : ChainMembers(head)) {
    if (refresh) SetPluginSampleRate(p, p->sampleRate);
    sum += p->latency;
    if (firstOnly) break;
  }
  return sum;
}

void PrepareChainPlugins(uint32_t head) {
  ResetNextBeatCache();
  uint32_t frames = uint32_t(gAudioBufferFrames.load());
  // With a format converter in the chain a bypass is the converter's: every plug-in runs.
  bool converter = IsConverterInChain(head) != 0;
  for (PluginInstance* p : ChainMembers(head)) {
    // Max frames is set only when it differs from the engine's current buffer length, while the
    // sample rate is applied every time.
    if (p->maxFrames != frames) SetPluginMaxFrames(p, frames);
    SetPluginSampleRate(p, gEngineSampleRate);
    // A bypassed member stays suspended unless a converter holds the bypass.
    if (!p->bypass || converter) ResumePlugin(p, p->inputChannels > 0);
  }
}

void SuspendRackPlugins(EngineChannel* channel, uint32_t head) {
  // A chain that still has unread live MIDI first renders one block in place at kUnityLevel, so
  // the plug-ins take that MIDI before they are suspended. This needs a channel, a render block
  // and a positive frame count.
  if (channel != nullptr && head != 0 && HasUnreadLiveMidi(channel) && channel->renderBlock &&
      channel->framesPerBlock > 0)
    RenderEngineChannel(channel, channel->renderBlock, channel->renderBlock, channel->framesPerBlock,
                        kUnityLevel, 0);
  bool converter = IsConverterInChain(head) != 0;
  // Uses the same rule as PrepareChainPlugins, so bypassed members left suspended by
  // SetPluginBypass are not suspended twice.
  for (PluginInstance* p : ChainMembers(head))
    if (!p->bypass || converter) SuspendPlugin(p);
}

void AttachUnitRenderInput(PluginInstance* record, AURenderCallback procedure,
                           void* reference) {
  if (record == nullptr) return;
  if (procedure != nullptr) {
    // The record is taken as a chain head: a callback prepares and indexes its chain, with enabled
    // outputs 1 and no automation list.
    PrepareChainPlugins(record->id);
    AssignChainIndices(record->id, 1, Handle());
  } else {
    SuspendRackPlugins(nullptr, record->id);
  }
  // Only an Audio Unit gets the callback, set on input element 0.
  if (record->unit == 0) return;
  AURenderCallbackStruct input{procedure, reference};
  AudioUnitSetProperty(record->unit, kAudioUnitProperty_SetRenderCallback,
                       kAudioUnitScope_Input, 0, &input, sizeof(input));
}

namespace {

// The chain's members in the order a move would leave them; false for positions the chain
// does not have (a new position past the end stands for the last).
bool MovedOrder(uint32_t head, int32_t newPosition, int32_t oldPosition, std::vector<PluginInstance*>* chain) {
  *chain = ChainMembers(head);
  const int32_t n = int32_t(chain->size());
  // For chain A, B, C, D with old 0 and new 9, new clamps to 3 and the order becomes B, C, D, A.
  if (oldPosition < 0 || oldPosition >= n || newPosition < 0) return false;
  if (newPosition >= n) newPosition = n - 1;
  PluginInstance* moved = (*chain)[size_t(oldPosition)];
  chain->erase(chain->begin() + oldPosition);
  chain->insert(chain->begin() + newPosition, moved);
  return true;
}

// 103 when a plug-in without inputs (an instrument) stands anywhere but first.
OSErr InstrumentOrderResult(const std::vector<PluginInstance*>& chain) {
  // Index 0 is skipped, because an input-less plug-in may only lead.
  for (size_t i = 1; i < chain.size(); ++i)
    if (chain[i]->inputChannels == 0) return kInstrumentNotFirstErr;
  return noErr;
}

}  // namespace

OSErr MoveChainPlugin(uint32_t* head, int32_t newPosition, int32_t oldPosition) {
  std::vector<PluginInstance*> chain;
  if (!MovedOrder(*head, newPosition, oldPosition, &chain)) return paramErr;
  const size_t n = chain.size();
  // The new links and head are written before the order is judged, so kInstrumentNotFirstErr comes
  // back with the move already made.
  for (size_t i = 0; i < n; ++i) chain[i]->next = i + 1 < n ? chain[i + 1]->id : 0;
  *head = chain.front()->id;
  return InstrumentOrderResult(chain);
}

OSErr CheckChainMove(uint32_t head, int32_t newPosition, int32_t oldPosition) {
  std::vector<PluginInstance*> chain;
  if (!MovedOrder(head, newPosition, oldPosition, &chain)) return paramErr;
  return InstrumentOrderResult(chain);
}

Handle TakeChainSnapshot(uint32_t head) {
  std::vector<PluginInstance*> chain = ChainMembers(head);
  // An empty chain or a failed allocation yields an empty handle. Each entry's bytes 8 to 11 and
  // 13 to 15 stay zero from NewHandleClear.
  if (chain.empty()) return Handle();
  Handle snapshot = NewHandleClear(Size(kChainSnapshotHeader + kChainSnapshotEntry * chain.size()));
  if (!snapshot) return Handle();
  WriteU32BE(HandleData(snapshot), uint32_t(chain.size()));
  for (size_t i = 0; i < chain.size(); ++i) {
    uint8_t* entry = SnapshotEntry(snapshot, int32_t(i));
    WriteU32BE(entry, chain[i]->id);
    WriteU32BE(entry + 4, uint32_t(i));
    entry[12] = chain[i]->bypass;
    // DisposeChainSnapshot gives this use back by decrementing secondCount and releasing the
    // instance.
    ++chain[i]->useCount;
    ++chain[i]->secondCount;
  }
  return snapshot;
}

int32_t CountChainSnapshot(Handle snapshot) {
  if (!snapshot || !IsValidHandle(snapshot) || GetHandleSize(snapshot) < kChainSnapshotHeader)
    return 0;
  uint32_t count = ReadU32BE(HandleData(snapshot));
  // The stored count is trusted only as far as the handle's size holds entries: count 5 in a
  // 52-byte handle gives min(5, 48 / 16 = 3) = 3.
  uint32_t fits = uint32_t((GetHandleSize(snapshot) - kChainSnapshotHeader) / kChainSnapshotEntry);
  return int32_t(count < fits ? count : fits);
}

PluginInstance* ChainSnapshotPlugin(Handle snapshot, int32_t n) {
  if (n < 0 || n >= CountChainSnapshot(snapshot)) return nullptr;
  // An id whose instance is gone yields null.
  return GetPluginInstance(ReadU32BE(SnapshotEntry(snapshot, n)));
}

bool ListNamesChain(Handle snapshot, uint32_t head) {
  const int32_t count = snapshot ? CountChainSnapshot(snapshot) : 0;
  // A null snapshot matches only an empty chain; otherwise each position compares pointers.
  if (count != CountChainPlugins(head)) return false;
  for (int32_t n = 0; n < count; ++n)
    if (ChainSnapshotPlugin(snapshot, n) != GetChainPlugin(head, n)) return false;
  return true;
}

// A negative n drops uses, and instances no longer found are skipped.
void AddSnapshotUse(Handle snapshot, int32_t n) {
  for (int32_t i = 0, count = CountChainSnapshot(snapshot); i < count; ++i) {
    if (PluginInstance* p = ChainSnapshotPlugin(snapshot, i)) {
      p->useCount += n;
      p->secondCount += n;
    }
  }
}

uint32_t RelinkChainSnapshot(Handle snapshot) {
  std::vector<PluginInstance*> listed;
  std::vector<uint8_t> bypass;
  // Instances no longer found are dropped, so the survivors are linked in snapshot order with the
  // gaps closed.
  for (int32_t i = 0, count = CountChainSnapshot(snapshot); i < count; ++i) {
    if (PluginInstance* p = ChainSnapshotPlugin(snapshot, i)) {
      listed.push_back(p);
      bypass.push_back(SnapshotEntry(snapshot, i)[12]);
    }
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    // Each survivor gains a use for the live chain, while the snapshot keeps its own.
    ++listed[i]->useCount;
    listed[i]->next = i + 1 < listed.size() ? listed[i + 1]->id : 0;
  }
  // Bypass is reapplied only after all links exist, because SetPluginBypass searches the whole
  // chain for a converter.
  for (size_t i = 0; i < listed.size(); ++i) SetPluginBypass(listed[i], bypass[i], 2);
  // Returns the new head id, or 0 when no instance survived.
  return listed.empty() ? 0 : listed.front()->id;
}

void DisposeChainSnapshot(Handle snapshot, Handle) {
  if (!snapshot || !IsValidHandle(snapshot)) return;
  // Instances are gathered before any release, because a release may close and free an instance.
  std::vector<PluginInstance*> listed;
  for (int32_t i = 0, count = CountChainSnapshot(snapshot); i < count; ++i)
    if (PluginInstance* p = ChainSnapshotPlugin(snapshot, i)) listed.push_back(p);
  for (PluginInstance* p : listed) {
    --p->secondCount;
    ReleasePluginInstance(p);
  }
  DisposeHandle(snapshot);
}

int32_t ReleasePluginInstance(PluginInstance* record) {
  // Returns 1 only when this release closed the instance.
  if (record == nullptr) return 0;
  if (--record->useCount > 0) {
    // Only undo steps and removed inserts hold it now: its editor goes out of sight.
    if (record->useCount == record->secondCount && record->editorWindow != nullptr &&
        IsValidWindowPtr(record->editorWindow))
      HideWindow(record->editorWindow);
    RedrawPluginLists();
    return 0;
  }
  CloseInstance(record);
  RedrawPluginLists();
  return 1;
}

// With keep, the target stays linked and loses only its second count and one use. Otherwise it is
// unlinked, the head advancing when n is 0.
uint32_t RemoveChainPlugin(uint32_t head, int32_t* closed, int32_t n, int32_t keep) {
  if (closed != nullptr) *closed = 0;
  PluginInstance* target = GetChainPlugin(head, n);
  if (target == nullptr) return head;
  // The idle flag is taken for the whole removal and put back at the end.
  uint8_t idle = TakeIdleFlag();
  // The saved plug-ins that could not be found stay in the chain with a neighbour.
  if (!keep) PassKeptRecords(target, n > 0 ? GetChainPlugin(head, n - 1) : nullptr, GetPluginInstance(target->next));
  if (keep) {
    --target->secondCount;
  } else if (n == 0) {
    head = target->next;
  } else {
    GetChainPlugin(head, n - 1)->next = target->next;
  }
  // The removed instance's next is cleared, so it no longer leads into the chain.
  if (!keep) target->next = 0;
  int32_t wasClosed = ReleasePluginInstance(target);
  if (closed != nullptr) *closed = wasClosed;
  SetIdleFlag(idle);
  return head;
}

void ReleaseChainPlugins(uint32_t head) {
  // Members are gathered before any release, so closing one does not cut the walk through its
  // next.
  for (PluginInstance* p : ChainMembers(head)) ReleasePluginInstance(p);
}
