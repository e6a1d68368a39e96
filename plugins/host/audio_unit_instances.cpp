/*
 * Opens and closes the Audio Unit component behind a plug-in instance record and keeps the
 * per-instance data the host needs: bus and channel counts, latency, fast render and MIDI
 * procedures, parameter tables, listeners, sound-bank location and a factory-preset cache.
 * OpenComponentRecord runs the steps in a fixed order: find and open, negotiate formats, set rate
 * and frame size, initialise, then read everything else from the initialised unit;
 * CloseComponentRecord undoes them. Property changes that need it uninitialise the unit around the
 * set and initialise it again unless the plug-in table forbids it, and a failed re-initialise
 * clears the initialised bit.
 */
#include "plugins/host/audio_unit_instances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/engine_run_state.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/text/cf_array.h"
#include "plugins/host/audio_unit_callbacks.h"
#include "plugins/host/audio_unit_layouts.h"
#include "plugins/host/audio_unit_listeners.h"
#include "plugins/render/chain_render.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/plugin_table.h"
#include "sequencer/transport/playback_stop.h"
#include "base/error_report.h"
#include "base/idle_flag.h"

namespace {

// Unique id of the speech generator; FindAndOpen gives a generator with this id the speech state
// bit.
constexpr uint32_t kSpeechSynthId = FourCC("ttsp");
// Plug-in table flag: the unit is never uninitialised and initialised again around property
// changes (see MayReinit).
constexpr uint32_t kInfoFlagNoReinit = 0x400;
// Plug-in table flag: with it, and no Cocoa or Carbon view found, AddListeners installs no
// parameter or event listeners.
constexpr uint32_t kInfoFlagNoViewsNeeded = 0x1000;
// Plug-in table flag: a Carbon view is kept even when a Cocoa view exists.
constexpr uint32_t kInfoFlagCarbonFirst = 0x40000;
// componentFlags value for units driven by the render call rather than the render-slice call;
// FetchFastDispatch picks its selector by it.
constexpr uint32_t kRenderGenerationTwo = 2;
constexpr uint32_t kMaxBusChannels = kMaxPluginChannels;
// Both the granularity and the notification interval of the listeners, in seconds.
constexpr Float32 kListenerInterval = 0.05f;
// A latency report below this is seconds; at or above it, already samples.
constexpr double kLatencySecondsLimit = 5.0;
// Render quality by quality index, highest first: index 0 asks for 127, index 4 for 0.
constexpr uint16_t kRenderQualities[kRenderQualitySteps] = {127, 96, 64, 32, 0};
// A cached factory preset: its number, then its name as a Pascal string.
constexpr int32_t kPresetEntry = 68;
// With the 4-byte preset number before it, this makes up the 68-byte entry.
constexpr int32_t kPresetNameBytes = 64;
// Sound-bank image layout: a 2-byte volume, a 4-byte parent id, then the Pascal name (length byte
// and up to 63 characters).
constexpr int32_t kFSSpecNameOffset = 6;

// Holding option while an instance opens skips the view lookup in AddListeners.
bool IsOptionKeyHeld() { return (GetCurrentKeyModifiers() & optionKey) != 0; }

const PluginInfo* InfoOf(const PluginInstance* record) {
  return PluginInfoAt(static_cast<int32_t>(record->tableIndex));
}

// An instance with no table listing may be reinitialised; a listed one only when it lacks
// kInfoFlagNoReinit.
bool MayReinit(const PluginInstance* record) {
  const PluginInfo* info = InfoOf(record);
  return info == nullptr || !(info->pluginFlags & kInfoFlagNoReinit);
}

// Offline rendering counts as on when either of the engine's first two state words is non-zero.
bool IsOfflineRendering() { return gEngineStateWords[0] != 0 || gEngineStateWords[1] != 0; }

void SetOfflineRender(PluginInstance* record, uint32_t on) {
  AudioUnitSetProperty(record->unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global,
                       0, &on, sizeof(on));
}

// Example: per-bus channels {2, 2, 1} over 3 buses give 5.
uint32_t SumChannels(const uint8_t* channels, uint32_t buses) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < buses; ++i) sum += channels[i];
  return sum;
}

