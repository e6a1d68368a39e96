#include "audio/render/rewire_bus_feed.h"

#include <algorithm>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/engine/engine_run_state.h"
#include "audio/render/stream_accumulate.h"

namespace {

constexpr int32_t kUnityGain = 32768;
constexpr float kQ15 = 1.0f / 32768.0f;  // a half holds full scale 1 at every width

}  // namespace

EngineChannel* FindReWireBusChannel() {
  for (EngineChannel* c = gAuxBusChannels; c; c = c->next)
    if (c->rewireBus) return c;
  return nullptr;
}

void FeedReWireBus(const AudioDriverOps* device, uint32_t selector) {
  selector &= 1;
  EngineChannel* bus = FindReWireBusChannel();
  if (!bus || bus->stopped || bus->device != device || !bus->mixBuffer[selector]) return;
  float* left = gRenderBuffers.chain[0];
  float* right = gRenderBuffers.chain[1];
  const int32_t frames = std::min<int32_t>(bus->framesPerBlock, gRenderBuffers.chainFrames);
  if (!left || !right || frames <= 0) return;
  if (RenderReWireSource(left, right, frames) != 0) return;
  // The cycle starts with the bus: what its half held is an earlier cycle's. Each side on its
  // own: the left at unity to the left, then the right to the right.
  bus->selectorRendered[selector] = 0;
  AccumulateFloat(left, bus, selector, frames, kUnityGain, 0, 1, kQ15);
  AccumulateFloat(right, bus, selector, frames, 0, kUnityGain, 1, kQ15);
}
