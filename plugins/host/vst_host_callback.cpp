#include "plugins/host/vst_host_callback.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "audio/engine/engine_channels.h"
#include "base/error_report.h"
#include "audio/engine/engine_run_state.h"
#include "audio/engine/engine_state.h"
#include "platform/vst/vst_records.h"
#include "platform/threads/cooperative_threads.h"
#include "platform/threads/lock_free_queue.h"
#include "platform/windows/windows.h"
#include "plugins/host/callback_beat_position.h"
#include "plugins/host/channel_song_time.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_editor_calls.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/render/plugin_midi_delivery.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_time_info.h"
#include "plugins/library/plugin_table.h"
#include "plugins/host/insert_racks.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/transport_clock.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/track_iterators.h"
#include "song/documents/document_file.h"

const char kHostVendorString[kHostVendorStringBytes] = "RuvokTechnology";
const char kHostProductString[kHostProductStringBytes] = "Zarin\xE2\x84\xA2";
const char* const kHostCanDo[kHostCanDoCount] = {
    "sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo", "receiveVstEvents",
    "receiveVstMidiEvent", "sizeWindow", "supplyIdle", "sendVstMidiEventFlagIsRealtime"};
uint32_t gUnansweredOpcodes[2] = {};
std::atomic<uint32_t> gPendingNeedIdle{0};
uint32_t gDeferredPluginIdle = 0;