// Bus counts are capped at kMaxPluginBuses before negotiation. When the negotiated output total
// exceeds kMaxBusChannels, the output buses are trimmed and the total summed again from the
// per-bus counts; both totals are then clamped. More than one output bus means a derived output
// layout, reported through derived.
void NegotiateBuses(PluginInstance* record, bool* derived) {
  AudioUnit unit = record->unit;
  record->inputBuses = std::min<uint32_t>(CountBusElements(unit, kAudioUnitScope_Input), kMaxPluginBuses);
  record->outputBuses = std::min<uint32_t>(CountBusElements(unit, kAudioUnitScope_Output), kMaxPluginBuses);
  uint32_t ins = 0, outs = 0;
  NegotiateAudioUnitFormats(unit, &ins, &outs, record->outputBuses, record->outputBusChannels,
                            &record->formatBits, record->inputBuses, record->inputBusChannels);
  record->outputChannels = outs;
  if (outs > kMaxBusChannels) {
    TrimOutputBuses(record, kMaxBusChannels);
    record->outputChannels = SumChannels(record->outputBusChannels, record->outputBuses);
  }
  record->outputChannels = std::min(record->outputChannels, kMaxBusChannels);
  record->inputChannels = std::min(ins, kMaxBusChannels);
  *derived = record->outputBuses > 1;
  if (*derived) DeriveOutputLayout(record);
}

// False also when the info call fails; size is written only after a successful call.
bool IsWritable(AudioUnit unit, AudioUnitPropertyID id, uint32_t* size = nullptr) {
  uint32_t bytes = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(unit, id, kAudioUnitScope_Global, 0, &bytes, &writable) != noErr)
    return false;
  if (size != nullptr) *size = bytes;
  return writable;
}

// A property counts as present only when the info call succeeds and reports a non-zero size.
bool HasProperty(AudioUnit unit, AudioUnitPropertyID id) {
  uint32_t bytes = 0;
  Boolean writable = false;
  return AudioUnitGetPropertyInfo(unit, id, kAudioUnitScope_Global, 0, &bytes, &writable) == noErr &&
         bytes > 0;
}

// The unit's reported property size decides which procedures it gets: below the full struct the
// current-measure procedure is dropped, below three pointers the transport procedure, below two
// the musical-time procedure; at most the struct's own size is passed.
void GiveHostCallbacks(PluginInstance* record) {
  uint32_t size = 0;
  if (!IsWritable(record->unit, kAudioUnitProperty_HostCallbacks, &size) || size == 0) return;
  HostCallbackInfo info;
  FillHostCallbackInfo(record, &info);
  if (size < sizeof(info)) info.currentMeasureProc = nullptr;
  if (size < sizeof(void*) * 3) info.transportStateProc = nullptr;
  if (size < sizeof(void*) * 2) info.musicalTimeLocationProc = nullptr;
  AudioUnitSetProperty(record->unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global,
                       0, &info, std::min<uint32_t>(size, sizeof(info)));
}

// Each array has at least one zero-filled element, so a count of 0 still gives non-null tables;
// true only when all three allocations succeeded.
bool MakeTables(PluginInstance* record, uint32_t n) {
  record->parameterMinimum = new (std::nothrow) float[n == 0 ? 1 : n]();
  record->parameterMaximum = new (std::nothrow) float[n == 0 ? 1 : n]();
  record->parameterUnit = new (std::nothrow) uint32_t[n == 0 ? 1 : n]();
  return record->parameterMinimum && record->parameterMaximum && record->parameterUnit;
}

