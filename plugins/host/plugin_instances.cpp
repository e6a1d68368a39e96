/*
 * Opens plug-in instances of two kinds: VST effects, made through an entry point or handed in
 * already made, and components. It then drives each record through its later sample-rate,
 * block-size, suspend, resume and reset calls. OpenPluginInstance checks the effect's counts,
 * takes a table record and has OpenAudioUnitInstance fill it, with FillVstRecord for an effect and
 * OpenComponentRecord otherwise. FinishOpen then opens the plug-in, links the record into the
 * caller's chain and gathers the entry's information bits. gOpeningPlugin holds the record's id
 * while the record is filled. A failed open frees the record and closes any effect that the open
 * itself created.
 */
#include "plugins/host/plugin_instances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/engine_run_state.h"
#include "platform/events/classic_events.h"
#include "platform/audiounit/audio_unit.h"
#include "platform/events/key_codes.h"
#include "platform/vst/vst_loader.h"
#include "plugins/host/audio_unit_instances.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_table.h"
#include "base/error_report.h"

int16_t gRenderQualityIndex = 0;

namespace {

// Information bits given to the plug-in's table entry by an open.
enum : uint8_t {
  kInfoHasEditor = 0x02,
  kInfoUsable = 0x04,
  kInfoVu = 0x08,
  kInfoClip = 0x10,
  kInfoMidiIn = 0x20,
  // A component open starts from kInfoUsable with this bit, plus kInfoMidiIn for an instrument
  // kind, which gives 0x44 or 0x64 at the start of OpenPluginInstance.
  kInfoAudioUnit = 0x40,
  kInfoMidiOut = 0x80,
};

// PluginInfo::pluginFlags bits the open reads or sets.
enum : uint32_t {
  // Read at the end of FinishVstOpen: without this bit, the effect's replacing flag is cleared
  // even when the effect has processReplacing.
  kInfoFlagReplacing = 0x10,
  // Set only while the entry's version is 0 and the effect answers a VST version above
  // kNewVstVersion.
  kInfoFlagNewVst = 0x110,
  kInfoFlagAltTempo = 0x200,
  kInfoFlagNewVstReplacing = 0x4000,
  // Passed on to the record as kPluginStateResetOnce at the end of FinishOpen.
  kInfoFlagResetOnce = 0x8000,
};

// An effGetVstVersion answer of 2400 counts as new; 2300 itself does not.
constexpr VstIntPtr kNewVstVersion = 2300;

// Holding the option key during an open hides a VST plug-in's editor: FinishVstOpen clears the
// effect's editor flag.
bool IsOptionKeyHeld() { return (GetCurrentKeyModifiers() & optionKey) != 0; }

// These four component kinds take MIDI, so their open starts with kInfoMidiIn set.
bool IsInstrumentKind(uint8_t kind) {
  return kind == kPluginKindAuV1Music || kind == kPluginKindAuMusic ||
         kind == kPluginKindAuMusicEffect || kind == kPluginKindAuGenerator;
}

// The effect the plug-in's entry point creates, unless the caller made one already. Entry
// points given as transition vectors cannot be called on this platform.
AEffect* CreateEffect(VstPluginMainProc entry, int32_t entryIsVector, AEffect* effect) {
  if (effect != nullptr) return effect;
  // With an entryIsVector value that is not zero, the result is null, and CheckEffectCounts turns
  // that into error 77.
  if (entry == nullptr || entryIsVector) return nullptr;
  return CallVstEntryPoint(entry, HandleAudioMasterCall);
}

// Counts that size the host's tables: at most 128 outputs (error 78) and 128 inputs.
OSErr CheckEffectCounts(const AEffect* effect) {
  // A null effect, from an entry point that made none, is error 77.
  if (effect == nullptr) return kPluginOpenFailedErr;
  // Outputs are tested first: 129 outputs give 78, but 129 inputs, or a negative count on either
  // side, give 77.
  if (effect->numOutputs > kMaxVstOutputs) return kTooManyOutputsErr;
  if (effect->numOutputs < 0 || effect->numInputs < 0 || effect->numInputs > kMaxVstOutputs)
    return kPluginOpenFailedErr;
  return noErr;
}

// A refused effect that the open created is closed again, so that the plug-in frees it.
void CloseRefusedEffect(AEffect* effect, AEffect* supplied) {
  // An effect the caller supplied stays open for the caller; one without a dispatcher cannot be
  // sent effClose.
  if (effect == nullptr || effect == supplied || effect->dispatcher == nullptr) return;
  effect->dispatcher(effect, kEffClose, 0, 0, nullptr, 0.0f);
}

// Turns the opened effect's flags and can-do answers into record state and entry bits. It also
// edits effect->flags: the editor bit goes when option is held, and the replacing bit goes unless
// the entry allows replacing and processReplacing exists.
uint8_t FinishVstOpen(PluginInstance* record, PluginInfo* info) {
  AEffect* effect = record->effect;
  uint8_t bits = 0;
  // A realQualities of 0 or more marks the entry usable; a negative one leaves kInfoUsable off.
  if (effect->realQualities >= 0) bits |= kInfoUsable;
  if (IsOptionKeyHeld()) effect->flags &= ~kEffFlagsHasEditor;
  if (effect->flags & kEffFlagsHasEditor) record->stateFlags |= kPluginStateHasEditor;
  if (effect->flags & kEffFlagsProgramChunks) record->moreFlags |= kPluginMoreProgramChunks;
  if (effect->flags & kEffFlagsHasClip) bits |= kInfoClip;
  if (effect->flags & kEffFlagsHasVu) bits |= kInfoVu;
  // The version is asked only while the entry records version 0, so a known entry skips the
  // dispatcher call.
  if (info->version == 0 &&
      CallVstDispatcher(record, kEffGetVstVersion, 0, 0, nullptr, 0.0f) > kNewVstVersion) {
    info->pluginFlags |= kInfoFlagNewVst;
    if (info->pluginFlags & kInfoFlagNewVstReplacing) info->pluginFlags |= kInfoFlagReplacing;
  }
  // MIDI input when the synth flag is set or the can-do answer is exactly 1; answers of 0 or -1
  // count as no.
  if ((effect->flags & kEffFlagsIsSynth) || AskVstCanDo(record, "receiveVstMidiEvent") == 1) {
    bits |= kInfoMidiIn;
    record->receivesMidi = 1;
  }
  if (!(info->pluginFlags & kInfoFlagReplacing) || effect->processReplacing == nullptr)
    effect->flags &= ~kEffFlagsCanReplacing;
  if (AskVstCanDo(record, "sendVstMidiEvent") == 1) bits |= kInfoMidiOut;
  return bits;
}

// Steps 4 and 5 of an open that succeeded; the plug-in's four-character id.
uint32_t FinishOpen(PluginInstance* record, PluginInfo* info, uint32_t* chainHead,
                    uint8_t* bits) {
  // A need-idle request raised since OpenPluginInstance cleared gPendingNeedIdle (bit 0) becomes
  // the record's NeedsIdle flag. The exchange resets the value for the next open.
  if (gPendingNeedIdle.exchange(0, std::memory_order_relaxed) & 1) record->stateFlags |= kPluginStateNeedsIdle;
  CallVstDispatcher(record, kEffOpen, 0, 0, nullptr, 0.0f);
  if (record->effect != nullptr) {
    // The rate and block size again, now that the plug-in is open: a plug-in that makes its
    // processor at effOpen took no notice of them before, and would run at a rate and block
    // size of its own guessing.
    CallVstDispatcher(record, kEffSetSampleRate, 0, 0, nullptr, record->sampleRate);
    CallVstDispatcher(record, kEffSetBlockSize, 0, static_cast<VstIntPtr>(record->maxFrames), nullptr, 0.0f);
  }
  // Appending also raises the record's useCount, so a freshly opened instance has one use.
  AppendToChain(chainHead, record);
  // A component answers its entry's uniqueId; for a VST the effect's own uniqueID replaces it.
  uint32_t id = info->uniqueId;
  if (record->effect != nullptr) {
    id = static_cast<uint32_t>(record->effect->uniqueID);
    *bits |= FinishVstOpen(record, info);
  }
  if (info->pluginFlags & kInfoFlagAltTempo) record->stateFlags |= kPluginStateAltTempo;
  if (info->pluginFlags & kInfoFlagResetOnce) record->stateFlags |= kPluginStateResetOnce;
  if (record->stateFlags & kPluginStateHasEditor) *bits |= kInfoHasEditor;
  return id;
}

// Positive numbers (73, 77, 78) are the program's own errors, reported with their texts; negative
// ones are system errors.
void ReportOpenError(OSErr err, uint32_t reportOptions) {
  if (err == noErr || (reportOptions & kOpenQuietly)) return;
  if (err > 0) ReportAppErrorText(err);
  else ReportError(err);
}

// Owned tables and any component go first, then the table slot, so a record whose fill failed
// half-way is released whole.
void FreeRecord(PluginInstance* record) {
  DisposePluginInstance(record);
  FreePluginInstanceRecord(record);
}

// The three parameter tables of a VST plug-in: 0..1, no unit.
bool MakeVstParameterTables(PluginInstance* record) {
  // With n of 0, one element is allocated so that all three pointers are non-null and HasTables
  // holds for a plug-in without parameters. If one allocation fails, the others stay in the record
  // and FreeRecord deletes them on the failure path.
  uint32_t n = record->parameterCount;
  record->parameterMinimum = new (std::nothrow) float[n == 0 ? 1 : n]();
  record->parameterMaximum = new (std::nothrow) float[n == 0 ? 1 : n];
  record->parameterUnit = new (std::nothrow) uint32_t[n == 0 ? 1 : n]();
  if (!record->parameterMinimum || !record->parameterMaximum || !record->parameterUnit)
    return false;
  // Minimum and unit are zero from value-initialisation, and the maximum is filled with 1.0 over n
  // entries, so Scaled maps 0.3 to 0.3.
  std::fill(record->parameterMaximum, record->parameterMaximum + n, 1.0f);
  return true;
}

// A negative count becomes 0 and a large one the bound: a numParams of 70000 gives 65536, and -1
// gives 0.
uint32_t ClampCount(VstInt32 n, uint32_t most) {
  return n < 0 ? 0u : std::min(static_cast<uint32_t>(n), most);
}

OSErr FillVstRecord(PluginInstance* record, AEffect* effect) {
  record->inputChannels = ClampCount(effect->numInputs, kMaxPluginChannels);
  record->outputChannels = ClampCount(effect->numOutputs, kMaxPluginChannels);
  record->parameterCount = ClampCount(effect->numParams, kMaxPluginParameters);
  record->programCount = ClampCount(effect->numPrograms, kMaxPluginPrograms);
  // A negative initialDelay gives a latency of 0.
  record->latency = ClampCount(effect->initialDelay, 0x7FFFFFFF);
  return MakeVstParameterTables(record) ? OSErr(noErr) : OSErr(kPluginOpenFailedErr);
}

}  // namespace

