/*
 * Builds and tears down a channel's plug-in render state. PrepareChannelRenderState turns a rack
 * into its chain head and hands off to PrepareChainRenderState. That function makes the state on
 * first use and reads the chain's counts and latency through gEnginePluginHooks, treating any
 * missing hook as a neutral default. It then clamps the counts, grows the shared render buffers,
 * sets up instrument MIDI buffers and per-plug-in slots, and picks the mix kind with
 * ChannelMixKind. DisposeChannelRenderState frees only a state whose owned flag shows it was made
 * here.
 */
#include "audio/streams/channel_render_state.h"

#include <algorithm>
#include <new>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "platform/memory/memory.h"

namespace {

// Bit set in state->flags when the channel is prepared as a ReWire source.
constexpr uint8_t kRenderStateReWire = 0x02;
// Returned when MixKindOutputFormat rejects the chosen kind for the channel's frame channels.
constexpr int16_t kMixKindRefused = -4;
constexpr int32_t kMidiSlotBytes = 32;
constexpr int32_t kMaxSendPairs = 8;
constexpr OSType kFloat32Format = FourCC("fl32");

// Instrument preparation runs only in these modes, or for a ReWire source; ChannelMixKind also
// uses this test for its shifts.
bool ModePlaysInstruments(int32_t mode) { return mode == 0 || mode == 5 || mode == 7; }

// An existing state is reused even if another owner made it; only a state created here gets owned
// = 1. Null means only that the allocation failed.
ChannelRenderState* EnsureRenderState(EngineChannel* channel) {
  if (channel->renderState) return channel->renderState;
  auto* state = new (std::nothrow) ChannelRenderState();
  if (!state) return nullptr;
  state->owned = 1;
  channel->renderState = state;
  return state;
}

// The chain's positions, rate, counts and latency.
void DescribeChain(ChannelRenderState* state, EngineChannel* channel, uint32_t head) {
  const EnginePluginHooks& h = gEnginePluginHooks;
  state->chainId = head;
  state->chainHead = h.chainPlugin ? h.chainPlugin(head, 0) : nullptr;
  if (h.assignChainIndices) h.assignChainIndices(head, 1, channel->automation);
  // Without the counts hook these defaults stand: no inputs and stereo output. Only firstIn and
  // lastOut are kept.
  int32_t firstIn = 0, firstOut = 2, largestOut = 2, lastOut = 2, largestIn = 0;
  if (h.getChainChannelCounts) h.getChainChannelCounts(head, &firstIn, &firstOut, &largestOut, &lastOut, &largestIn);
  state->inputChannels = firstIn;
  state->outputChannels = lastOut;
  state->chainLatency = h.sumChainLatency ? h.sumChainLatency(head, 1, 0) : 0;
  // The latency word saturates, so 70000 frames is stored as 0xFFFF.
  channel->latencyWord = uint16_t(state->chainLatency > 0xFFFF ? 0xFFFF : state->chainLatency);
}

// With no count hook the chain has 0 plug-ins, so this answers false.
bool ChainTakesMidi(uint32_t head) {
  const EnginePluginHooks& h = gEnginePluginHooks;
  int32_t count = h.countChainPlugins ? h.countChainPlugins(head) : 0;
  for (int32_t n = 0; n < count; ++n)
    if (h.chainPluginTakesMidi && h.chainPluginTakesMidi(head, n)) return true;
  return false;
}

// An instrument that takes MIDI plays from the channel's MIDI buffers.
int16_t PrepareInstrument(ChannelRenderState* state, EngineChannel* channel, uint32_t head, bool rewire) {
  const EnginePluginHooks& h = gEnginePluginHooks;
  // ReWire always counts as an instrument; otherwise the chain must report an instrument and at
  // least one MIDI-taking plug-in.
  bool instrument = rewire || (head && h.chainHasInstrument && h.chainHasInstrument(head) && ChainTakesMidi(head));
  if (!instrument) return 0;
  if (int16_t err = AllocatePluginMidiBuffers(channel, state)) return err;
  state->instrument = 1;
  state->midi = 1;
  // A chain with audio inputs keeps the source its channel was made with: on an audio track
  // the track's stream feeds it (an instrument source has no stream to read from).
  if (state->inputChannels <= 0 || rewire) channel->instrumentSource = 1;
  // A chain with no audio inputs plays only from MIDI, so the stream input and streaming are
  // switched off.
  if (state->inputChannels <= 0) {
    state->audioInput = 0;
    channel->streaming = 0;
  }
  return 0;
}

// The first plug-in's IO config is read only for a chain with the hook present; otherwise
// firstPluginOutputs stays 0, which keeps the kind out of the +24 range.
MixKindQuery QueryFor(const ChannelRenderState* state, const EngineChannel* channel, int32_t width, int32_t mode) {
  MixKindQuery q;
  q.inputChannels = state->inputChannels;
  q.outputChannels = state->outputChannels;
  q.outputWidth = width;
  q.mode = mode;
  q.sourceFormat = channel->sourceFormat;
  q.auxBus = channel->busSource != 0;
  q.hasChain = state->chainId != 0;
  if (q.hasChain && gEnginePluginHooks.getFirstPluginIOConfig) {
    uint8_t count = 0;
    gEnginePluginHooks.getFirstPluginIOConfig(state->chainId, &q.stereoOutputs, &count);
    q.firstPluginOutputs = count;
  }
  return q;
}

}  // namespace

