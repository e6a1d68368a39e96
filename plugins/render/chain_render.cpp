#include "plugins/render/chain_render.h"

#include <immintrin.h>

#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/render/channel_render.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/vst_dispatch.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/render/plugin_render_errors.h"

namespace {

constexpr OSStatus kNoSuchInput = -50;
constexpr uint32_t kSignalChannels = 2;  // the chain's signal: a plug-in's first two inputs
constexpr uint32_t kTimeStampSampleTimeValid = 1;
constexpr int32_t kMaxBuffersPerBus = 32;
// 60 dB past full scale: no plug-in working as meant gets there.
constexpr float kUnusableLevel = 1000.0f;

// What a VST call gets for the channels it declares beyond the tables: inputs read silence,
// outputs write into a buffer nobody reads.
float gSilentInput[kMaxChainRenderFrames];
float gDiscardOutput[kMaxChainRenderFrames];
// A version-1 unit renders a bus interleaved; the scratch buffers hold one block of one
// channel, so the slice goes here and is split into them. Engine thread only.
constexpr int32_t kSliceChannels = 2;
float gSliceBlock[kMaxChainRenderFrames * kSliceChannels];

// An AudioBufferList with room for one bus's buffers, on the stack.
struct BusBufferList {
  UInt32 mNumberBuffers = 0;
  AudioBuffer mBuffers[kMaxBuffersPerBus];
};
static_assert(offsetof(BusBufferList, mBuffers) == offsetof(AudioBufferList, mBuffers));

AudioBufferList* AsList(BusBufferList* list) { return reinterpret_cast<AudioBufferList*>(list); }

void ClearBuffer(float* buffer, int32_t frames) {
  if (buffer) std::memset(buffer, 0, size_t(frames) * sizeof(float));
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

bool IsVersionTwo(const PluginInstance* p) { return p->description.componentFlags == 2; }

OSStatus CallRender(PluginInstance* p, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, uint32_t bus,
                    int32_t frames, AudioBufferList* list) {
  if (p->renderProc) return p->renderProc(p->dispatchStorage, flags, stamp, bus, UInt32(frames), list);
  if (IsVersionTwo(p)) return AudioUnitRender(p->unit, flags, stamp, bus, UInt32(frames), list);
  return AudioUnitRenderSlice(p->unit, flags, stamp, bus, UInt32(frames), list);
}

bool IsFormatConverter(const PluginInstance* p) {
  return p->description.componentType == kAudioUnitType_FormatConverter;
}

int32_t InputCount(const PluginInstance* p) {
  return p->effect ? Clamp(p->effect->numInputs, 0, kMaxVstCallChannels) : int32_t(p->inputChannels);
}

int32_t OutputCount(const PluginInstance* p) {
  return p->effect ? Clamp(p->effect->numOutputs, 0, kMaxVstCallChannels) : int32_t(p->outputChannels);
}


// A bypassed plug-in. One with inputs hands its input on; one without (an instrument) is
// silent: its outputs are cleared, so the buffers it would have filled never carry what an
// earlier channel left in them into the next plug-in.
void PassBypassed(PluginInstance* p, float** inputs, float** outputs, int32_t frames, bool last, uint8_t* rendered) {
  int32_t ins = InputCount(p);
  int32_t outs = OutputCount(p);
  if (ins > 0) {
    *rendered = 1;
    outputs[0] = inputs[0];
    outputs[1] = inputs[1];
  } else {
    ClearBuffer(outputs[0], frames);
    if (outputs[1] != outputs[0]) ClearBuffer(outputs[1], frames);
  }
  if (last && outs > 2 && (ins > 0 || *rendered)) {
    ClearBuffer(outputs[2], frames);
    for (int32_t i = 3; i < outs && i < kRenderBufferCount; ++i) outputs[i] = outputs[2];
  }
}

// An instrument behind another source adds that source's first two channels to its output.
void MixBack(float** inputs, float** outputs, int32_t channels, int32_t frames) {
  for (int32_t c = 0; c < channels && c < 2; ++c) {
    const float* in = inputs[c];
    float* out = outputs[c];
    if (!in || !out || in == out) continue;
    for (int32_t i = 0; i < frames; ++i) out[i] += in[i];
  }
}

// The tables as they stand when they cover every channel the plug-in declares.
bool TablesCover(float** inputs, float** outputs, int32_t ins, int32_t outs, int32_t outputCount) {
  if (ins > kRenderBufferCount || outs > kRenderBufferCount || outs > outputCount) return false;
  for (int32_t i = 0; i < ins; ++i)
    if (!inputs[i]) return false;
  for (int32_t i = 0; i < outs; ++i)
    if (!outputs[i]) return false;
  return true;
}

inline __attribute__((always_inline)) void CallVst(AEffect* e, float** in, float** out, int32_t outs,
                                                  int32_t frames) {
  if (e->flags & kEffFlagsCanReplacing) {
    if (e->processReplacing) e->processReplacing(e, in, out, frames);
    return;
  }
  for (int32_t i = 0; i < outs; ++i)
    if (out[i] != gDiscardOutput) ClearBuffer(out[i], frames);
  if (e->process) e->process(e, in, out, frames);
}

// A call whose tables do not cover the plug-in's channels. Pointer tables as long as the
// plug-in's own counts: it indexes every channel it declares. Out of line: its tables would
// weigh on every insert's call otherwise.
__attribute__((noinline)) void RenderVstPadded(AEffect* e, float** inputs, float** outputs, int32_t frames,
                                               int32_t ins, int32_t outs, int32_t outputCount) {
  float* in[kMaxVstCallChannels];
  float* out[kMaxVstCallChannels];
  bool silenceUsed = false;
  for (int32_t i = 0; i < ins; ++i) {
    float* b = i < kRenderBufferCount ? inputs[i] : nullptr;
    if (!b) silenceUsed = true;
    in[i] = b ? b : gSilentInput;
  }
  if (silenceUsed) ClearBuffer(gSilentInput, frames);
  for (int32_t i = 0; i < outs; ++i) {
    float* b = i < outputCount && i < kRenderBufferCount ? outputs[i] : nullptr;
    out[i] = b ? b : gDiscardOutput;
  }
  CallVst(e, in, out, outs, frames);
}

// ins and outs: the plug-in's counts as InputCount and OutputCount give them.
inline void RenderVstCounted(AEffect* e, float** inputs, float** outputs, int32_t frames, int32_t ins,
                             int32_t outs, int32_t outputCount) {
  if (TablesCover(inputs, outputs, ins, outs, outputCount)) CallVst(e, inputs, outputs, outs, frames);
  else RenderVstPadded(e, inputs, outputs, frames, ins, outs, outputCount);
}

// The bit pattern of the largest magnitude in two buffers, its sign cleared: above
// kUnusableBits for a sample past kUnusableLevel, an infinity or not a number (whose exponent
// bits are all set). A plain maximum over integers, both buffers in one pass; it reads only the
// blocks MayBeUnusable below cannot clear, and that one reads every output of every plug-in in
// every block.
constexpr uint32_t kUnusableBits = 0x447A0000;  // 1000.0f
static_assert(kUnusableLevel == 1000.0f);

__attribute__((target_clones("avx2", "default"))) uint32_t LargestMagnitudeBits(const float* left, const float* right,
                                                                              int32_t frames) {
  uint32_t largest = 0;
  for (int32_t i = 0; i < frames; ++i) {
    uint32_t a, b;
    std::memcpy(&a, &left[i], sizeof a);
    std::memcpy(&b, &right[i], sizeof b);
    a &= 0x7fffffffu;
    b &= 0x7fffffffu;
    uint32_t m = a > b ? a : b;
    largest = m > largest ? m : largest;
  }
  return largest;
}

// Whether a pair of outputs may hold an unusable sample, from their bits ORed together: no
// sample's magnitude bits exceed the OR of a set of samples it is in, so an OR at or below
// kUnusableBits clears the block in one read with one operation a vector (audio below 2 in
// magnitude always gets there: its exponents OR to at most 1's; louder audio may not, since the
// exponents of 1 and 2 OR to an infinity's); past it, LargestMagnitudeBits decides. Every way
// below answers yes for every block that holds an unusable sample, so the verdict is the same
// whichever the processor runs.
inline __attribute__((always_inline)) bool OrMayBeUnusable(const float* left, const float* right, int32_t frames) {
  uint32_t combined = 0;
#pragma GCC unroll 4
  for (int32_t i = 0; i < frames; ++i) {
    uint32_t a, b;
    std::memcpy(&a, &left[i], sizeof a);
    std::memcpy(&b, &right[i], sizeof b);
    combined |= a | b;
  }
  return (combined & 0x7fffffffu) > kUnusableBits;
}

bool MayBeUnusablePlain(const float* left, const float* right, int32_t frames) {
  return OrMayBeUnusable(left, right, frames);
}

__attribute__((target("avx2"))) bool MayBeUnusable256(const float* left, const float* right, int32_t frames) {
  return OrMayBeUnusable(left, right, frames);
}

// 512-bit vectors: half the loads of the 256-bit way, and on a core that reads 512 bits at a
// time, half the time: the check is bound by its reads of the samples. Each lane keeps its own
// OR, and the block may be unusable when any lane's is past the limit (a lane's OR is at most
// the whole block's, and at least its largest sample's), which ends in one compare instead of
// folding the lanes together. The block's last frames past the whole vectors are read as the
// last whole vector: ORing a sample twice changes nothing.
typedef uint32_t SampleBits16 __attribute__((vector_size(64)));

__attribute__((target("avx512f"))) bool MayBeUnusable512(const float* left, const float* right, int32_t frames) {
  constexpr int32_t kLanes = 16;
  if (frames < kLanes) return OrMayBeUnusable(left, right, frames);
  SampleBits16 combined{}, a, b;
#pragma GCC unroll 2
  for (int32_t i = 0; i + kLanes <= frames; i += kLanes) {
    std::memcpy(&a, left + i, sizeof a);
    std::memcpy(&b, right + i, sizeof b);
    combined |= a | b;
  }
  if (frames % kLanes) {
    std::memcpy(&a, left + frames - kLanes, sizeof a);
    std::memcpy(&b, right + frames - kLanes, sizeof b);
    combined |= a | b;
  }
  __m512i magnitudes = _mm512_and_si512(__m512i(combined), _mm512_set1_epi32(0x7fffffff));
  return _mm512_cmpgt_epu32_mask(magnitudes, _mm512_set1_epi32(int(kUnusableBits))) != 0;
}

using MayBeUnusableProc = bool (*)(const float*, const float*, int32_t);

// The way this processor runs fastest. 512-bit vectors only on AMD's processors: Intel's lower
// the core's clock for a while after 512-bit operations, and the engine thread runs the
// plug-ins themselves on that core; AMD's keep their clock (the bench's direct calls ran as fast
// beside the 512-bit check as beside the 256-bit one).
MayBeUnusableProc FastestUnusableCheck() {
  __builtin_cpu_init();
  if (__builtin_cpu_is("amd") && __builtin_cpu_supports("avx512f")) return MayBeUnusable512;
  if (__builtin_cpu_supports("avx2")) return MayBeUnusable256;
  return MayBeUnusablePlain;
}

// Chosen once as the program starts; the plain way while a test asks for it.
const MayBeUnusableProc gFastestUnusableCheck = FastestUnusableCheck();
MayBeUnusableProc gUnusableCheck = gFastestUnusableCheck;

// Whether a pair of outputs holds output no speaker should get: not a number, or far past full
// scale (a plug-in gone wrong).
inline bool PairIsUnusable(const float* left, const float* right, int32_t frames) {
  return gUnusableCheck(left, right, frames) && LargestMagnitudeBits(left, right, frames) > kUnusableBits;
}

// Unusable output is silenced for the block, and the plug-in's failure noted, before anything
// after it hears it. Out of line: it is the rare case.
__attribute__((noinline, cold)) void SilenceOutput(PluginInstance* p, float** outputs, int32_t outs,
                                                   int32_t frames) {
  int32_t n = outs < kRenderBufferCount ? outs : kRenderBufferCount;
  for (int32_t c = 0; c < n; ++c)
    if (outputs[c] && (c == 0 || outputs[c] != outputs[c - 1])) ClearBuffer(outputs[c], frames);
  NotePluginRenderError(p, kPluginOutputUnusable);
}

// Every output pair judged (a lone channel against itself), the whole block silenced when any
// is unusable.
void SilenceUnusableOutput(PluginInstance* p, float** outputs, int32_t outs, int32_t frames) {
  int32_t n = outs < kRenderBufferCount ? outs : kRenderBufferCount;
  bool unusable = false;
  for (int32_t c = 0; c < n && !unusable; c += 2) {
    const float* left = outputs[c];
    const float* right = c + 1 < n && outputs[c + 1] ? outputs[c + 1] : left;
    if (!left) left = right;
    if (left) unusable = PairIsUnusable(left, right, frames);
  }
  if (unusable) SilenceOutput(p, outputs, outs, frames);
}

AudioTimeStamp NextTimeStamp(PluginInstance* p, int32_t frames) {
  AudioTimeStamp stamp;
  stamp.mSampleTime = p->sampleTime;
  stamp.mFlags = kTimeStampSampleTimeValid;
  p->sampleTime += frames;
  return stamp;
}

}  // namespace

void RenderInsertChain(PluginInstance* first, float** inputs, float** outputs, int32_t frames, int32_t channels,
                       uint8_t* rendered) {
  frames = Clamp(frames, 0, kMaxChainRenderFrames);
  // The scratch tables stay put while a chain renders (they change only with the engine
  // stopped): read once, not after every plug-in call.
  float* const* chainTable = gRenderBuffers.chain;
  float* const* secondTable = gRenderBuffers.second;
  float* const chainLeft = chainTable[0];
  // With both scratch tables' stereo entries there and a stereo input, every insert of the
  // chain gets full stereo tables: each output pair is a scratch pair and each input pair the
  // pair before it (a bypass hands its input on). A plug-in of at most two channels each way
  // then needs no table check.
  const bool stereoTables = chainTable[0] && chainTable[1] && secondTable[0] && secondTable[1] && inputs[0] &&
                            (inputs[1] || channels <= 1);
  int32_t signal = channels;
  int32_t mixBack = 0;
  for (PluginInstance* p = first; p;) {
    PluginInstance* next = GetPluginInstance(p->next);
    gOpeningPlugin = p->id;
    // The scratch table the signal does not use now: the second table when the input is the
    // chain table's, else the chain table.
    float* const* scratch = inputs[0] != nullptr && inputs[0] == chainLeft ? secondTable : chainTable;
    outputs[0] = scratch[0];
    outputs[1] = scratch[1];
    if (signal <= 1) inputs[1] = inputs[0];
    int32_t ins = InputCount(p);
    int32_t outs = OutputCount(p);
    signal = outs;
    int32_t even = (outs + 1) & ~1;
    for (int32_t i = 2; i < even && i < kRenderBufferCount; ++i) outputs[i] = secondTable[i];
    if (p->bypass && !IsFormatConverter(p)) {
      PassBypassed(p, inputs, outputs, frames, next == nullptr, rendered);
    } else {
      *rendered = 1;
      if (p->effect && stereoTables && ins <= 2 && outs <= 2) {
        // Both outputs are scratch buffers here: the pair is judged without the general walk.
        CallVst(p->effect, inputs, outputs, outs, frames);
        if (outs > 0 && PairIsUnusable(outputs[0], outputs[outs - 1], frames)) SilenceOutput(p, outputs, outs, frames);
      } else {
        if (p->effect) RenderVstCounted(p->effect, inputs, outputs, frames, ins, outs, outs);
        else RenderPlugin(p, inputs, outputs, frames, outs);
        SilenceUnusableOutput(p, outputs, outs, frames);
      }
      if (ins == 0 && mixBack) MixBack(inputs, outputs, mixBack, frames);
    }
    inputs[0] = outputs[0];
    inputs[1] = outputs[1];
    mixBack = p->bypass ? 0 : outs;
    p = next;
  }
  // A mono result feeds both sides: the second entry never keeps a buffer nobody wrote.
  if (first && signal <= 1) inputs[1] = inputs[0];
  gOpeningPlugin = 0;
}

void RenderPlugin(PluginInstance* instance, float** inputs, float** outputs, int32_t frames, int32_t outputCount) {
  if (instance->effect) {
    RenderVstCounted(instance->effect, inputs, outputs, frames, InputCount(instance), OutputCount(instance),
                     outputCount);
    return;
  }
  if (!instance->unit) return;
  instance->inputBufferTable = inputs;
  // Generation 2 renders per bus; the older units (generation 0 or 1) render slices.
  if (IsVersionTwo(instance)) RenderAudioUnit(instance, outputs, frames, outputCount);
  else RenderAudioUnitSlice(instance, outputs, frames, outputCount);
}

void RenderAudioUnit(PluginInstance* instance, float** outputs, int32_t frames, int32_t outputCount) {
  AudioTimeStamp stamp = NextTimeStamp(instance, frames);
  int32_t next = 0;
  uint32_t buses = instance->outputBuses < uint32_t(kMaxPluginBuses) ? instance->outputBuses : kMaxPluginBuses;
  for (uint32_t b = 0; b < buses && next < outputCount; ++b) {
    int32_t n = Clamp(instance->outputBusChannels[b], 0, kMaxBuffersPerBus);
    if (next + n > outputCount) n = outputCount - next;
    bool enabled = (instance->enabledOutputs >> b) & 1;
    if (enabled) {
      BusBufferList list;
      list.mNumberBuffers = UInt32(n);
      for (int32_t i = 0; i < n; ++i) {
        float* b2 = outputs[next + i];
        list.mBuffers[i] = {1, UInt32(frames) * UInt32(sizeof(float)), b2 ? b2 : gDiscardOutput};
      }
      AudioUnitRenderActionFlags flags = 0;
      OSStatus err = CallRender(instance, &flags, &stamp, b, frames, AsList(&list));
      if (err == 0) {
        next += n;
        continue;
      }
      // A failed render is that plug-in's silence for the block, told to the user once;
      // playback goes on.
      NotePluginRenderError(instance, err);
    }
    for (int32_t i = 0; i < n; ++i) ClearBuffer(outputs[next + i], frames);
    next += n;
  }
}

void RenderAudioUnitSlice(PluginInstance* instance, float** outputs, int32_t frames, int32_t outputCount) {
  int32_t n = Clamp(int32_t(instance->outputChannels), 1, kSliceChannels);
  AudioTimeStamp stamp = NextTimeStamp(instance, frames);
  for (int32_t k = 0; k * n < outputCount; ++k) {
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {UInt32(n), UInt32(frames * n) * UInt32(sizeof(float)), gSliceBlock};
    AudioUnitRenderActionFlags flags = 0;
    OSStatus err = CallRender(instance, &flags, &stamp, uint32_t(k), frames, &list);
    NotePluginRenderError(instance, err);
    bool ok = err == 0;
    // The interleaved block into the bus's buffers, the last channel first.
    for (int32_t c = n - 1; c >= 0; --c) {
      if (k * n + c >= outputCount || !outputs[k * n + c]) continue;
      float* out = outputs[k * n + c];
      if (!ok) ClearBuffer(out, frames);
      else for (int32_t i = 0; i < frames; ++i) out[i] = gSliceBlock[i * n + c];
    }
  }
}

OSStatus ProvideRenderInput(void* reference, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t bus,
                            uint32_t frames, AudioBufferList* data) {
  auto* p = static_cast<PluginInstance*>(reference);
  if (!p || bus >= uint32_t(kMaxPluginBuses)) return kNoSuchInput;
  uint32_t index = 0;
  for (uint32_t b = 0; b < bus; ++b) index += p->inputBusChannels[b];
  uint32_t count = p->inputBusChannels[bus];
  // Channels past the first pair are the unit's side input: the rendering channel's stream
  // where no other channel feeds them.
  if (index + count > kSignalChannels && frames <= uint32_t(kMaxChainRenderFrames))
    if (EngineChannel* channel = GetPluginRenderChannel()) FillChainSideInput(channel, int32_t(frames));
  data->mNumberBuffers = count;
  for (uint32_t i = 0; i < count; ++i, ++index) {
    if (index >= p->inputChannels || index >= uint32_t(kRenderBufferCount)) return kNoSuchInput;
    float* in = p->inputBufferTable ? p->inputBufferTable[index] : nullptr;
    data->mBuffers[i].mData = in ? in : gSilentInput;
  }
  return 0;
}

OSStatus ProvideInterleavedInput(void* reference, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t bus,
                                 uint32_t, AudioBufferList* data) {
  auto* p = static_cast<PluginInstance*>(reference);
  if (!p || !p->inputBufferTable) return kNoSuchInput;
  AudioBuffer& buffer = data->mBuffers[0];
  uint32_t c = p->inputChannels;
  if (c <= 1) {
    buffer.mData = bus < uint32_t(kRenderBufferCount) && p->inputBufferTable[bus] ? p->inputBufferTable[bus]
                                                                                    : gSilentInput;
    return 0;
  }
  if (c > uint32_t(kRenderBufferCount)) c = kRenderBufferCount;
  buffer.mNumberChannels = c;
  uint32_t frames = buffer.mDataByteSize / sizeof(float) / c;
  auto* out = static_cast<float*>(buffer.mData);
  for (uint32_t ch = 0; ch < c; ++ch) {
    const float* in = p->inputBufferTable[ch];
    for (uint32_t f = 0; f < frames; ++f) out[f * c + ch] = in ? in[f] : 0.0f;
  }
  return 0;
}

OSStatus InstallInputCallbacks(PluginInstance* instance, bool install) {
  if (!instance || !instance->unit) return 0;
  if (!IsVersionTwo(instance)) {
    AURenderCallbackStruct callback{install ? ProvideInterleavedInput : nullptr, instance};
    OSStatus err = AudioUnitSetProperty(instance->unit, kAudioUnitProperty_SetInputCallback, kAudioUnitScope_Input,
                                        0, &callback, sizeof callback);
    return install ? err : 0;
  }
  AURenderCallbackStruct callback{install ? ProvideRenderInput : nullptr, instance};
  for (uint32_t bus = 0; bus < instance->inputBuses; ++bus) {
    OSStatus err = AudioUnitSetProperty(instance->unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                        bus, &callback, sizeof callback);
    if (err && install) return err;
  }
  return 0;
}

void UsePlainOutputCheck(bool plain) { gUnusableCheck = plain ? MayBeUnusablePlain : gFastestUnusableCheck; }

int32_t RenderPluginRequest(void* request) {
  auto* r = static_cast<PluginRenderRequest*>(request);
  PluginInstance* p = r ? GetPluginInstance(r->instanceId) : nullptr;
  if (!p || !r->outputs) return -50;
  RenderAudioUnit(p, r->outputs, Clamp(r->frames, 0, kMaxChainRenderFrames), r->outputCount);
  return 0;
}