// The readable or writable parameters, their ranges and units.
void ReadParameters(PluginInstance* record) {
  uint32_t size = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(record->unit, kAudioUnitProperty_ParameterList,
                               kAudioUnitScope_Global, 0, &size, &writable) != noErr)
    return;
  // Count capped at kMaxPluginParameters; a 40-byte list with 4-byte ids gives 10.
  uint32_t count = std::min<uint32_t>(size / sizeof(AudioUnitParameterID), kMaxPluginParameters);
  auto* ids = new (std::nothrow) AudioUnitParameterID[count == 0 ? 1 : count]();
  if (ids == nullptr) return;
  size = count * sizeof(AudioUnitParameterID);
  if (count > 0 && AudioUnitGetProperty(record->unit, kAudioUnitProperty_ParameterList,
                                        kAudioUnitScope_Global, 0, ids, &size) != noErr)
    count = 0;
  // A read that returns fewer bytes than asked shrinks the count to what arrived.
  count = std::min<uint32_t>(count, size / sizeof(AudioUnitParameterID));
  if (!MakeTables(record, count)) {
    delete[] ids;
    return;
  }
  // Kept parameters are compacted to the front so parameterIds and the range and unit tables stay
  // parallel over the first kept entries; parameters whose info cannot be read, or that are
  // neither readable nor writable, drop out.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    AudioUnitParameterInfo info{};
    uint32_t bytes = sizeof(info);
    if (AudioUnitGetProperty(record->unit, kAudioUnitProperty_ParameterInfo,
                             kAudioUnitScope_Global, ids[i], &info, &bytes) != noErr)
      continue;
    ReleaseParameterInfoName(&info);
    bool readable = info.flags & kAudioUnitParameterFlag_IsReadable;
    bool canWrite = info.flags & kAudioUnitParameterFlag_IsWritable;
    if (!readable && !canWrite) continue;
    // A read-only meter parameter marks the instance as having meters; installing listeners below
    // clears the meter-params bit again but leaves hasMeters.
    if (readable && !canWrite && (info.flags & kAudioUnitParameterFlag_MeterReadOnly)) {
      record->stateFlags |= kPluginStateMeterParams;
      record->hasMeters = 1;
    }
    ids[kept] = ids[i];
    record->parameterMinimum[kept] = info.minValue;
    record->parameterMaximum[kept] = info.maxValue;
    record->parameterUnit[kept] = info.unit;
    ++kept;
  }
  record->parameterIds = ids;
  record->parameterCount = kept;
}

void AddListeners(PluginInstance* record, const PluginInfo* info) {
  AudioUnit unit = record->unit;
  bool cocoa = false, carbon = false;
  if (!IsOptionKeyHeld()) {
    cocoa = HasProperty(unit, kAudioUnitProperty_CocoaUI);
    carbon = HasProperty(unit, kAudioUnitProperty_GetUIComponentList);
    bool carbonFirst = info->pluginFlags & kInfoFlagCarbonFirst;
    // Cocoa wins over Carbon unless the table says Carbon first; the Cocoa-view state bit is set
    // only when Cocoa is found and Carbon first is not asked.
    if (cocoa && !carbonFirst) carbon = false;
    if (cocoa && !carbon && !carbonFirst) record->stateFlags |= kPluginStateCocoaView;
  }
  // Each kept parameter gets begin- and end-gesture events on the event listener and value changes
  // on the parameter listener, both with the record as reference.
  if (cocoa || carbon || !(info->pluginFlags & kInfoFlagNoViewsNeeded)) {
    AUEventListenerRef events = 0;
    if (AUEventListenerCreate(HandleAudioUnitEvent, record, kListenerInterval, kListenerInterval,
                              &events) == noErr) {
      record->eventListener = events;
      for (uint32_t i = 0; i < record->parameterCount; ++i) {
        for (uint32_t type : {kAudioUnitEvent_BeginParameterChangeGesture,
                              kAudioUnitEvent_EndParameterChangeGesture}) {
          AudioUnitEvent event{};
          event.mEventType = type;
          event.mArgument.mParameter = {unit, record->parameterIds[i], kAudioUnitScope_Global, 0};
          AUEventListenerAddEventType(events, record, &event);
        }
      }
    }
    // The editor bit is set whether or not the listeners below are created.
    record->stateFlags = uint16_t((record->stateFlags & ~kPluginStateMeterParams) | kPluginStateHasEditor);
    AUParameterListenerRef values = 0;
    if (AUListenerCreate(HandleAudioUnitParameterChange, record, kListenerInterval, &values) == noErr) {
      record->parameterListener = values;
      for (uint32_t i = 0; i < record->parameterCount; ++i) {
        AudioUnitParameter p{unit, record->parameterIds[i], kAudioUnitScope_Global, 0};
        AUListenerAddParameter(values, record, &p);
      }
    }
  }
  // The preset listeners are added in every case, with or without views.
  AudioUnitAddPropertyListener(unit, kAudioUnitProperty_PresentPreset, HandleAudioUnitPropertyChange, record);
  AudioUnitAddPropertyListener(unit, kAudioUnitProperty_FactoryPresets, HandleAudioUnitPropertyChange, record);
}

// Only MIDI-receiving instances are asked; the FSSpec bank property is preferred and the FSRef bit
// is set only when FSSpec is not writable. AccessSoundBank mode 0 chooses the property by these
// bits.
void ReadMusicDevice(PluginInstance* record) {
  if (!record->receivesMidi) return;
  if (IsWritable(record->unit, kMusicDeviceProperty_SoundBankFSSpec))
    record->stateFlags |= kPluginStateBankFSSpec;
  else if (IsWritable(record->unit, kMusicDeviceProperty_SoundBankFSRef))
    record->moreFlags |= kPluginMoreBankFSRef;
}

