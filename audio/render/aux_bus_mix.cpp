/*
 * Plays one device's aux busses through the mix cycle, keyed by the output selector's half (0 or
 * 1). ClearAuxBusHalves resets each bus's selectorRendered flag. MixAuxBusses renders the busses
 * that were summed into or have a chain. HandOffAuxBusses then passes only the rendered ones to
 * the device routine.
 */
#include "audio/render/aux_bus_mix.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_run_state.h"
#include "audio/render/stream_block_mix.h"

namespace {

bool PlaysOn(const EngineChannel* bus, const AudioDriverOps* device) {
  return !bus->master && bus->device == device;
}

bool RendersChain(const EngineChannel* bus) {
  return bus->renderState && !(bus->channelFlags & kChannelSkipRenderer);
}

// A bus's half is float stereo whatever its device's width.
constexpr int32_t kBusBytesPerSample = 4;
constexpr int32_t kBusChannels = 2;

void MixAuxBus(EngineChannel* bus, uint32_t s) {
  float* summed = bus->mixBuffer[s];
  const int32_t frames = std::max<int32_t>(bus->framesPerBlock, 0);
  // Nothing happens for a missing buffer, a non-positive block length or a bus that is not stereo.
  if (!summed || frames == 0 || bus->frameChannels != kBusChannels) return;
  const bool chain = RendersChain(bus);
  // Nothing was summed this cycle: a bus without a chain only advances its stream position.
  if (!bus->selectorRendered[s]) {
    if (!chain) {
      StepStreamPosition(bus);
      return;
    }
    std::memset(summed, 0, size_t(frames) * kBusChannels * sizeof(float));  // the chain's tail plays on
  }
  const uint32_t half = bus->currentHalf & 1;
  bus->halfReady[half] = 1;
  if (chain) {
    RenderAndMixChannel(bus, summed, s, half);
    return;
  }
  // The half is both source and result: each sample is read before it is written.
  MixStreamBlock(bus, summed, s, 1, kBusBytesPerSample, kBusChannels);
}

}  // namespace

void MixAuxBusses(const AudioDriverOps* device, uint32_t selector) {
  // Masked so the selector always indexes the two-entry per-half arrays.
  selector &= 1;
  for (EngineChannel* bus = gAuxBusChannels; bus; bus = bus->next) {
    if (!PlaysOn(bus, device)) continue;
    // Each bus on the device records its stopped flag for this cycle, whether it is mixed or not.
    bus->stoppedThisCycle = bus->stopped;
    if (!bus->stopped) MixAuxBus(bus, selector);
  }
}

void HandOffAuxBusses(const AudioDriverOps* device, uint32_t selector, ChannelCycleRoutine routine, void* argument) {
  selector &= 1;
  if (!routine) return;
  for (EngineChannel* bus = gAuxBusChannels; bus; bus = bus->next) {
    if (!PlaysOn(bus, device) || bus->stopped || !bus->selectorRendered[selector]) continue;
    bus->stoppedThisCycle = 0;
    routine(bus, selector, argument);
  }
}

void ClearAuxBusHalves(const AudioDriverOps* device, uint32_t selector) {
  for (EngineChannel* bus = gAuxBusChannels; bus; bus = bus->next)
    if (PlaysOn(bus, device)) bus->selectorRendered[selector & 1] = 0;
}
