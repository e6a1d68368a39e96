// The ReWire devices' audio as the source of their aux bus: once per buffer of the bus's
// device, the devices are driven (through the ReWire host's engine hook) and their stereo
// output summed into the bus channel's half, like a send, before the channels of the cycle mix
// theirs in (what the half held is an earlier cycle's). Engine thread only: nothing allocates or waits.
#pragma once

#include <cstdint>

struct AudioDriverOps;
struct EngineChannel;

// The aux-bus channel that carries the ReWire audio, or null.
EngineChannel* FindReWireBusChannel();
// The devices' buffer into the ReWire bus's half `selector` when the bus plays on `device`;
// the shared chain buffers serve as the devices' two outputs.
void FeedReWireBus(const AudioDriverOps* device, uint32_t selector);
