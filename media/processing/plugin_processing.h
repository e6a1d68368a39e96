// Processing the current audio track's time selection through a chain of plug-ins: the
// selection, and after it an extra stretch (for the plug-ins' tails), is read block by block,
// each block handed to the chain as floats (full scale 1) and the chain's output written into
// the new file in the track's own format (integers held to their range). The chain's latency
// is taken off: its first rendered frames are dropped and the replaced range ends as much
// earlier. The plug-ins are told they render offline (the engine's state words) while the run
// lasts. One undoable step (kind 37); the chain is prepared at the track's rate and suspended
// again afterwards. Main thread; the chain must not be rendered by the engine meanwhile.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kUndoPluginProcessing = 37;
constexpr int16_t kProgressPluginProcessing = 16;
// Audio of 8 bits or fewer is not rendered through plug-ins.
constexpr OSErr kTooFewBitsToRenderErr = -4;

// Runs the processing of the current track as one undoable step, the song marked modified;
// the first failure is shown and returned. extraTicks: the stretch processed after the
// selection, in ticks (at the tempo from the selection's start).
OSErr RunPluginProcessingCommand(uint32_t chainHead, int32_t extraTicks);
// The seconds extraTicks last from the selection's start, through the tempo map.
double ExtraTicksSeconds(int32_t extraTicks);