namespace {

constexpr uint32_t kVendorSpecificRefresh = 0xDEADBEEF;
constexpr uint32_t kPluginInfoFixedWindow = 0x20;
constexpr int32_t kMaxInstanceIds = 4096;
// Set when a plug-in changed its parameter count inside a render: the idle pass takes it.
std::atomic<uint32_t> gDeferredParameterCounts{0};
constexpr uint32_t kDisplayDirtyGuard = kPluginStateNoRefresh;

thread_local EngineChannel* tRenderChannel = nullptr;
// The folder answered to audioMasterGetDirectory; each thread answers from its own.
thread_local char tPluginFolder[sizeof(PluginInfo::path)];

struct CallbackCall {
  AEffect* effect;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
  // A call kept for the idle pass: the song tick when the plug-in made it.
  uint32_t madeAtTick = 0;
};
using OpcodeHandler = VstIntPtr (*)(const CallbackCall& call);

// Visits every instance until visit answers true; the instance it stopped at, or null.
template <typename Visit>
PluginInstance* VisitInstances(Visit visit) {
  int32_t left = CountPluginInstanceRecords();
  for (uint32_t id = 1; id <= uint32_t(kMaxInstanceIds) && left > 0; ++id) {
    PluginInstance* instance = GetPluginInstance(id);
    if (instance == nullptr) continue;
    --left;
    if (visit(instance)) return instance;
  }
  return nullptr;
}

PluginInstance* SearchInstanceTable(AEffect* effect) {
  return VisitInstances([effect](PluginInstance* instance) { return instance->effect == effect; });
}

void NoteUnanswered(VstInt32 opcode) {
  if (opcode >= 0 && opcode < 32) gUnansweredOpcodes[0] |= 1u << opcode;
  else if (opcode >= 32 && opcode < 64) gUnansweredOpcodes[1] |= 1u << (opcode - 32);
}

// A parameter the user changed in the plug-in's own editor (the plug-in passes its index): the
// song is changed, the mixer's strip redrawn, and the value goes into the rack's automation as
// RecordEditorParameterChange says. The value is the one the plug-in answers for the parameter
// now, not the one it passes along: some plug-ins pass values outside 0..1 there. Never from
// inside a render, where nothing may allocate or wait: the plug-in's own value stands,
// unrecorded.
// `passed`: the value to record instead, when it is one a parameter takes (a change kept for
// the idle pass, whose plug-in may answer a later value by then).
// `ticksSince`: how far the song has moved since the change was made (a change kept for the
// idle pass), so that its point goes where the song was when the user made it.
VstIntPtr RecordAutomate(const CallbackCall& call, const float* passed, int32_t ticksSince) {
  if (tRenderChannel != nullptr) return 1;
  PluginInstance* instance = FindInstanceForEffect(call.effect);
  if (instance == nullptr || call.index < 0 || uint32_t(call.index) >= instance->parameterCount) return 1;
  instance->changeFlags |= 1;
  float value = passed != nullptr && std::isfinite(*passed) && *passed >= 0.0f && *passed <= 1.0f
                    ? *passed
                    : GetPluginParameterChecked(instance, call.index);
  LatchEditorParameterError(RecordEditorParameterChange(
      std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f, instance, call.index, ticksSince));
  return 1;
}
VstIntPtr Automate(const CallbackCall& call) { return RecordAutomate(call, nullptr, 0); }
// A change made on another thread, handled by the idle pass: each keeps the value it was made
// with and the song tick it was made at, so that a drag's changes between two passes are
// recorded as the drag went, not all at its last value, and a change the idle pass comes to
// late (a pass or more after it was made) still goes where the song was, not onto the point of
// a later change.
VstIntPtr DeferredAutomate(const CallbackCall& call) {
  const int32_t since = int32_t(gTransportClock.songTick.load(std::memory_order_relaxed) - call.madeAtTick);
  return RecordAutomate(call, &call.opt, since > 0 ? since : 0);
}
VstIntPtr Version(const CallbackCall&) { return kVstVersion; }

// The idle work is never run inside the plug-in's own call: the idle pass runs it later.
VstIntPtr Idle(const CallbackCall&) {
  gDeferredPluginIdle = 1;
  return 1;
}

// The output bus that holds a pin; -1 beyond the last output.
int32_t BusOfPin(const PluginInstance* instance, int32_t pin) {
  for (int32_t bus = 0; bus < instance->outputCount; ++bus) {
    int32_t pins = (instance->stereoOutputs >> bus) & 1 ? 2 : 1;
    if (pin < pins) return bus;
    pin -= pins;
  }
  return -1;
}

VstIntPtr PinConnected(const CallbackCall& call) {
  PluginInstance* instance = FindInstanceForEffect(call.effect);
  if (instance == nullptr || instance->outputCount == 0 || call.index < 0) return 0;
  int32_t bus = BusOfPin(instance, call.index);
  if (bus < 0) return 0;
  uint8_t device = 0, second = 0, pair = 0;
  if (GetPluginOutputBusInfo(instance, bus, &device, &second, &pair) != noErr) return 0;
  return device == kBusNotConnected ? 1 : 0;
}

VstIntPtr WantMidi(const CallbackCall& call) {
  if (PluginInstance* instance = FindInstanceForEffect(call.effect)) instance->receivesMidi = 1;
  return 1;
}

VstIntPtr GetTime(const CallbackCall& call) {
  return reinterpret_cast<VstIntPtr>(FillVstTimeInfo(VstInt32(call.value), call.effect));
}

// The song tick a plug-in's event falls on (inside the block being rendered, else tick 1), and
// the ticks a sample lasts there (0 outside rendering).
double EventTick(PluginInstance* instance, VstInt32 deltaFrames, double* ticksPerSample) {
  double tick = 1.0;
  *ticksPerSample = 0.0;
  EngineChannel* channel = tRenderChannel;
  if (channel != nullptr && channel->sampleRate > 0.0f && gTransportClock.secondsPerTick > 0.0) {
    *ticksPerSample = 1.0 / double(channel->sampleRate) / gTransportClock.secondsPerTick;
    tick = GetCallbackBeatPosition(instance, channel, channel->position) + deltaFrames * *ticksPerSample;
  }
  return tick;
}

// Inside a render each event is due at its own frame of the block (deltaFrames), counted from
// the render call as the block's audio is; a note with a length also gets its note-off, on the
// note's own channel where its length ends, due that length after the note's frame, so that a
// note late in the block sounds as long as one at its start (a frame past the largest block is
// taken as its end). Outside a render (a plug-in's own
// thread) the events are due at once.
void SendPluginEvent(PluginInstance* instance, const VstMidiEvent* event) {
  uint8_t status = uint8_t(event->midiData[0]);
  uint8_t kind = status & 0xF0;
  uint8_t data1 = uint8_t(event->midiData[1]);
  int32_t third = (kind == 0xD0 || kind == 0xC0) ? 0xFF : int32_t(event->midiData[2]);
  double ticksPerSample = 0.0;
  double tick = EventTick(instance, event->deltaFrames, &ticksPerSample);
  EngineChannel* channel = tRenderChannel;
  double rate = channel != nullptr && channel->sampleRate > 0.0f ? channel->sampleRate : gEngineSampleRate;
  // The frame is the plug-in's word: never beyond the largest block it is given.
  VstInt32 frame = event->deltaFrames > 0 ? event->deltaFrames : 0;
  if (instance->maxFrames > 0 && uint32_t(frame) > instance->maxFrames) frame = VstInt32(instance->maxFrames);
  double at = channel != nullptr && rate > 0.0 ? double(frame) / rate : 0.0;
  SendPluginMidiOutput(status, data1, third, int32_t(tick + 0.5), instance->outputRouting, at);
  uint8_t noteOff[3];
  double offTick = tick;
  if (!PlanPluginOutputNoteOff(event, tick, ticksPerSample, noteOff, &offTick)) return;
  double after = rate > 0.0 ? at + double(event->noteLength) / rate : 0.0;
  SendPluginMidiOutput(noteOff[0], noteOff[1], noteOff[2], int32_t(offTick + 0.5), instance->outputRouting, after);
}

// The events go out only while the plug-in's MIDI output is used (open flag 0x10, switched
// from the plug-in's contextual menu); the answer tells whether the host took them.
VstIntPtr ProcessEvents(const CallbackCall& call) {
  PluginInstance* instance = FindInstanceForEffect(call.effect);
  if (instance == nullptr) return 0;
  if (!(std::atomic_ref<uint32_t>(instance->openFlags).load(std::memory_order_acquire) & kPluginOpenMidiOutput)) return 0;
  const auto* events = static_cast<const VstEvents*>(call.ptr);
  for (VstInt32 i = 0; events != nullptr && i < events->numEvents; ++i) {
    const VstEvent* event = events->events[i];
    if (event != nullptr && event->type == kVstMidiType)
      SendPluginEvent(instance, reinterpret_cast<const VstMidiEvent*>(event));
  }
  return 1;
}

VstIntPtr TempoAt(const CallbackCall& call) { return GetVstTempoAt(int32_t(call.value)); }
VstIntPtr AutomatableParameters(const CallbackCall&) { return 65536; }

VstIntPtr NeedIdle(const CallbackCall& call) {
  if (PluginInstance* instance = FindInstanceForEffect(call.effect))
    instance->stateFlags |= kPluginStateNeedsIdle;
  else
    gPendingNeedIdle.store(1, std::memory_order_relaxed);
  return 1;
}

VstIntPtr SizePluginWindow(const CallbackCall& call) {
  PluginInstance* instance = FindInstanceForEffect(call.effect);
  PluginInfo* info = instance ? PluginInfoAt(int32_t(instance->tableIndex)) : nullptr;
  if (info == nullptr || instance->editorWindow == nullptr) return -1;
  // The editor's rectangle takes the size asked for even when the window keeps its own.
  instance->editorBounds.bottom = SInt16(instance->editorBounds.top + call.value);
  instance->editorBounds.right = SInt16(instance->editorBounds.left + call.index);
  if (info->pluginFlags & kPluginInfoFixedWindow) return -1;
  SizeWindow(instance->editorWindow, SInt16(call.index), SInt16(call.value), true);
  return 1;
}

// A render of a track's audio through its plug-ins into a new file runs offline, faster than
// real time, on the main thread (through the engine's channel made for it); every other
// channel renders in real time.
VstIntPtr ProcessLevel(const CallbackCall&) {
  if (tRenderChannel && !tRenderChannel->offlineRender) return kVstProcessLevelRealtime;
  return gEngineStateWords[0] != 0 || gEngineStateWords[1] != 0 ? kVstProcessLevelOffline : kVstProcessLevelUser;
}

VstIntPtr AutomationState(const CallbackCall&) { return IsAutomationReading() ? 1 : 0; }

VstIntPtr VendorString(const CallbackCall& call) {
  if (call.ptr) std::memcpy(call.ptr, kHostVendorString, kHostVendorStringBytes);
  return 1;
}

VstIntPtr ProductString(const CallbackCall& call) {
  if (call.ptr) std::memcpy(call.ptr, kHostProductString, kHostProductStringBytes);
  return 1;
}

VstIntPtr VendorVersion(const CallbackCall&) { return kSongFileVersion; }

// The vendor-specific call that announces a new parameter count, from a known instance.
bool IsParameterRefresh(const CallbackCall& call) {
  return uint32_t(call.index) == kVendorSpecificRefresh && call.value == 0 && call.ptr != nullptr &&
         FindInstanceForEffect(call.effect) != nullptr;
}

VstIntPtr VendorSpecific(const CallbackCall& call) {
  if (!IsParameterRefresh(call)) return 0;
  RefreshVstParameterCount(FindInstanceForEffect(call.effect));
  return 1;
}

VstIntPtr CanDo(const CallbackCall& call) {
  const char* asked = static_cast<const char*>(call.ptr);
  if (asked == nullptr) return 0;
  for (const char* known : kHostCanDo)
    if (std::strcmp(asked, known) == 0) return 1;
  return 0;
}

// The folder that holds the plug-in's own file (a plug-in reads its own files there).
VstIntPtr GetDirectory(const CallbackCall& call) {
  PluginInstance* instance = FindInstanceForEffect(call.effect);
  PluginInfo* info = instance ? PluginInfoAt(int32_t(instance->tableIndex)) : nullptr;
  if (info == nullptr) return 0;
  std::string_view path(info->path, strnlen(info->path, sizeof info->path));
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() >= sizeof tPluginFolder) return 0;
  size_t folder = slash == 0 ? 1 : slash;
  std::memcpy(tPluginFolder, path.data(), folder);
  tPluginFolder[folder] = 0;
  return reinterpret_cast<VstIntPtr>(tPluginFolder);
}

