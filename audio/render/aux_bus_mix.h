// The aux busses in the mix cycle. The channels' sends (and the ReWire devices) sum into a
// bus's half during the cycle; once every channel of the device has mixed, each bus on that
// device renders its insert chain over what was summed, then plays it through its strip's
// level and pan (its gains; a muted strip's are 0 and leave the half empty) into its half.
// The output procedure hands the busses' halves to the device's output pair with the
// channels' blocks. Engine and device threads only: nothing allocates or waits.
#pragma once

#include <cstdint>

#include "audio/render/mix_cycle.h"

struct AudioDriverOps;

// Renders and levels the aux busses (not the master entry's channel) that play on `device`
// into their half of output selector `selector`. A bus nothing was summed into and with no
// chain of its own (no tail to play) only walks its position.
void MixAuxBusses(const AudioDriverOps* device, uint32_t selector);

// Calls `routine` (the hand-off to the device) for each aux bus on `device` whose half of
// `selector` was rendered: a silent bus is not a late one.
void HandOffAuxBusses(const AudioDriverOps* device, uint32_t selector, ChannelCycleRoutine routine, void* argument);

// Forgets what the busses on `device` hold in the half of `selector`: at the start of a cycle,
// what a half still holds was never handed off (a late buffer, play at another rate, the
// priming) and must not be summed into again.
void ClearAuxBusHalves(const AudioDriverOps* device, uint32_t selector);
