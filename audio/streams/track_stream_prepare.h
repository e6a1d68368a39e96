// Preparing a channel to play from its start position: an audio track's channel gets its
// source format, its regions checked (small ones held in memory), its decoder, its decoded and
// output buffers and both stream halves filled before the engine starts; a channel with an
// insert chain (a plug-in instrument's channel) gets its render state (channel_render_state).
// Main thread, while the engine is held.
//
// PrepareAudioTrackStream positions an audio track's stream at its start, makes its missing
// decoded and output halves, sets the float gain of its source width (1 / 2^(width - 1), float
// sources 1.0) and fills both halves through the stream reads' work requests, each wait bounded (2
// s, then error 47, never a spin for ever). A channel without regions is fed by a source of its
// own and left as it is. A slot channel with nothing to stream is parked.
//
// Order for an audio track's channel: its source format, rate and regions come from the track's
// audio record (GetActiveTrackAudio through gStreamMediaHooks); the regions are checked
// (stream_regions.h); each region reads the fork of its own file (stamped into the channel's copy
// of the region at +140 from the song's referenced-file table); a channel handed a fork and a file
// description (foreign formats such as WAVE, which the record does not describe) reads every
// region from that fork. The track's own insert rack (the rack part of its audio record,
// GetTrackInsertRack) gives the channel a render state when it holds a chain, made before the
// decoder so that the chain takes the decoded stream. Then OpenSoundConverters installs the
// decoder at the device's rate, width and block frames (opened afresh at every preparation); the
// stream's blocks take the decoder's size and float devices scale the stream by its source width
// (wetScale, dryScale: 1.0 for float sources and the Sound Converter's output); the channel gets
// the region walk as its reader and is located at the position with blocksLeft a whole half. A
// decoder that cannot be set up is reported and leaves that track silent while the song plays on.
//
// Decode requests (codes 4 and 5, DecodeStreamHalf) run the channel's decodeProc (a channel
// without one is fed by its reader): a failed decode leaves its half silent and keeps the error in
// pendingError, reported when the channel is disposed, without halting the engine.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct AudioDriverOps;
struct EngineChannel;

// Preparation modes as the callers pass them (the engine's preparation kinds).
constexpr int32_t kPrepareExport = 4;
constexpr int32_t kPrepareFromStart = 5;
// The region check runs when this many ticks (10 minutes) have passed since the last stop.
constexpr uint32_t kRegionCheckTicks = 36000;
// How long the preparation waits for the disk worker to fill one half.
constexpr uint32_t kHalfFillWaitMillis = 2000;

// Errors.
constexpr int16_t kPrepareNoAudioRecord = -50;
constexpr int16_t kPrepareSlotFormatMismatch = 72;
constexpr int16_t kPrepareFillTimedOut = 47;

// Prepares the channel to play from `position` (samples at `rate`) in the given mode: 0, -50
// (no audio record), 72 (a slot channel's format differs from its record), -108 (no memory:
// what was allocated stays with the channel for DisposeEngineChannel), 47 (the disk worker
// did not fill a half in time), or the decoder's set-up error (the channel stays silent).
int16_t PrepareAudioTrackStream(EngineChannel* channel, int64_t position, float rate, int32_t mode = 0);
// A channel fed live from an external source plays at its device's rate and sample width, with
// at least one channel and no source format.
void MatchChannelToDevice(EngineChannel* channel, const AudioDriverOps* device);
// The float gain of a source of that width on a device wider than 16 bits: 1 / 2^(width - 1);
// a float source (width 1) plays at 1.0.
float SourceFloatGain(int32_t sourceWidth);