uint32_t OpenPluginInstance(VstPluginMainProc entry, uint32_t maxFrames, uint32_t* chainHead,
                            int32_t tableIndex, int32_t entryIsVector, PluginInfo* info,
                            uint32_t reportOptions, AEffect* effect, double sampleRate,
                            OSErr* error) {
  // The static record gives the entryFlags written at the end a target when the caller passes no
  // info.
  static PluginInfo noInfo;
  if (info == nullptr) info = &noInfo;
  gOpeningPlugin = kOpeningPluginPending;
  gPendingNeedIdle.store(0, std::memory_order_relaxed);
  // Written as a negated test, so that NaN also falls back to kDefaultOpenSampleRate, as 0.0 and
  // negative rates do.
  if (!(sampleRate > 0.0)) sampleRate = kDefaultOpenSampleRate;
  bool vst = entry != nullptr || effect != nullptr;
  // 0x64 is kInfoUsable | kInfoMidiIn | kInfoAudioUnit and 0x44 the same without MIDI; a VST open
  // starts from 0 instead.
  uint8_t bits = IsInstrumentKind(info->kind) ? 0x64 : 0x44;
  uint32_t openFlags = 0;
  AEffect* made = nullptr;
  OSErr err = noErr;
  if (vst) {
    bits = 0;
    openFlags = kPluginOpenVst;
    made = CreateEffect(entry, entryIsVector, effect);
    err = CheckEffectCounts(made);
  }
  PluginInstance* record = nullptr;
  if (err == noErr) {
    record = NewPluginInstanceRecord();
    // With every slot taken, or no memory, the open fails with 77 before any fill.
    if (record == nullptr) err = kPluginOpenFailedErr;
    else gOpeningPlugin = record->id;
  }
  if (err == noErr)
    err = OpenAudioUnitInstance(record, made, tableIndex, maxFrames, openFlags, info, sampleRate);
  gOpeningPlugin = 0;
  uint32_t id = 0;
  if (err == noErr) {
    id = FinishOpen(record, info, chainHead, &bits);
  } else {
    // The record is released first; CloseRefusedEffect then closes the effect only if this open
    // created it.
    if (record != nullptr) FreeRecord(record);
    CloseRefusedEffect(made, effect);
  }
  gOpeningPlugin = 0;
  // Of the entry's old flags only the selected bit survives; the rest come from this open, even
  // one that failed, which leaves them 0 for a VST.
  info->entryFlags = uint8_t(bits | (info->entryFlags & kPluginEntrySelected));
  ReportOpenError(err, reportOptions);
  if (error != nullptr) *error = err;
  // 0 on any failure; the error itself goes to *error when one is given.
  return id;
}