VstIntPtr UpdateDisplay(const CallbackCall& call) {
  MarkPluginDisplayDirty(FindInstanceForEffect(call.effect), 1);
  return 1;
}

VstIntPtr BeginEdit(const CallbackCall&) { return 1; }

VstIntPtr EndEdit(const CallbackCall&) {
  RedrawPluginMixerRange();
  return 1;
}

// A call that changes what the main thread owns (the song and its automation, windows, an
// instance's flags and tables), made by a plug-in from another thread: its own editor or
// message thread, or a render. It is kept, with no allocation, for the idle pass, which
// handles it on the main thread as if it were made there; the plug-in gets its answer at
// once. The answers such a plug-in waits for (the time, the tempo, strings) stay immediate.
struct DeferredCall {
  OpcodeHandler handler = nullptr;
  AEffect* effect = nullptr;
  uint32_t instance = 0;  // the calling plug-in's id; 0 for a call that needs none
  VstInt32 index = 0;
  VstIntPtr value = 0;
  float opt = 0.0f;
  uint32_t madeAtTick = 0;  // the song tick when the call was made
  uint8_t request = 0;      // its bit in gWaitingRequests; 0 for a call that keeps its own place
  uint16_t latest = 0;      // a parameter change: its slot in gLatestChanges + 1; 0 for none
};
// Room for the calls of a fast drag in a plug-in's window between two idle passes; a call
// that finds no room is dropped (the plug-in's own value stands; a later call records it).
constexpr size_t kDeferredCallRoom = 512;
LockFreeQueue<DeferredCall, kDeferredCallRoom> gDeferredCalls;

