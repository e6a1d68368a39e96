/*
 * Forwards each engine request to the plug-in host's entry in gEnginePluginHooks, read afresh at
 * every call, and answers with a fixed fallback when that entry is null: -50 for the parameter
 * calls, null, 0, false or -1 for the lookups, and nothing for the calls that return nothing.
 */
#include "audio/engine/engine_plugin_hooks.h"

// Zero-initialised, so every entry stays null until the host installs it, and until then each
// wrapper below takes its fallback.
EnginePluginHooks gEnginePluginHooks = {};

namespace {

constexpr int32_t kNoPlugin = -50;
constexpr int16_t kNoSuchBus = -1;

}  // namespace

int32_t SetPluginParameterChecked(void* plugin, int32_t parameter, float value) {
  // The entry is copied into a local before the test, so the call goes through the same pointer
  // that was checked.
  auto set = gEnginePluginHooks.setParameter;
  return set ? set(plugin, parameter, value) : kNoPlugin;
}

int32_t SchedulePluginParameterRamps(void* plugin, Ptr eventList) {
  auto schedule = gEnginePluginHooks.scheduleParameterRamps;
  return schedule ? schedule(plugin, eventList) : kNoPlugin;
}

void* FindChainPlugin(EngineChannel* channel, int32_t position) {
  auto find = gEnginePluginHooks.findChainPlugin;
  return find ? find(channel, position) : nullptr;
}

void SetPluginRenderChannel(EngineChannel* channel) {
  if (auto set = gEnginePluginHooks.setRenderChannel) set(channel);
}

void DeliverBufferMidi(EngineChannel* channel, void* plugin, ChannelRenderState* chain, int32_t frames) {
  if (auto deliver = gEnginePluginHooks.deliverBufferMidi) deliver(channel, plugin, chain, frames);
}

void ReleasePluginChannelNotes() {
  if (auto release = gEnginePluginHooks.releaseChannelNotes) release();
}

int32_t RenderAudioUnit(void* request) {
  auto render = gEnginePluginHooks.renderPluginRequest;
  return render ? render(request) : 0;
}

void RenderPluginChain(void* chainHead, float** inputs, float** outputs, int32_t frames, int32_t channels,
                       uint8_t* rendered) {
  // Without a renderInsertChain entry nothing is written: the output tables and *rendered keep
  // what the caller left in them.
  if (auto render = gEnginePluginHooks.renderInsertChain) render(chainHead, inputs, outputs, frames, channels, rendered);
}

int32_t RenderReWireSource(float* left, float* right, int32_t frames) {
  if (auto render = gEnginePluginHooks.renderReWireBus) return render(left, right, frames);
  // Fallback: both sides are cleared for frames samples, so the mix reads silence; frames of 0 or
  // below writes nothing.
  for (int32_t i = 0; i < frames; ++i) left[i] = right[i] = 0.0f;
  return 0;
}

int32_t SetReWireEngineFormat(int32_t frames, double rate) {
  auto set = gEnginePluginHooks.setReWireAudioInfo;
  return set ? set(frames, rate) : 0;
}

int16_t AddPluginPlayChannels(uint32_t tick) {
  auto add = gEnginePluginHooks.addPlayChannels;
  return add ? add(tick) : 0;
}

EngineChannel* GetRackEngineChannel(Handle rack) {
  auto get = gEnginePluginHooks.getRackEngineChannel;
  return get ? get(rack) : nullptr;
}

void BindTrackRackToChannel(Handle song, EngineChannel* channel) {
  if (auto bind = gEnginePluginHooks.bindTrackRacks) bind(song, channel);
}

bool RackHasInsertChain(Handle rack) {
  auto has = gEnginePluginHooks.rackHasPluginChain;
  return has ? has(rack) : false;
}

int32_t CountPluginOutputBuses(void* plugin) {
  auto count = gEnginePluginHooks.countOutputBuses;
  return count ? count(plugin) : 0;
}

int16_t GetPluginOutputBusInfo(void* plugin, int32_t bus, PluginBusInfo* info) {
  auto get = gEnginePluginHooks.getOutputBusInfo;
  // kNoSuchBus (-1) is also the answer when no host is installed, and info is then left untouched.
  return get ? get(plugin, bus, info) : kNoSuchBus;
}
