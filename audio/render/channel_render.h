// Channel rendering: one block of an engine channel's source through its insert chain, mixed
// (wet with dry) into the channel's output block in the format that the chain's mix kind
// names. Runs on the engine thread (or the IO thread when mixing inline), one channel after
// another, so the shared render buffers need no lock.
#pragma once

#include <atomic>
#include <cstdint>

struct EngineChannel;

// A render procedure of the channel's own in place of its plug-ins (the engine's tests feed
// known signals through it): inputs holds inputCount buffers, outputs receives outputCount
// buffers (the wet signal).
using ChainRenderProc = int32_t (*)(void* context, float* const* inputs, int32_t inputCount, float** outputs,
                                    int32_t outputCount, int32_t frames);

struct ChannelRenderState {
  void* chainHead = nullptr;       // first plug-in of the chain
  int32_t mixKind = 0;
  int32_t inputChannels = 2;
  int32_t outputChannels = 2;
  uint8_t audioInput = 1;
  uint8_t midi = 0;
  uint8_t rewireSource = 0;
  // The gains of a chain whose head is no open plug-in (an open one keeps its own, the rack's
  // faders, which GetPluginGains reads). The engine's automation writes them while another
  // thread may: each is read and written whole, through std::atomic_ref.
  float pluginInputGain = 1.0f / 32768.0f;
  float wetGain = 32768.0f;
  uint16_t dryLevel = 256;
  uint8_t bypass = 0;               // the chain passes its inputs on (silence without inputs)
  ChainRenderProc render = nullptr;
  void* renderContext = nullptr;
  void* midiState = nullptr;        // the plug-in host's MIDI state of an instrument chain
  // Stopping (audio/streams/stream_stop): the state renders an instrument; its busy byte, set
  // when a stop fades the channel and cleared by the render that finished the instrument's
  // last block; the procedure (with its argument) that sends the instrument MIDI messages.
  uint8_t instrument = 0;
  uint8_t busy = 0;  // read and written through std::atomic_ref
  void (*midiSend)(void* argument, uint8_t status, uint8_t data1, uint8_t data2) = nullptr;
  void* midiSendArgument = nullptr;
  // Set when playback is prepared (audio/streams/channel_render_state).
  uint8_t sendKind = 11;            // the MIDI send procedure's output kind: 11 none, 20, 21
  uint32_t sendArgument = 0;        // the plug-in device id the send kind names
  uint8_t flags = 0;                // bit 1: a ReWire source
  uint8_t inputsUsed = 0;           // at most 32 each
  uint8_t outputsUsed = 0;
  uint8_t owned = 0;                // made by the preparation: freed with the channel
  uint32_t chainId = 0;             // the chain's head instance id
  uint32_t chainLatency = 0;        // samples
  void** midiSlots = nullptr;       // one block of 32 slots per chain plug-in that takes MIDI
  int32_t midiSlotCount = 0;        // entries of the table
};

// The global insert-effects switch: 0 bypasses every insert chain.
extern std::atomic<uint8_t> gInsertEffectsOn;

// Makes sure the chain table holds `outputs` buffers and the second table `inputs` buffers of
// (largest device buffer + 1024) frames; 0 or -108. At most 32 each.
int16_t EnsureRenderBuffers(int32_t outputs, int32_t inputs, int32_t scale);

// The chain's gains, in the order of the rack's faders: the input scale, the dry level (256
// unity), the wet (output) scale.
enum : int32_t { kPluginGainInput = 0, kPluginGainDry = 1, kPluginGainWet = 2 };

void GetPluginGains(const ChannelRenderState* state, float* inputGain, float* wetGain, uint16_t* dryLevel);
void SetPluginGains(ChannelRenderState* state, float inputGain, float wetGain, uint16_t dryLevel);
// Sets one of the gains (the dry level as a level, clamped to 0..65535) and leaves the other
// two alone, so that a value another thread set meanwhile is kept. Never blocks or allocates.
void SetPluginGain(ChannelRenderState* state, int32_t which, float value);
// Stores one gain into whichever of the three fields keeps it (the render state's or an open
// plug-in's), whole (std::atomic_ref).
void StorePluginGainField(float* inputGain, float* wetGain, uint16_t* dryLevel, int32_t which, float value);
// Renders the channel's chain into outputCount wet buffers: a bypassed chain passes its inputs
// on, a render state with its own procedure runs it, else the plug-in host renders the chain
// (RenderPluginChain) from the chain head, which sets *rendered (the half's ready byte) when a
// plug-in produced output or passed its input on.
void RenderChannelChain(ChannelRenderState* state, float* const* inputs, int32_t inputCount, float** outputs,
                        int32_t outputCount, int32_t frames, int32_t channels, uint8_t* rendered);

// A plug-in of the channel's chain asks for its side input while the chain renders: the
// pairs of the chain input past the first that no other channel feeds (inputSource) get the
// channel's own stream, which FillChainInputs left silent there, at the channel's side-input
// position: from the block rendering now, `frames` frames at the chain input gain (the
// stream's channels on each side pair, a mono stream on both sides), on into the other half
// when they run past the half's end (that half plays next; silence while it has not arrived
// from the disk). The position then stands after them, until the chain has rendered. The frames of the block given
// already are not filled again, so every plug-in of the chain hears the same side input.
// Nothing without render buffers or a chain plug-in; silence where the half holds no data
// (as for the chain's own input). Engine thread: never allocates or waits.
void FillChainSideInput(EngineChannel* channel, int32_t frames);

// Returns the block that now holds the channel's result: `source` unchanged without a render
// state (or without render buffers), else `output`.
void* RenderEngineChannel(EngineChannel* channel, void* source, void* output, int32_t frames, int32_t level,
                          int32_t half);

// The sample layout of a mix kind's output: bytes per sample (2, 3 or 4 for float) and
// channels per frame; false for a kind that is not supported.
bool MixKindOutputFormat(int32_t mixKind, int32_t frameChannels, int32_t* bytesPerSample, int32_t* channels);

// Float to integer conversion with saturation (NaN gives 0); *clip is set when it saturated.
int16_t SaturateToInt16(float value, bool* clip);
int32_t SaturateToInt24(float value, bool* clip);