// A parameter's changes while the idle pass is late (a main thread held up by a dialog or a
// long save, a plug-in automating thousands of times a second): once half the queue's room is
// taken, a parameter's change waits in a slot of its own, keyed by instance id and parameter
// index, and its later changes replace the value and the song tick there instead of taking
// more room. Until then every change keeps its own place (a drag is recorded as it went); from
// then on one parameter takes one place however often it moves, and the other parameters and
// requests keep theirs. A slot is taken by the change that queues its call and given back by
// the idle pass before it reads the value: a change that finds the slot given back queues
// again. Parameters whose slots are all taken keep their own places, as before half.
struct LatestChange {
  std::atomic<uint64_t> key{0};     // instance id << 32 | parameter index; 0 while free
  std::atomic<uint64_t> change{0};  // the value's bits << 32 | the song tick it was made at
};
constexpr size_t kLatestChangeSlots = 256;
constexpr size_t kLatestChangeProbes = 8;
LatestChange gLatestChanges[kLatestChangeSlots];

// The change of one parameter as the calls kept later take it (see LatestChange). 0 when it
// found no slot (the change goes on to a place of its own); else the slot it just took + 1,
// for the call it queues to carry. A change that joined a slot already taken is answered here:
// the returned UINT16_MAX says so, and nothing more is queued.
constexpr uint16_t kJoinedLatestChange = UINT16_MAX;
uint16_t CoalesceParameterChange(uint32_t id, VstInt32 index, float value, uint32_t tick) {
  const uint64_t key = uint64_t(id) << 32 | uint32_t(index);
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t change = uint64_t(bits) << 32 | tick;
  const size_t home = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) % kLatestChangeSlots;
  for (size_t probe = 0; probe < kLatestChangeProbes; ++probe) {
    const size_t at = (home + probe) % kLatestChangeSlots;
    LatestChange& slot = gLatestChanges[at];
    for (int attempt = 0; attempt < 3; ++attempt) {
      uint64_t held = slot.key.load();
      if (held == key) {
        slot.change.store(change);
        if (slot.key.load() == key) return kJoinedLatestChange;  // the idle pass reads it later
        continue;  // given back meanwhile: queued again
      }
      if (held != 0) break;  // another parameter's
      if (!slot.key.compare_exchange_strong(held, key)) continue;
      slot.change.store(change);
      return uint16_t(at + 1);
    }
  }
  return 0;
}