OSErr OpenAudioUnitInstance(PluginInstance* record, AEffect* effect, int32_t tableIndex,
                            uint32_t maxFrames, uint32_t openFlags, PluginInfo* info,
                            double sampleRate) {
  if (record == nullptr || info == nullptr) return paramErr;
  // Defaults every field the fill may leave alone, so a reused slot carries nothing over from an
  // earlier record.
  record->tableIndex = static_cast<uint32_t>(tableIndex);
  record->effect = effect;
  record->openFlags = openFlags;
  // Program -1, every MIDI kind, all 16 channels (0xFFFF) and every controller are open.
  record->programWord = -1;
  record->midiKindMask = -1;
  record->midiChannelMask = 0xFFFF;
  std::memset(record->controllerMask, 0xFF, sizeof(record->controllerMask));
  // The two scales are reciprocals: 16384 × (1/32768) is 0.5, and 0.5 × 32768 is 16384 again.
  record->inputScale = 1.0f / 32768.0f;
  record->outputScale = 32768.0f;
  record->next = 0;
  record->outputCount = 0;
  // Set only by OpenComponentRecord when it fixed the output layout itself; a VST fill always
  // leaves it false.
  bool derived = false;
  OSErr err = effect != nullptr ? FillVstRecord(record, effect)
                                : OpenComponentRecord(record, info, maxFrames, sampleRate, &derived);
  if (err != noErr) return err;
  if (!derived) {
    // One output bus, stereo when it has more than one channel: 2 channels give stereoOutputs 1,
    // and 1 gives 0.
    record->stereoOutputs = record->outputChannels > 1 ? 1u : 0u;
    record->outputCount = 1;
  }
  // Going through the setters tells the plug-in both values, and SetPluginSampleRate also
  // refreshes the latency.
  SetPluginSampleRate(record, sampleRate);
  SetPluginMaxFrames(record, maxFrames);
  return noErr;
}

