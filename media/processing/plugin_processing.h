// Rendering the current audio track's time selection through a chain of plug-ins: the engine
// is prepared for file processing (audio/engine/file_processing_channel.h) and its first
// channel renders the chain offline, faster than real time; the selection, and after it an
// extra stretch (for the plug-ins' tails), is read block by block, handed to the channel as
// Float32 frames (full scale 1), and the channel's output written into the new file in the
// track's own format (integers held to their range). The channel's dry and wet levels are the
// chain's first plug-in's (the rack's faders). The plug-ins are told they render offline (the
// engine's state words) while the run lasts. Main thread; the engine is stopped for the run
// and afterwards.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int32_t kUndoPluginProcessing = 37;
constexpr int16_t kProgressPluginProcessing = 16;
// Audio of 8 bits or fewer is rendered only in place.
constexpr OSErr kTooFewBitsToRenderErr = -4;

// Render modes.
// In place: each block read goes through the channel as it is and is written as it comes
// back (any sample width; the chain's latency is not taken off). words[0] is the render level.
constexpr int32_t kRenderInPlace = 1;
// In chunks of exactly the channel's render frames, the last frames by a flush; the chain's
// latency taken off (its first rendered frames dropped, the replaced range ending as much
// earlier). The selection split at its ends by the processing frame.
constexpr int32_t kRenderInChunks = 0;
// As in chunks, the selection fixed and split (without limit, with the extra frames) before
// the engine is prepared.
constexpr int32_t kRenderFixedFirst = 11;

// The render (into the processing frame's new file, swapped in): marks the song modified,
// shows a failure once and returns it. endOverride: the replaced range's end in frames (0:
// the selection's, with the extra frames); extraFrames: the stretch rendered past the
// selection's end.
OSErr RenderSelectionThroughPlugins(uint32_t chainHead, int32_t mode, const uint32_t words[2], int16_t progressKind,
                                    int64_t endOverride, int64_t extraFrames);
// The plug-in processing dialog's OK: the render (the selection fixed first) as one undoable
// step (kind 37), with the progress dialog's text of progressKind. extraTicks: the stretch
// processed after the selection, in ticks (at the tempo from the selection's start).
OSErr RunPluginProcessingCommand(uint32_t chainHead, int32_t extraTicks,
                                 int16_t progressKind = kProgressPluginProcessing);
// The seconds extraTicks last from the selection's start, through the tempo map.
double ExtraTicksSeconds(int32_t extraTicks);