// The idle pass gives a change's slot back and takes the latest value and tick it holds.
void TakeLatestChange(DeferredCall* kept) {
  LatestChange& slot = gLatestChanges[kept->latest - 1];
  slot.key.store(0);
  const uint64_t change = slot.change.load();
  const uint32_t bits = uint32_t(change >> 32);
  std::memcpy(&kept->opt, &bits, sizeof kept->opt);
  kept->madeAtTick = uint32_t(change);
  kept->latest = 0;
}

// A request whose answer is a state of the main thread's (the display refreshed, the window at
// a size, idle time given, the mixer redrawn, the parameter count taken) waits once per
// plug-in: a plug-in that repeats it while the idle pass has not come (many ask on every round
// of their own thread) takes one place, not the room that the parameter changes need. The
// bits of the requests waiting in the queue, by instance id (0: the requests of no instance);
// a size request takes the last size asked for.
enum : uint8_t {
  kWaitingNeedIdle = 1,
  kWaitingSize = 2,
  kWaitingDisplay = 4,
  kWaitingRefresh = 8,
  kWaitingIdle = 16,
  kWaitingEndEdit = 32
};
std::atomic<uint8_t> gWaitingRequests[kMaxInstanceIds + 1];
std::atomic<uint32_t> gRequestedSize[kMaxInstanceIds + 1];  // width << 16 | height

// The vendor-specific refresh as a call kept for the idle pass (its pointer is not kept).
VstIntPtr DeferredParameterRefresh(const CallbackCall& call) {
  RefreshVstParameterCount(FindInstanceForEffect(call.effect));
  return 1;
}

uint8_t WaitingRequestBit(OpcodeHandler handler) {
  if (handler == NeedIdle) return kWaitingNeedIdle;
  if (handler == SizePluginWindow) return kWaitingSize;
  if (handler == UpdateDisplay) return kWaitingDisplay;
  if (handler == DeferredParameterRefresh) return kWaitingRefresh;
  if (handler == Idle) return kWaitingIdle;
  if (handler == EndEdit) return kWaitingEndEdit;
  return 0;
}

// The answer, made at once, of a call kept for the idle pass whose plug-in the host does not
// know: what the call answers on the main thread for an unknown plug-in. Only the request for
// idle time is taken: it waits for the instance being opened, as there.
VstIntPtr UnknownInstanceAnswer(OpcodeHandler handler) {
  if (handler == NeedIdle) gPendingNeedIdle.store(1, std::memory_order_relaxed);
  return handler == SizePluginWindow ? -1 : handler == DeferredParameterRefresh ? 0 : 1;
}

// A size request kept for the idle pass answers now whether the window can take it: -1 for a
// plug-in without an editor window or whose window keeps its size (the idle pass still gives
// the editor's rectangle the size asked for), else 1. Read from the word the main thread keeps
// (SetPluginEditorWindow), never from the window or the entry it may be changing.
VstIntPtr SizeWindowAnswer(uint32_t id) {
  PluginInstance* instance = GetPluginInstance(id);
  if (instance == nullptr) return -1;
  return std::atomic_ref<uint32_t>(instance->editorTakesSize).load(std::memory_order_acquire) ? 1 : -1;
}