// The selector is passed as the element; a failed get answers null.
void* FastDispatch(AudioUnit unit, uint32_t selector) {
  void* procedure = nullptr;
  uint32_t size = sizeof(procedure);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, selector, &procedure,
                           &size) != noErr)
    return nullptr;
  return procedure;
}

// The render (or render-slice) and MIDI procedures that skip the component dispatch, and the
// storage they take.
void FetchFastDispatch(PluginInstance* record) {
  AudioUnit unit = record->unit;
  if (record->receivesMidi)
    record->midiProc = reinterpret_cast<MusicDeviceMIDIEventProc>(FastDispatch(unit, kMusicDeviceMIDIEventSelect));
  // Generation-two units take the render selector, others the render-slice selector.
  uint32_t render = record->description.componentFlags == kRenderGenerationTwo ? kAudioUnitRenderSelect
                                                                                : kAudioUnitRenderSliceSelect;
  record->renderProc = reinterpret_cast<AudioUnitRenderProc>(FastDispatch(unit, render));
  record->dispatchStorage = GetComponentInstanceStorage(unit);
  // Without component storage neither fast procedure is kept, since both take that storage.
  if (record->dispatchStorage == nullptr) {
    record->renderProc = nullptr;
    record->midiProc = nullptr;
  }
}

// Opens the first component matching type, subtype and manufacturer; when none opens,
// kAudioUnitNotFoundErr is returned and the record is untouched. A converter is compared as an
// effect for the render-generation test.
OSErr FindAndOpen(PluginInstance* record, const PluginInfo* info) {
  ComponentDescription wanted;
  wanted.componentType = info->componentType;
  wanted.componentSubType = info->componentSubType;
  wanted.componentManufacturer = info->componentManufacturer;
  Component component = FindNextComponent(0, &wanted);
  AudioUnit unit = component != 0 ? OpenComponent(component) : 0;
  if (unit == 0) return kAudioUnitNotFoundErr;
  record->unit = unit;
  record->description = wanted;
  uint8_t kind = info->kind == kPluginKindAuConverter ? uint8_t(kPluginKindAuEffect) : info->kind;
  // Version-one music devices, music devices and music effects receive MIDI.
  if (info->kind == kPluginKindAuV1Music || info->kind == kPluginKindAuMusic ||
      info->kind == kPluginKindAuMusicEffect)
    record->receivesMidi = 1;
  if (kind > kPluginKindAuV1Music) record->description.componentFlags = kRenderGenerationTwo;
  if (info->uniqueId == kSpeechSynthId && info->kind == kPluginKindAuGenerator)
    record->stateFlags |= kPluginStateSpeech;
  return noErr;
}

// The cached presets: a handle of kPresetEntry-byte entries.
int32_t CountCachedPresets(const PluginInstance* record) {
  Handle cache = record->factoryPresets;
  return cache && IsValidHandle(cache) ? int32_t(GetHandleSize(cache) / kPresetEntry) : 0;
}

// Callers check n against CountCachedPresets first.
uint8_t* CachedPreset(const PluginInstance* record, int32_t n) {
  return reinterpret_cast<uint8_t*>(HandleData(record->factoryPresets)) + n * kPresetEntry;
}

// The field is left as an empty handle, so CountCachedPresets answers 0 afterwards.
void DisposePresetCache(PluginInstance* record) {
  if (record->factoryPresets && IsValidHandle(record->factoryPresets))
    DisposeHandle(record->factoryPresets);
  record->factoryPresets = Handle();
}

}  // namespace

// Formats, rate and frame size are set before AudioUnitInitialize; latency, parameters, listeners
// and presets are read from the initialised unit. A failed initialise closes the component, zeroes
// the unit and returns the status, and nothing after it runs. Latency is converted with the
// record's sample rate.
OSErr OpenComponentRecord(PluginInstance* record, PluginInfo* info, uint32_t maxFrames,
                          double sampleRate, bool* derived) {
  OSErr err = FindAndOpen(record, info);
  if (err != noErr) return err;
  NegotiateBuses(record, derived);
  SetPluginSampleRate(record, sampleRate);
  SetPluginMaxFrames(record, maxFrames);
  OSStatus status = AudioUnitInitialize(record->unit);
  if (status != noErr) {
    CloseComponent(record->unit);
    record->unit = 0;
    return OSErr(status);
  }
  record->stateFlags |= kPluginStateInitialised;
  record->latency = ReadComponentLatency(record);
  ReadMusicDevice(record);
  FetchFastDispatch(record);
  GiveHostCallbacks(record);
  ReadParameters(record);
  AddListeners(record, info);
  RefreshFactoryPresets(record);
  return noErr;
}