void DisposePluginInstance(PluginInstance* record) {
  if (record == nullptr) return;
  // The component is closed only when the record has a unit; a VST record has only its tables to
  // free.
  if (record->unit != 0) CloseComponentRecord(record);
  delete[] record->parameterMinimum;
  delete[] record->parameterMaximum;
  delete[] record->parameterUnit;
  // The pointers are nulled, so a second dispose deletes nothing twice and HasTables fails
  // afterwards.
  record->parameterMinimum = record->parameterMaximum = nullptr;
  record->parameterUnit = nullptr;
}

OSStatus SetPluginSampleRate(PluginInstance* record, double rate) {
  if (record == nullptr) return paramErr;
  OSStatus result = noErr;
  // The comparison is in float: a rate of 0 or less, or one equal to the stored rate, makes no
  // plug-in call.
  if (rate > 0.0 && static_cast<float>(rate) != record->sampleRate) {
    record->sampleRate = static_cast<float>(rate);
    CallVstDispatcher(record, kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    if (record->unit != 0) result = SetComponentSampleRate(record, rate);
  }
  // The latency is re-read even when the rate is unchanged; a negative initialDelay again gives 0.
  if (record->effect != nullptr) record->latency = ClampCount(record->effect->initialDelay, 0x7FFFFFFF);
  else if (record->unit != 0) record->latency = ReadComponentLatency(record);
  return result;
}

OSStatus SetPluginMaxFrames(PluginInstance* record, uint32_t frames) {
  if (record == nullptr) return paramErr;
  record->maxFrames = frames;
  // The block size is stored and sent each time, even when it equals the current one.
  CallVstDispatcher(record, kEffSetBlockSize, 0, static_cast<VstIntPtr>(frames), nullptr, 0.0f);
  return record->unit != 0 ? SetComponentMaxFrames(record, frames) : OSStatus(noErr);
}

void ResumePlugin(PluginInstance* record, int32_t installInput) {
  if (record == nullptr) return;
  // Mains changed with value 1 switches the effect on; SuspendPlugin sends 0.
  CallVstDispatcher(record, kEffMainsChanged, 0, 1, nullptr, 0.0f);
  if (record->unit != 0) ResumeComponent(record, installInput);
}

void SuspendPlugin(PluginInstance* record) {
  if (record == nullptr) return;
  CallVstDispatcher(record, kEffMainsChanged, 0, 0, nullptr, 0.0f);
  if (record->unit != 0) SuspendComponent(record);
}

void ResetPlugin(PluginInstance* record) {
  if (record == nullptr) return;
  // Off then on, in that order, so the effect clears its state and is left running.
  CallVstDispatcher(record, kEffMainsChanged, 0, 0, nullptr, 0.0f);
  CallVstDispatcher(record, kEffMainsChanged, 0, 1, nullptr, 0.0f);
  if (record->unit != 0) AudioUnitReset(record->unit, kAudioUnitScope_Global, 0);
}

void GetPluginChannelCounts(const PluginInstance* record, int32_t* inputs, int32_t* outputs) {
  *inputs = record ? static_cast<int32_t>(record->inputChannels) : 0;
  *outputs = record ? static_cast<int32_t>(record->outputChannels) : 0;
}

void GetPluginProgramCounts(const PluginInstance* record, int32_t* programs,
                            int32_t* parameters) {
  *programs = record ? static_cast<int32_t>(record->programCount) : 0;
  *parameters = record ? static_cast<int32_t>(record->parameterCount) : 0;
}

int32_t AccessPluginFormat(PluginInstance* record, int32_t set, uint32_t* first,
                           uint32_t* second, uint32_t* third) {
  if (record == nullptr) return 0;
  if (set) {
    // Only the second word decides the answer; a change to the first or third alone answers 0.
    int32_t changed = record->formatWords[1] != *second ? 1 : 0;
    record->formatWords[0] = *first;
    record->formatWords[1] = *second;
    record->formatWords[2] = *third;
    MarkPluginListChanged();
    return changed;
  }
  *first = record->formatWords[0];
  *second = record->formatWords[1];
  *third = record->formatWords[2];
  // With every use a secondary one, a stored first word of 0x1234 reads back as kind 5 with second
  // word 0x34.
  if (record->secondCount == record->useCount) {
    *first = kHeldFormatKind;
    *second = record->formatWords[0] & 0xFF;
  }
  return 0;
}

void AppendToChain(uint32_t* chainHead, PluginInstance* record) {
  if (chainHead == nullptr || record == nullptr) return;
  record->next = 0;
  PluginInstance* last = GetPluginInstance(*chainHead);
  if (last == nullptr) {
    *chainHead = record->id;
  } else {
    // The guard stops a walk after kMaxChainLength links, even if the links form a loop.
    for (int32_t guard = 0; last->next != 0 && guard < kMaxChainLength; ++guard) {
      PluginInstance* next = GetPluginInstance(last->next);
      // A link naming an id with no live record ends the walk at the last record found, and the
      // assignment below replaces that link.
      if (next == nullptr) break;
      last = next;
    }
    last->next = record->id;
  }
  // Counted even when the record became the chain's head.
  ++record->useCount;
}

void AddPluginUse(PluginInstance* record, int32_t n) {
  if (record != nullptr) record->useCount += n;
}

void SetInstanceDevice(PluginInstance* record, int32_t registerFlag, uint8_t deviceId) {
  if (record != nullptr) record->deviceId = deviceId;
  // With a null record, the device is linked to id 0.
  if (registerFlag) LinkDeviceInstance(deviceId, record ? record->id : 0);
}

void* MakeCfmGlue(void*) { return nullptr; }
void* MakeTransitionVector(void*) { return nullptr; }
void DisposeCfmGlue(void*) {}