// The thread that holds the program's baton: the main thread, or a cooperative thread
// between its yields.
bool OnMainThread() {
  ThreadID thread = kNoThreadID;
  return GetCurrentThread(&thread) == noErr;
}

// A call made away from the main thread whose handler changes what the main thread owns:
// kept for the idle pass, and answered. Inside a render two calls keep what they always did:
// a parameter change is not recorded there (the render reports what the automation plays,
// not the user's edits) and no idle work is asked for. False for the calls handled at once.
// A call kept carries its plug-in's instance id: a plug-in closed before the idle pass takes
// its calls with it, also from another plug-in opened since at the same address. A call about
// an instance the host does not know (a plug-in being looked at, not opened) is answered at
// once, as it would be on the main thread, and changes nothing of the main thread's. A call
// that finds no room is dropped, and the plug-in gets the answer of a call that failed.
bool DeferCall(OpcodeHandler handler, const CallbackCall& call, VstIntPtr* answer) {
  *answer = 1;
  if (handler == Automate || handler == Idle) {
    if (tRenderChannel != nullptr) return true;
  } else if (handler == VendorSpecific) {
    if (!IsParameterRefresh(call)) return false;
    handler = DeferredParameterRefresh;
  } else if (handler != NeedIdle && handler != SizePluginWindow && handler != UpdateDisplay && handler != EndEdit) {
    return false;
  }
  if (OnMainThread()) return false;
  uint32_t id = 0;
  if (handler != Idle && handler != EndEdit) {
    PluginInstance* instance = FindInstanceForEffect(call.effect);
    if (instance == nullptr) {
      *answer = UnknownInstanceAnswer(handler);
      return true;
    }
    id = instance->id;
  }
  const VstIntPtr ready = handler == SizePluginWindow ? SizeWindowAnswer(id) : 1;
  if (handler == Automate) handler = DeferredAutomate;
  const uint8_t request = id <= uint32_t(kMaxInstanceIds) ? WaitingRequestBit(handler) : 0;
  const uint32_t tick = gTransportClock.songTick.load(std::memory_order_relaxed);
  uint16_t latest = 0;
  if (handler == DeferredAutomate && gDeferredCalls.Count() >= kDeferredCallRoom / 2) {
    latest = CoalesceParameterChange(id, call.index, call.opt, tick);
    if (latest == kJoinedLatestChange) return true;  // answered 1, as any change
  }
  if (request != 0) {
    if (handler == SizePluginWindow)
      gRequestedSize[id].store(uint32_t(uint16_t(call.index)) << 16 | uint16_t(call.value), std::memory_order_relaxed);
    if (gWaitingRequests[id].fetch_or(request) & request) {
      *answer = ready;  // the same request waits already and will take this one's size
      return true;
    }
  }
  const bool kept =
      gDeferredCalls.TryPush(DeferredCall{handler, call.effect, id, call.index, call.value, call.opt, tick, request, latest});
  if (!kept && request != 0) gWaitingRequests[id].fetch_and(uint8_t(~request));
  if (!kept && latest != 0) gLatestChanges[latest - 1].key.store(0);
  *answer = kept ? ready : handler == DeferredParameterRefresh ? 0 : handler == SizePluginWindow ? -1 : 1;
  return true;
}

// The calls kept for the idle pass, in the order they came; those of a plug-in closed since
// are dropped. The calls made meanwhile wait for the next pass. A request that waited once is
// no longer waiting from here: the same request made after this point is kept again.
void RunDeferredCalls() {
  DeferredCall kept;
  for (size_t n = gDeferredCalls.Count(); n > 0 && gDeferredCalls.TryPop(&kept); --n) {
    if (kept.latest != 0) TakeLatestChange(&kept);
    if (kept.request != 0) {
      gWaitingRequests[kept.instance].fetch_and(uint8_t(~kept.request));
      if (kept.request == kWaitingSize) {
        const uint32_t size = gRequestedSize[kept.instance].load(std::memory_order_relaxed);
        kept.index = VstInt32(int16_t(size >> 16));
        kept.value = VstIntPtr(int16_t(size & 0xFFFF));
      }
    }
    if (kept.handler == nullptr) continue;
    if (kept.instance != 0) {
      PluginInstance* instance = GetPluginInstance(kept.instance);
      if (instance == nullptr || instance->effect != kept.effect) continue;
    }
    kept.handler(CallbackCall{kept.effect, kept.index, kept.value, nullptr, kept.opt, kept.madeAtTick});
  }
}