// Listeners are disposed before the unit is uninitialised and closed; the parameter id array is
// freed and the initialised bit cleared.
void CloseComponentRecord(PluginInstance* record) {
  DisposePresetCache(record);
  if (record->parameterListener) AUListenerDispose(record->parameterListener);
  if (record->eventListener) AUEventListenerDispose(record->eventListener);
  record->parameterListener = record->eventListener = 0;
  record->renderProc = nullptr;
  record->midiProc = nullptr;
  record->dispatchStorage = nullptr;
  AudioUnitUninitialize(record->unit);
  CloseComponent(record->unit);
  delete[] record->parameterIds;
  record->parameterIds = nullptr;
  record->unit = 0;
  record->stateFlags &= uint16_t(~kPluginStateInitialised);
}

// Every input bus, then every output bus, is set; the first failure stops further sets and is
// reported, and the unit is initialised again even then.
OSStatus SetComponentSampleRate(PluginInstance* record, double rate) {
  bool reinit = (record->stateFlags & kPluginStateInitialised) && MayReinit(record);
  if (reinit) AudioUnitUninitialize(record->unit);
  OSStatus status = noErr;
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    uint32_t buses = scope == kAudioUnitScope_Input ? record->inputBuses : record->outputBuses;
    for (uint32_t bus = 0; bus < buses && status == noErr; ++bus)
      status = AudioUnitSetProperty(record->unit, kAudioUnitProperty_SampleRate, scope, bus,
                                    &rate, sizeof(rate));
  }
  if (status != noErr) ReportError(status);
  if (reinit && AudioUnitInitialize(record->unit) != noErr)
    record->stateFlags &= uint16_t(~kPluginStateInitialised);
  return status;
}

// A failed read, or a non-finite, zero or negative value, gives 0. Example: 0.01 at 44100 Hz gives
// 441 samples, while 256.0 is at least the limit and stays 256; the result is capped at
// 2147483647.
uint32_t ReadComponentLatency(const PluginInstance* record) {
  Float64 seconds = 0.0;
  uint32_t size = sizeof(seconds);
  if (AudioUnitGetProperty(record->unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0,
                           &seconds, &size) != noErr || !std::isfinite(seconds) || seconds <= 0.0)
    return 0;
  double samples = seconds < kLatencySecondsLimit ? seconds * record->sampleRate : seconds;
  return static_cast<uint32_t>(std::min(samples, 2147483647.0));
}

// paramErr for a null record or one the plug-in table does not list. The idle flag is taken for
// the set and restored after; the set's status is returned even when re-initialising fails.
OSStatus SetAudioUnitPropertySafely(PluginInstance* record, AudioUnitPropertyID id,
                                    AudioUnitScope scope, AudioUnitElement element,
                                    const void* data, uint32_t size) {
  if (record == nullptr || InfoOf(record) == nullptr) return paramErr;
  uint8_t idle = TakeIdleFlag();
  bool reinit = (record->stateFlags & kPluginStateInitialised) && MayReinit(record);
  if (reinit) AudioUnitUninitialize(record->unit);
  OSStatus status = AudioUnitSetProperty(record->unit, id, scope, element, data, size);
  if (reinit && AudioUnitInitialize(record->unit) != noErr)
    record->stateFlags &= uint16_t(~kPluginStateInitialised);
  SetIdleFlag(idle);
  return status;
}

OSStatus SetComponentMaxFrames(PluginInstance* record, uint32_t frames) {
  uint32_t current = 0, size = sizeof(current);
  AudioUnitGetProperty(record->unit, kAudioUnitProperty_MaximumFramesPerSlice,
                       kAudioUnitScope_Global, 0, &current, &size);
  // Nothing is set when the size is already right, or when the unit may not be reinitialised and
  // the new size is smaller; a larger size is set in both cases.
  if (current == frames || (!MayReinit(record) && frames < current)) return noErr;
  return SetAudioUnitPropertySafely(record, kAudioUnitProperty_MaximumFramesPerSlice,
                                    kAudioUnitScope_Global, 0, &frames, sizeof(frames));
}