int16_t PrepareChannelRenderState(Handle rack, EngineChannel* channel, int32_t outChannels, int32_t mode,
                                  int32_t outputWidth, int32_t limit, bool rewire) {
  // A null rack or a missing hook gives head 0, and without rewire the preparation then does
  // nothing.
  uint32_t head = rack && gEnginePluginHooks.rackChainHead ? gEnginePluginHooks.rackChainHead(rack) : 0;
  return PrepareChainRenderState(head, channel, outChannels, mode, outputWidth, limit, rewire);
}

int16_t PrepareChainRenderState(uint32_t head, EngineChannel* channel, int32_t outChannels, int32_t mode,
                                int32_t outputWidth, int32_t limit, bool rewire) {
  // Neither a chain nor ReWire: this answers success and creates no state.
  if (!channel || (!head && !rewire)) return 0;
  ChannelRenderState* state = EnsureRenderState(channel);
  if (!state) return kEngineErrNoMemory;
  if (head) DescribeChain(state, channel, head);
  // Every chain is prepared for this playback (rate, block size, resumed with its effects'
  // inputs connected), an audio track's effects as well as an instrument: an effect left as
  // its insert found it would have no input to render from.
  if (head && gEnginePluginHooks.prepareChainPlugins) gEnginePluginHooks.prepareChainPlugins(head);
  // ReWire overrides any counts DescribeChain stored.
  if (rewire) {
    state->flags |= kRenderStateReWire;
    state->inputChannels = 0;  // no ReWire library runs here: a silent stereo source
    state->outputChannels = 2;
  }
  state->sendKind = rewire ? kRenderSendReWire : (head ? kRenderSendPlugin : kRenderSendNone);
  state->sendArgument = channel->pluginDevice;
  // The requested count applies only when the chain reported no outputs.
  if (outChannels > 0 && state->outputChannels <= 0) state->outputChannels = outChannels;
  // A limit of 0 or less means no caller limit. With limit 4 and a chain reporting 6 outputs, the
  // state keeps 4.
  int32_t most = std::min(limit > 0 ? limit : kMaxRenderOutputs, kMaxRenderOutputs);
  state->outputChannels = std::clamp(state->outputChannels, 0, most);
  state->inputChannels = std::clamp(state->inputChannels, 0, kMaxRenderOutputs);
  state->outputsUsed = uint8_t(state->outputChannels);
  state->inputsUsed = uint8_t(state->inputChannels);
  // The shared render buffers hold as many channels as the chain has (a chain with more than
  // two would otherwise not be rendered at all); the plug-ins' outputs after the first two
  // land in the second table.
  const int32_t buffers = std::max({state->outputChannels, state->inputChannels, 2});
  // At least two buffers are kept, so a mono chain with 1 input and 1 output still gets 2.
  if (int16_t err = EnsureRenderBuffers(buffers, buffers, 1)) return err;
  if (ModePlaysInstruments(mode) || rewire) {
    if (int16_t err = PrepareInstrument(state, channel, head, rewire)) return err;
  }
  if (head) {
    if (int16_t err = AllocateChainMidiSlots(channel, state, head)) return err;
  }
  int32_t perChannel = 0;
  state->mixKind = ChannelMixKind(QueryFor(state, channel, outputWidth, mode), &perChannel);
  // Spread over linked channels, the chain still renders all its outputs: the channel takes
  // as many of them as its first bus has (the linked channels take the others).
  if (perChannel > 0) channel->frameChannels = std::min(perChannel, std::max(channel->frameChannels, 1));
  int32_t bytes = 0, channels = 0;
  // The byte and channel values are discarded; only whether the format exists matters.
  if (!MixKindOutputFormat(state->mixKind, std::max(channel->frameChannels, 1), &bytes, &channels))
    return kMixKindRefused;
  return 0;
}

int16_t AllocatePluginMidiBuffers(EngineChannel* channel, ChannelRenderState* state) {
  // An existing MIDI state is kept, so repeated preparation allocates once.
  if (state->midiState) return 0;
  auto make = gEnginePluginHooks.newChannelMidiState;
  // A missing hook leaves the state null, which is reported as out of memory.
  state->midiState = make ? make(channel, channel->pluginDevice) : nullptr;
  return state->midiState ? 0 : kEngineErrNoMemory;
}