// The answered opcodes, by number; null entries are not answered.
constexpr int32_t kOpcodeTableSize = kAudioMasterEndEdit + 1;
constexpr OpcodeHandler kOpcodeHandlers[kOpcodeTableSize] = {
    Automate, Version, nullptr, Idle, PinConnected, nullptr, WantMidi, GetTime,
    ProcessEvents, nullptr, TempoAt, AutomatableParameters, nullptr, nullptr, NeedIdle,
    SizePluginWindow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ProcessLevel, AutomationState, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    VendorString, ProductString, VendorVersion, VendorSpecific, nullptr, CanDo, nullptr, nullptr,
    nullptr, GetDirectory, UpdateDisplay, BeginEdit, EndEdit};

void SetDisplayDirty(PluginInstance* instance, int32_t kind) {
  instance->stateFlags = uint16_t((instance->stateFlags & ~kPluginStateRefreshMask) | (kind ? 2 : 1));
  RequestPluginWindowRefresh(kRefreshMainEditor);
}

// A search of the insert racks for the one whose live chain holds an instance.
struct RackSearch {
  const PluginInstance* instance = nullptr;
  Handle rack;
  int32_t position = -1;
};

bool RackHolds(Handle rack, RackSearch* search) {
  if (!IsInsertRack(rack)) return false;
  uint32_t head = GetRackChainHead(rack);
  for (int32_t n = 0; head != 0; ++n) {
    PluginInstance* member = GetChainPlugin(head, n);
    if (member == nullptr) return false;
    if (member == search->instance) {
      search->rack = rack;
      search->position = n;
      return true;
    }
  }
  return false;
}

int32_t SearchInstrumentRack(void* arg, uint8_t* record) {
  return RackHolds(Handle(ReadU32BE(record + kInstInsertRack)), static_cast<RackSearch*>(arg));
}

int32_t SearchTrackRack(void* arg, uint8_t* entry) {
  return RackHolds(Handle(ReadU32BE(entry + kTrackInsertRack)), static_cast<RackSearch*>(arg));
}

int32_t SearchSongRacks(void* arg) {
  auto* search = static_cast<RackSearch*>(arg);
  SearchSongTracks(SearchTrackRack, search);
  return search->rack ? 1 : 0;
}

}  // namespace

Handle FindRackForInstance(const PluginInstance* instance, int32_t* position) {
  RackSearch search;
  search.instance = instance;
  if (instance != nullptr && !ForEachInstrumentAndSpecial(SearchInstrumentRack, &search))
    ForEachSong(SearchSongRacks, &search);
  if (position) *position = search.position;
  return search.rack;
}

Handle FindRackForEffect(AEffect* effect, int32_t* position) {
  PluginInstance* instance = FindInstanceForEffect(effect);
  if (instance == nullptr) {
    if (position) *position = -1;
    return Handle();
  }
  return FindRackForInstance(instance, position);
}

VstIntPtr HandleAudioMasterCall(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                VstIntPtr value, void* ptr, float opt) {
  OpcodeHandler handler =
      opcode >= 0 && opcode < kOpcodeTableSize ? kOpcodeHandlers[opcode] : nullptr;
  if (handler == nullptr) {
    NoteUnanswered(opcode);
    return 0;
  }
  const CallbackCall call{effect, index, value, ptr, opt};
  // Away from the main thread the records this call looks at may be closing meanwhile: the
  // main thread deletes none until the call is done with them.
  const bool away = !OnMainThread();
  if (away) BeginInstanceReading();
  VstIntPtr answer = 0;
  if (!DeferCall(handler, call, &answer)) answer = handler(call);
  if (away) EndInstanceReading();
  return answer;
}