// With both reset bits set the unit is not reset again; otherwise the reset bit is set and the
// unit reset. Sample time restarts at 0 and the offline-render property follows the engine state.
void ResumeComponent(PluginInstance* record, int32_t installInput) {
  uint16_t once = kPluginStateReset | kPluginStateResetOnce;
  if ((record->stateFlags & once) != once) {
    record->stateFlags |= kPluginStateReset;
    AudioUnitReset(record->unit, kAudioUnitScope_Global, 0);
  }
  record->sampleTime = 0.0;
  if (installInput) InstallInputCallbacks(record, true);
  SetOfflineRender(record, IsOfflineRendering() ? 1 : 0);
}

// Input callbacks are removed only for instances with inputs; offline render is turned off only
// while rendering offline.
void SuspendComponent(PluginInstance* record) {
  if (record->inputChannels > 0) InstallInputCallbacks(record, false);
  if (IsOfflineRendering()) SetOfflineRender(record, 0);
}

void SoundBankImageToFile(const uint8_t* bank, FSSpec* file) {
  *file = FSSpec();
  file->vRefNum = ReadI16BE(bank);
  file->parID = ReadI32BE(bank + 2);
  uint8_t length = std::min<uint8_t>(bank[kFSSpecNameOffset], 63);
  file->name[0] = length;
  std::memcpy(file->name + 1, bank + kFSSpecNameOffset + 1, length);
}

// The image is zeroed first so bytes past the name are always zero.
void FileToSoundBankImage(const FSSpec* file, uint8_t* bank) {
  std::memset(bank, 0, kSoundBankSpecBytes);
  WriteI16BE(bank, file->vRefNum);
  WriteI32BE(bank + 2, file->parID);
  uint8_t length = std::min<uint8_t>(file->name[0], 63);
  bank[kFSSpecNameOffset] = length;
  std::memcpy(bank + kFSSpecNameOffset + 1, file->name + 1, length);
}

// Mode 1 copies the stored bank image out, 3 writes the quality index as 16 bits, 2 sets quality
// from a 16-bit index (an index past the table is ignored with noErr; index 1 asks for 96), 0
// stores a new image and loads it. Any other mode is paramErr.
OSStatus AccessSoundBank(PluginInstance* record, int32_t mode, void* data) {
  if (record == nullptr || data == nullptr) return paramErr;
  auto* bytes = static_cast<uint8_t*>(data);
  if (mode == 1) {
    std::memcpy(bytes, record->soundBank, kSoundBankSpecBytes);
    return noErr;
  }
  if (mode == 3) {
    *static_cast<uint16_t*>(data) = static_cast<uint16_t>(gRenderQualityIndex);
    return noErr;
  }
  if (mode == 2) {
    uint16_t index = *static_cast<const uint16_t*>(data);
    if (index >= kRenderQualitySteps) return noErr;
    uint32_t quality = kRenderQualities[index];
    gRenderQualityIndex = int16_t(index);
    return record->unit ? AudioUnitSetProperty(record->unit, kAudioUnitProperty_RenderQuality,
                                               kAudioUnitScope_Global, 0, &quality, sizeof(quality))
                        : OSStatus(noErr);
  }
  if (mode != 0) return paramErr;
  std::memcpy(record->soundBank, bytes, kSoundBankSpecBytes);
  if (record->unit == 0) return noErr;
  // Playback is stopped before the unit loads the bank.
  StopIfPlaying(false);
  OSStatus status;
  if (record->moreFlags & kPluginMoreBankFSRef) {
    FSSpec location;
    SoundBankImageToFile(record->soundBank, &location);
    FSRef ref{};
    status = FSpMakeFSRef(&location, &ref);
    if (status == noErr)
      status = AudioUnitSetProperty(record->unit, kMusicDeviceProperty_SoundBankFSRef,
                                    kAudioUnitScope_Global, 0, &ref, sizeof(ref));
  } else {
    status = AudioUnitSetProperty(record->unit, kMusicDeviceProperty_SoundBankFSSpec,
                                  kAudioUnitScope_Global, 0, record->soundBank, kSoundBankSpecBytes);
  }
  // A failed load clears the name length, so the stored image names no file.
  if (status != noErr) record->soundBank[kFSSpecNameOffset] = 0;
  return status;
}