int16_t AllocateChainMidiSlots(EngineChannel*, ChannelRenderState* state, uint32_t head) {
  const EnginePluginHooks& h = gEnginePluginHooks;
  int32_t count = h.countChainPlugins ? h.countChainPlugins(head) : 0;
  if (count <= 0 || state->midiSlots) return 0;
  // The table starts zeroed, so entries for plug-ins that take no MIDI stay null.
  state->midiSlots = static_cast<void**>(static_cast<void*>(NewPtrClear(int32_t(sizeof(void*)) * count)));
  if (!state->midiSlots) return kEngineErrNoMemory;
  // The count is stored before the slots are filled, so if one slot fails the table already on the
  // state still lists the slots made so far.
  state->midiSlotCount = count;
  for (int32_t n = 0; n < count; ++n) {
    if (!h.chainPluginTakesMidi || !h.chainPluginTakesMidi(head, n)) continue;
    state->midiSlots[n] = NewPtrClear(kMidiSlotsPerPlugin * kMidiSlotBytes);
    if (!state->midiSlots[n]) return kEngineErrNoMemory;
  }
  return 0;
}

bool SendsStayOnOwnBus(const EngineChannel* channel, int32_t ownBus) {
  // A channel with no render state counts as stereo, one pair. 6 outputs check 3 sends; 20 outputs
  // are capped at 8.
  int32_t outputs = channel->renderState ? channel->renderState->outputChannels : 2;
  int32_t pairs = std::min(outputs / 2, kMaxSendPairs);
  for (int32_t i = 0; i < pairs; ++i) {
    const ChannelSend& send = channel->sendGains[i];
    if (send.bus != 0 && send.bus != ownBus) return false;
  }
  return true;
}

void FreeRenderStateBuffers(void*, ChannelRenderState* state) {
  if (!state) return;
  // The pointer is cleared whether or not the dispose hook exists.
  if (state->midiState && gEnginePluginHooks.disposeChannelMidiState)
    gEnginePluginHooks.disposeChannelMidiState(state->midiState);
  state->midiState = nullptr;
  for (int32_t n = 0; n < state->midiSlotCount; ++n) DisposePtr(static_cast<Ptr>(state->midiSlots[n]));
  DisposePtr(reinterpret_cast<Ptr>(state->midiSlots));
  state->midiSlots = nullptr;
  state->midiSlotCount = 0;
}

void DisposeChannelRenderState(EngineChannel* channel) {
  ChannelRenderState* state = channel ? channel->renderState : nullptr;
  if (!state) return;
  // Clearing first means the channel never points at the state after this call, owned or not.
  channel->renderState = nullptr;  // a state of another owner stays with its owner
  if (!state->owned) return;
  const EnginePluginHooks& h = gEnginePluginHooks;
  // The chain is suspended and the MIDI state unlinked from the device before the buffers are
  // freed and the state deleted.
  if (state->chainId && h.suspendChainPlugins) h.suspendChainPlugins(channel, state->chainId);
  if (state->midiState && h.attachChannelMidiState) h.attachChannelMidiState(channel, nullptr);
  FreeRenderStateBuffers(nullptr, state);
  delete state;
}

void ClearChannelReferences(EngineChannel* channel, const EngineChannel* target) {
  for (EngineChannel*& ref : channel->inputSource) {
    if (ref == target) ref = nullptr;
  }
}

int32_t ChannelMixKind(const MixKindQuery& q, int32_t* perChannel) {
  if (perChannel) *perChannel = 0;
  int32_t inputs = std::max(q.inputChannels, 1);
  // The base kind is 0 to 3, from mono or stereo input times mono or stereo output; 2 inputs and 2
  // outputs give 3.
  int32_t kind = (std::min(inputs, 2) - 1) * 2 + std::min(std::max(q.outputChannels, 1), 2) - 1;
  bool plays = ModePlaysInstruments(q.mode);
  // Above 16 bits, mode 3 with a non-float source adds 12 (widths over 24) or 18. Otherwise it
  // adds 6, and an aux bus with one output remaps 6 to 7 and 8 to 11.
  if (q.outputWidth > 16) {
    if (q.mode == 3 && q.sourceFormat != kFloat32Format) {
      kind += q.outputWidth > 24 ? 12 : 18;
    } else {
      kind += 6;
      if (q.auxBus && q.outputChannels == 1 && kind == 6) kind = 7;
      else if (q.auxBus && q.outputChannels == 1 && kind == 8) kind = 11;
    }
  }
  // Outside the instrument modes, kinds with remainder 1 or 2 mod 6 move up 3. At 16 bits, 1 input
  // and 2 outputs give 1, which becomes 4.
  if (!plays && kind > 0 && (kind % 6 == 1 || kind % 6 == 2)) kind += 3;
  // A non-aux instrument chain whose first plug-in has more than one output moves into the +24
  // range. Its channels each take 2 outputs when bit 0 of the stereo mask is set, else 1.
  if (plays && q.hasChain && !q.auxBus && q.firstPluginOutputs > 1) {
    kind += 24;
    if (perChannel) *perChannel = (q.stereoOutputs & 1) ? 2 : 1;
  }
  return kind;
}