void SetPluginEditorWindow(PluginInstance* instance, OpaqueWindowPtr* window) {
  if (instance == nullptr) return;
  instance->editorWindow = window;
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  const bool takes = window != nullptr && info != nullptr && !(info->pluginFlags & kPluginInfoFixedWindow);
  std::atomic_ref<uint32_t>(instance->editorTakesSize).store(takes ? 1 : 0, std::memory_order_release);
}

void ForgetDeferredPluginCalls(AEffect* effect) {
  gDeferredCalls.ForEachWaiting([effect](DeferredCall& kept) {
    if (kept.effect != effect) return;
    kept.handler = nullptr;
    // A plug-in opened later under the instance's id does not join the closed one's changes.
    if (kept.latest != 0) gLatestChanges[kept.latest - 1].key.store(0);
    kept.latest = 0;
    // A plug-in opened later under the instance's id has no request of its own waiting.
    if (kept.request != 0) gWaitingRequests[kept.instance].fetch_and(uint8_t(~kept.request));
    kept.request = 0;
  });
}

PluginInstance* FindInstanceForEffect(AEffect* effect) {
  if (effect == nullptr) return nullptr;
  if (gOpeningPlugin == kOpeningPluginPending) return nullptr;
  PluginInstance* current = GetPluginInstance(gOpeningPlugin);
  if (current != nullptr && current->effect == effect) return current;
  return SearchInstanceTable(effect);
}

void MarkPluginDisplayDirty(PluginInstance* instance, int32_t kind) {
  if (instance == nullptr || (instance->stateFlags & kDisplayDirtyGuard)) return;
  SetDisplayDirty(instance, kind);
}

void MarkPluginDisplayDirtyAlways(PluginInstance* instance, int32_t kind) {
  if (instance != nullptr) SetDisplayDirty(instance, kind);
}

void RefreshVstParameterCount(PluginInstance* instance) {
  if (instance == nullptr || instance->effect == nullptr) return;
  // Inside a render the tables are not freed: the idle pass takes the count afterwards.
  if (tRenderChannel != nullptr) {
    gDeferredParameterCounts.store(1, std::memory_order_relaxed);
    return;
  }
  VstInt32 reported = instance->effect->numParams;
  uint32_t count = reported > 0 ? std::min(uint32_t(reported), kMaxPluginParameters) : 0;
  if (count == instance->parameterCount) return;
  // The tables are made with new[] when the instance opens; they are made again for the new
  // count when they are next needed.
  delete[] instance->parameterMinimum;
  delete[] instance->parameterMaximum;
  delete[] instance->parameterUnit;
  instance->parameterMinimum = instance->parameterMaximum = nullptr;
  instance->parameterUnit = nullptr;
  instance->parameterCount = count;
}

void StorePluginRenderChannel(EngineChannel* channel) {
  StoreChannelLatencyOffset(channel);
  tRenderChannel = channel;
}
EngineChannel* GetPluginRenderChannel() { return tRenderChannel; }

namespace {

void RefreshDeferredParameterCounts() {
  if (!gDeferredParameterCounts.exchange(0, std::memory_order_relaxed)) return;
  VisitInstances([](PluginInstance* instance) {
    RefreshVstParameterCount(instance);
    return false;
  });
}

// A plug-in that told the host to update its display may have changed its program itself:
// the insert's program word follows it.
void RefreshChangedPrograms() {
  VisitInstances([](PluginInstance* instance) {
    if (!(instance->stateFlags & kPluginStateRefreshMask)) return false;
    PluginSettings settings;
    SavePluginSettings(instance, &settings);
    SetSettingsProgram(&settings, instance->programWord);
    RefreshPluginProgram(instance, &settings);
    instance->programWord = GetSettingsProgram(&settings);
    return false;
  });
}

}  // namespace

void RunDeferredPluginIdle() {
  if (tRenderChannel != nullptr) return;
  RunDeferredCalls();
  if (OSErr err = TakeEditorParameterError(); err != noErr) ReportError(err);
  RefreshDeferredParameterCounts();
  RefreshChangedPrograms();
  if (!gDeferredPluginIdle) return;
  gDeferredPluginIdle = 0;
  VisitInstances([](PluginInstance* instance) {
    if (instance->stateFlags & (kPluginStateNeedsIdle | kPluginStateEditorOpen)) PluginIdle(instance, true);
    return false;
  });
}