// The area holds the unit's parameter info, then the unit as 32 bits, then the parameter id; the
// trailing two are written even when the info read fails, and that status is returned.
OSStatus GetAUParameterInfo(PluginInstance* record, void* info, int32_t index) {
  if (record == nullptr || record->unit == 0 || record->parameterIds == nullptr)
    return kAudioUnitErr_Uninitialized;
  if (index < 0 || static_cast<uint32_t>(index) >= record->parameterCount) return paramErr;
  auto* area = static_cast<uint8_t*>(info);
  std::memset(area, 0, kAUParameterInfoBytes);
  AudioUnitParameterID id = record->parameterIds[index];
  uint32_t size = sizeof(AudioUnitParameterInfo);
  OSStatus status = AudioUnitGetProperty(record->unit, kAudioUnitProperty_ParameterInfo,
                                         kAudioUnitScope_Global, id, area, &size);
  uint32_t unit = record->unit;
  std::memcpy(area + sizeof(AudioUnitParameterInfo), &unit, sizeof(unit));
  std::memcpy(area + sizeof(AudioUnitParameterInfo) + sizeof(unit), &id, sizeof(id));
  return status;
}

// The whole name, when the information carries one of its own (the unit's names are plain
// text, so nothing else is owned).
void ReleaseAUParameterInfo(void* info) {
  if (info == nullptr) return;
  auto* p = static_cast<AudioUnitParameterInfo*>(info);
  ReleaseParameterInfoName(p);
  p->unitName = 0;
}

// The outs are set to -1 and an empty name first; with no cache that is the answer, with noErr. An
// index past the cache, or an entry number below 0 or above programCount, gives paramErr. The name
// copy takes all 64 bytes.
OSStatus GetFactoryPreset(PluginInstance* record, int32_t index, int32_t* number,
                          StringPtr name) {
  *number = -1;
  if (name != nullptr) name[0] = 0;
  if (record == nullptr || !record->factoryPresets) return noErr;
  if (index < 0 || index >= CountCachedPresets(record)) return paramErr;
  const uint8_t* entry = CachedPreset(record, index);
  int32_t n;
  std::memcpy(&n, entry, sizeof(n));
  if (n < 0 || static_cast<uint32_t>(n) > record->programCount) return paramErr;
  *number = n;
  if (name != nullptr) std::memcpy(name, entry + sizeof(n), kPresetNameBytes);
  return noErr;
}

// The cache is rebuilt from scratch each time. Without presets, programCount becomes 0 and the
// current number -1 (the name stays). The count is capped at kMaxPluginPrograms; a null entry gets
// number -1; names are converted as UTF-8 into 64 bytes.
void RefreshFactoryPresets(PluginInstance* record) {
  if (record == nullptr || record->unit == 0) return;
  DisposePresetCache(record);
  CFArrayRef presets = nullptr;
  uint32_t size = sizeof(presets);
  if (AudioUnitGetProperty(record->unit, kAudioUnitProperty_FactoryPresets,
                           kAudioUnitScope_Global, 0, &presets, &size) != noErr || !presets) {
    record->programCount = 0;
    record->currentPresetNumber = -1;
    return;
  }
  int32_t count = int32_t(std::min<CFIndex>(CFArrayGetCount(presets), kMaxPluginPrograms));
  Handle cache = NewHandleClear(Size(count) * kPresetEntry);
  bool current = false;
  for (int32_t i = 0; cache && i < count; ++i) {
    auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
    uint8_t* entry = reinterpret_cast<uint8_t*>(HandleData(cache)) + i * kPresetEntry;
    int32_t n = preset ? preset->presetNumber : -1;
    std::memcpy(entry, &n, sizeof(n));
    if (preset && preset->presetName)
      CFStringGetPascalString(preset->presetName, entry + sizeof(n), kPresetNameBytes,
                              kCFStringEncodingUTF8);
    // The current preset stays selected only when some entry carries its number; otherwise its
    // number and name are cleared, as also happens when the cache cannot be allocated.
    current = current || n == record->currentPresetNumber;
  }
  CFRelease(presets);
  record->factoryPresets = cache;
  record->programCount = cache ? uint32_t(count) : 0;
  if (!current) {
    record->currentPresetNumber = -1;
    record->currentPresetName[0] = 0;
  }
}
