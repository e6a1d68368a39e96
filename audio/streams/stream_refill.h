// Refilling an audio track's stream: the region walk that fills a stream half from the track's
// regions (the file, a block in memory or silence), its decode into the engine's format, and
// the locate that moves the walk to a new song position.
//
// Two ways to refill: a channel handed its file's fork keeps the walk as its stream reader
// (FillStreamHalf), which reads and decodes in one pass where the refills are served (the disk
// worker, codes 4 and 5). A channel whose regions name their own files (the track's audio
// record gave its format) reads through the pool's requests: its refill walks the regions
// where it is asked for (the engine thread, or the main thread while preparing), posts one read
// per region part (codes 1 and 2) and then the half's decode (codes 4 and 5) to the same worker,
// which serves them in that order. Neither allocates or takes a lock. The locate calls run on
// the main thread: the next refill takes the locate over (locatePending), so the engine thread
// never waits for them.
//
// Requests: RequestStreamHalf (where the mix cycle's RequestHalfRefill asks, or the preparation)
// takes a request of the pool for each region part read from a file (ReadRegionData; memory and
// silence are served at once), then posts the half's decode (DecodeRequestedHalf). The decode is
// counted first, so the half is not served before it has run. A pool with no request left is error
// 100 and stops the channel for the run; so does a mix-cycle refill that cannot be posted (its
// error is latched). The mix cycle's refills always go to the disk worker: never a file read on
// the engine thread.
//
// The walk goes from refillPosition (frames at the file's rate) region by region into the
// decoder's input (inputBytesPerCall) or, without a decoder, into the half itself with big-endian
// samples swapped to host order, then decodes; after the last region come silence and halfAtEnd (a
// looping channel starts at the first region again). While the transport cycles, the channel's
// loop (SetStreamCycleLoop, from the preparation and RelocateStream: the cycle's start and stop
// ticks as loopStart/loopEnd at the channel's rate, the positions the mix cycle's segments jump
// between, and as loopBase/loopLength in bytes of the file's frames) sends the walk back to the
// loop's start at its end (FoldIntoLoop, silence after the last region up to it), so the halves
// follow the mix cycle's jump. A reverse channel's half holds, forwards, the frames before the
// walk's position, which moves back (silence before the track's start; the mix cycle, and the
// preparation for the first half, turn it round with ReverseFrames). A short or failed read or a
// decoder error is silence and a latched error; a converter's warning (its block filled all
// the same) is none. A source of more than two channels already in the engine's format goes
// through the converter (its first two sides), never copied as it stands.
// An Ogg Vorbis channel walks nothing: its decoder reads the stream's own bytes at the pace the
// compression gives (where the refill runs, never the device's thread), and marks the end.
//
// Locates: LocateStreamInRegions (rescaled to the file's rate), RelocateStream (the cycle's loop
// taken, the position folded into it, locatePending for the next refill),
// WaitForStreamsAfterLocate (bounded; gRefillPending); the mix cycle's WaitForDiskRefill asks at
// once for the refill of each located channel's pendingHalf, waking the disk, and waits at most
// one buffer.
//
// Not done: region repeat counts (no field of the region record holds them yet) and the transport
// display's blink while waiting (no such bit exists).
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

struct EngineChannel;
struct EngineWorker;

// Latched and answered when a refill found no free read request in the pool (the engine's
// "ring full"): the rest of that half is silence.
constexpr int16_t kStreamErrNoRequest = 100;

// The stream reader of a track channel that streams from its file: reads the half's input from
// the regions at the walk's position (`inputBytesPerCall` for a decoder, else the half's own
// size), decodes it into `buffer` and sets *ready when any region delivered data. A locate
// pending on the channel is taken first; a channel whose regions were edited (editState set)
// finds its region again and moves editState on (11 returns to 0). After the last region the
// half is silence (a looping channel starts again at the first region). A reverse channel's
// half holds, forwards, the frames before the walk's position, which moves back by them
// (silence before the track's start); the mix cycle plays it from its end. A short read, a failed
// read or a decoder error leaves silence where the data is missing and latches the error:
// never stale or foreign bytes. A converter's warning is no error: its filled block plays.
// Answers 0: an error is latched, never passed to the worker.
int32_t FillStreamHalf(EngineChannel* channel, int32_t half, void* buffer, uint8_t* ready);

// The refill of a channel that reads through requests (requestReads): marks the half pending
// and busy, walks the regions as FillStreamHalf does from the half's raw input on, posting each
// part read from a file to `worker` (read at once without one), then the half's decode. 0, or
// kStreamErrNoRequest when the pool ran dry, or the error of the decode's post; then no decode
// comes and the half waits only for the reads already posted.
int32_t RequestStreamHalf(EngineChannel* channel, int32_t half, EngineWorker* worker);
// The decode of such a half once its reads are in (codes 4 and 5): the decoder's output in the
// half, or a half without a decoder turned to the host's byte order; a decoder that fails
// leaves silence, clears halfReady and latches its error (a converter's warning is no failure).
// Answers 0.
int32_t DecodeRequestedHalf(EngineChannel* channel, int32_t half);

// Points the walk at `position` (samples at the channel's rate, rescaled to the file's rate
// when the two differ) and answers the index of the region there, -1 beyond the last region
// or without regions. Sets `streaming` when the channel points at a region and its render
// state, if any, takes audio input; clears the late counters. The walk's owner only (the disk
// worker, or the main thread while the engine is held).
int32_t LocateStreamInRegions(EngineChannel* channel, int64_t position, Handle regionList);

// The transport's cycle taken into the channel's loop: while it cycles over a span, loopStart
// and loopEnd are the span at the channel's rate (the positions the mix cycle jumps between),
// loopBase and loopLength the same span in bytes of the file's frames at the file's rate (where
// the region walk goes back) and loop is set; without a cycle a loop the cycle set is dropped
// (a loop of no length is none). Answers `position` folded into the loop when the channel
// loops and the position lies at or past the loop's end. Main thread, before the locate.
int64_t SetStreamCycleLoop(EngineChannel* channel, int64_t position);

// Moves a playing channel's stream to `position` (samples at the channel's rate; the walk
// reads its file at the rescaled position): takes the cycle's loop (SetStreamCycleLoop),
// stores the position, folded into the loop when the channel loops and the loop is shorter
// (a loop of no length does not fold), and leaves the locate for the next refill. Answers the
// position stored.
int64_t RelocateStream(EngineChannel* channel, int64_t position);

// After locates while playing: when a channel of the engine's slots has one pending, marks the
// refill pending (gRefillPending), so that the mix cycle refills the located channels before
// it plays on, and waits until that is done, the sequencer ticks are halted or `timeoutMillis`
// pass; true when it was done (or nothing was pending). Main thread.
bool WaitForStreamsAfterLocate(uint32_t timeoutMillis);
constexpr uint32_t kLocateWaitMillis = 2000;
