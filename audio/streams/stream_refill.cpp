#include "audio/streams/stream_refill.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/automation_records.h"
#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_file_requests.h"
#include "audio/engine/region_lookup.h"
#include "audio/render/channel_render.h"
#include "audio/render/mix_cycle.h"
#include "audio/streams/stream_converters.h"
#include "audio/streams/stream_media_hooks.h"
#include "audio/streams/stream_reads.h"
#include "platform/memory/byte_order.h"
#include "platform/quicktime/sound_converter.h"
#include "platform/system/host_time.h"
#include "platform/threads/thread_pauses.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/transport_engine.h"
#include "song/conductor/sample_position.h"

namespace {

constexpr uint8_t kEditStateLast = 11;
constexpr uint32_t kLocatePollMicros = 200;

// Set by a walk posted to a worker when the pool had no request left for a region part.
thread_local bool tRequestRefused = false;

// Samples at one rate as samples at another (the same when either is unknown).
int64_t Rescale(int64_t position, float from, float to) {
  if (from <= 0.0f || to <= 0.0f || from == to) return position;
  return int64_t(double(position) * double(to) / double(from) + 0.5);
}

// The byte that is silence in the channel's raw input: unsigned 8-bit samples rest at 0x80.
uint8_t RawSilence(const EngineChannel* c) {
  if (c->soundConverter && c->decodeProc) return SoundConverterInputSilence(static_cast<SoundConverter>(c->soundConverter));
  return c->sourceWidth == 8 && c->sourceFormat == kRawFormat && c->decodeProc ? 0x80 : 0;
}

// The request a region part is read with: on this thread, one of the caller's own (served at
// once, no pool entry held); posted to a worker, one of the pool, free again once served.
// Null when the pool has none free.
StreamFileRequest* TakeRequest(StreamFileRequest* own, EngineWorker* worker) {
  if (!worker) return own;
  StreamFileRequest* request = AcquireReadRequest();
  if (request) request->actualCount = 0;
  return request;
}

// One region's part of the read: `bytes` at the region's file position for the walk's frame,
// into `out`; read at once without a worker, else posted to it (code half + 1). Answers false
// when the read failed at once or no request could be had (the rest of `bytes` is then silent).
bool ReadRegionPart(EngineChannel* c, const uint8_t* region, int64_t frameInRegion, uint8_t* out, int32_t bytes,
                    int32_t half, uint8_t* data, EngineWorker* worker) {
  StreamFileRequest own;
  StreamFileRequest* request = TakeRequest(&own, worker);
  if (!request) {
    std::memset(out, RawSilence(c), size_t(bytes));
    tRequestRefused = true;
    return false;
  }
  int16_t fork = int16_t(ReadU32BE(region + kRegionCopyForkAt));
  request->owner = worker ? c : nullptr;
  request->forkRefNum = fork ? fork : c->fileRequest.forkRefNum;
  request->positionMode = kStreamReadMode;
  request->buffer = out;
  int64_t fileOffset = int64_t(ReadU32BE(region + kRegionFileOffsetAt));
  SetRequestPosition(request, fileOffset + frameInRegion * c->inputBytesPerFrame);
  ReadRegionData(region, 0, request, bytes, data, half, worker);
  return worker || request->result.load(std::memory_order_acquire) >= 0;
}

// The file frame the cycle's loop ends at while the transport cycles and the channel loops
// over it; -1 otherwise.
int64_t CycleLoopEndFrame(const EngineChannel* c) {
  if (!gCycleMode || !c->loop || c->loopLength <= 0 || c->inputBytesPerFrame <= 0) return -1;
  return (c->loopBase + c->loopLength) / c->inputBytesPerFrame;
}

// The region walk: up to `wanted` bytes of whole frames from the walk's position on, region
// after region. Answers the bytes that hold the track's material (silent regions included);
// past the last region nothing more comes, unless the channel loops. In the cycle's loop the
// walk goes back to the loop's start at its end (silence after the last region up to it), as
// the mix cycle's position does.
int32_t ReadFromRegions(EngineChannel* c, int32_t half, uint8_t* out, int32_t wanted, uint8_t* data,
                        EngineWorker* worker) {
  const int32_t frameBytes = c->inputBytesPerFrame;
  if (frameBytes <= 0 || !out || wanted <= 0) return 0;
  const int64_t loopEnd = CycleLoopEndFrame(c);
  int32_t done = 0;
  bool wrapped = false;
  while (wanted - done >= frameBytes) {
    if (loopEnd >= 0 && c->refillPosition >= loopEnd)
      c->refillPosition = FoldIntoLoop(c, c->refillPosition * frameBytes) / frameBytes;
    int64_t start = 0, end = 0;
    int32_t index = FindRegionAtPosition(c->refillPosition, &start, &end, c->regionList);
    int64_t frames = (wanted - done) / frameBytes;
    if (loopEnd > c->refillPosition && loopEnd - c->refillPosition < frames) frames = loopEnd - c->refillPosition;
    if (index < 0 && loopEnd > c->refillPosition) {
      std::memset(out + done, RawSilence(c), size_t(frames * frameBytes));
      done += int32_t(frames * frameBytes);
      c->refillPosition += frames;
      continue;
    }
    if (index < 0) {
      if (!c->loop || c->loopLength > 0 || wrapped || end <= 0) break;
      c->refillPosition = 0;  // a looping channel (not the cycle's) starts again at its first region
      wrapped = true;
      continue;
    }
    const uint8_t* region = reinterpret_cast<const uint8_t*>(*c->regionList) + size_t(index) * kRegionSize;
    if (end - c->refillPosition < frames) frames = end - c->refillPosition;
    if (frames <= 0) break;
    int32_t bytes = int32_t(frames * frameBytes);
    c->regionStart[half] = start;
    c->regionEnd[half] = end;
    bool read = ReadRegionPart(c, region, c->refillPosition - start, out + done, bytes, half, data, worker);
    done += bytes;
    c->refillPosition += frames;
    if (!read) break;  // the rest of the half stays silent; the error is latched
  }
  return done;
}

// A reverse channel's half holds, forwards, the frames that end at the walk's position (the mix
// cycle turns it round as it plays); the walk moves back by them. Before the track's start is
// silence, and so is anything after the last region. Answers the bytes the half covers.
int32_t ReadBackwards(EngineChannel* c, int32_t half, uint8_t* out, int32_t wanted, uint8_t* data,
                      EngineWorker* worker) {
  const int32_t frameBytes = c->inputBytesPerFrame;
  if (frameBytes <= 0 || !out || wanted < frameBytes) return 0;
  int64_t frames = wanted / frameBytes;
  int64_t start = c->refillPosition - frames;
  int64_t lead = start < 0 ? -start : 0;  // frames before the track's start
  if (lead > frames) lead = frames;
  int32_t bytes = int32_t(frames * frameBytes);
  std::memset(out, RawSilence(c), size_t(bytes));
  c->refillPosition = start + lead;
  uint8_t loop = c->loop;
  c->loop = 0;  // a span read backwards never wraps to the first region
  ReadFromRegions(c, half, out + lead * frameBytes, int32_t((frames - lead) * frameBytes), data, worker);
  c->loop = loop;
  c->refillPosition = start + lead;
  return bytes;
}

// The raw bytes of a channel without a decoder are the engine's format, except for their byte
// order: the file's big-endian samples become host-endian.
void SwapToHost(const EngineChannel* c, uint8_t* bytes, int32_t count) {
  int32_t width = (c->sourceWidth + 7) / 8;
  if (width <= 1 || count <= 0) return;
  for (int32_t at = 0; at + width <= count; at += width) std::reverse(bytes + at, bytes + at + width);
}

// A locate left by the main thread, and a region list that changed under the walk.
void TakeLocateAndEdits(EngineChannel* c) {
  if (c->locatePending.exchange(0, std::memory_order_acq_rel)) {
    LocateStreamInRegions(c, c->locatePosition, c->regionList);
    // What the converter holds comes from before the locate; its decode drops it (the worker's).
    if (c->soundConverter) c->converterRestart = 1;
  }
  if (c->editState == 0) return;
  c->editState = c->editState >= kEditStateLast ? 0 : uint8_t(c->editState + 1);
}

// Where a half's raw input goes: a decoder's input block (its whole block wanted), else the
// half itself (the engine's format already).
uint8_t* RawInput(EngineChannel* c, int32_t half, void* buffer, int32_t* wanted) {
  bool decoder = c->decodeProc != nullptr;
  *wanted = decoder ? c->inputBytesPerCall : c->decodedBlockBytes;
  return decoder ? c->inputBuffers[half] : static_cast<uint8_t*>(buffer);
}

// The walk of one half, forwards or backwards, read at once (no worker) or posted to the
// worker; sets the half's end byte and input count and silences the raw input after the
// material: a decoder that reads its whole block, or a half played as it stands, never meets
// the bytes of an earlier half.
void WalkHalf(EngineChannel* c, int32_t half, void* buffer, uint8_t* data, EngineWorker* worker) {
  if (c->decodeProc == DecodeOggStream) {  // the Ogg decoder reads its stream at its own pace
    c->halfInputBytes[half] = 0;
    c->halfAtEnd[half] = 0;
    *data = 1;
    return;
  }
  int32_t wanted = 0;
  uint8_t* raw = RawInput(c, half, buffer, &wanted);
  int32_t got = 0;
  if (c->reverse) {
    got = ReadBackwards(c, half, raw, wanted, data, worker);
    c->halfAtEnd[half] = c->refillPosition <= 0 ? 1 : 0;
  } else {
    got = ReadFromRegions(c, half, raw, wanted, data, worker);
    c->halfAtEnd[half] = got < wanted ? 1 : 0;
  }
  if (raw && got < wanted) std::memset(raw + got, RawSilence(c), size_t(wanted - got));
  c->halfInputBytes[half] = uint32_t(got);
}

// The half made from its raw input: the decoder's output in `buffer`, or a half without a
// decoder turned to the host's byte order. What the decoder could not make is silence, never
// the last half again, and its error is latched. A converter's warning is no failure: its
// block is filled and plays. Answers the data byte (0 after a failure).
uint8_t DecodeHalf(EngineChannel* c, int32_t half, void* buffer, uint8_t data) {
  if (!c->decodeProc) {
    SwapToHost(c, static_cast<uint8_t*>(buffer), int32_t(c->halfInputBytes[half]));
    return data;
  }
  int16_t err = c->decodeProc(c, half, buffer, &c->halfAtEnd[half]);
  if (err == 0 || IsConverterWarning(err)) return data;
  std::memset(buffer, 0, size_t(c->decodedBlockBytes > 0 ? c->decodedBlockBytes : 0));
  LatchAudioEngineError(err);
  return 0;
}

}  // namespace

int32_t FillStreamHalf(EngineChannel* c, int32_t half, void* buffer, uint8_t* ready) {
  if (!c || !buffer) return 0;
  half &= 1;
  TakeLocateAndEdits(c);
  uint8_t data = 0;
  WalkHalf(c, half, buffer, &data, nullptr);
  *ready = DecodeHalf(c, half, buffer, data);
  return 0;
}

int32_t RequestStreamHalf(EngineChannel* c, int32_t half, EngineWorker* worker) {
  if (!c || !c->halfBuffer[half & 1]) return 0;
  half &= 1;
  c->pendingHalf = uint8_t(half);
  c->halfBusy[half] = 1;
  // The decode is counted before the reads: the half is not served until it has run.
  c->halfRequested[half].fetch_add(1, std::memory_order_release);
  TakeLocateAndEdits(c);
  uint8_t data = 0;
  tRequestRefused = false;
  WalkHalf(c, half, c->halfBuffer[half], &data, worker);
  c->halfReady[half] = data;
  int32_t err = tRequestRefused ? kStreamErrNoRequest : RequestStreamWork(c, kStreamWorkDecodeHalf0 + half, worker);
  if (err != 0) {  // no decode comes: the half waits only for the reads already posted
    c->halfRequested[half].fetch_sub(1, std::memory_order_release);
    c->halfBusy[half] = 0;
  }
  return err;
}

int32_t DecodeRequestedHalf(EngineChannel* c, int32_t half) {
  half &= 1;
  void* buffer = c ? c->halfBuffer[half] : nullptr;
  if (!buffer) return 0;
  c->halfReady[half] = DecodeHalf(c, half, buffer, c->halfReady[half]);
  return 0;
}

int32_t LocateStreamInRegions(EngineChannel* c, int64_t position, Handle regionList) {
  if (!c) return -1;
  c->lateCounters[0] = c->lateCounters[1] = 0;
  c->refillPosition = Rescale(position < 0 ? 0 : position, c->sampleRate, c->sourceRate);
  int64_t start = 0, end = 0;
  int32_t index = regionList ? FindRegionAtPosition(c->refillPosition, &start, &end, regionList) : -1;
  bool takesInput = !c->renderState || c->renderState->inputChannels > 0;
  c->streaming = index >= 0 && takesInput ? 1 : 0;
  c->regionStart[0] = c->regionStart[1] = start;
  c->regionEnd[0] = c->regionEnd[1] = end;
  return index;
}

int64_t SetStreamCycleLoop(EngineChannel* c, int64_t position) {
  if (!c) return position;
  int64_t loopStart = 0, loopEnd = 0;
  if (gCycleMode && gCycleStopPoint.tick > gCycleStartPoint.tick && c->sampleRate > 0.0f) {
    loopStart = TickToSamplePosition(int32_t(gCycleStartPoint.tick), c->sampleRate);
    loopEnd = TickToSamplePosition(int32_t(gCycleStopPoint.tick), c->sampleRate);
  }
  float fileRate = c->sourceRate > 0.0f ? c->sourceRate : c->sampleRate;
  int64_t fileStart = Rescale(loopStart, c->sampleRate, fileRate);
  int64_t fileFrames = loopEnd > loopStart ? Rescale(loopEnd, c->sampleRate, fileRate) - fileStart : 0;
  if (fileFrames > 0 && c->inputBytesPerFrame > 0) {
    // Written only when they change: the walk may be reading them.
    if (c->loopStart != loopStart) c->loopStart = loopStart;
    if (c->loopEnd != loopEnd) c->loopEnd = loopEnd;
    if (c->loopBase != fileStart * c->inputBytesPerFrame) c->loopBase = fileStart * c->inputBytesPerFrame;
    if (c->loopLength != fileFrames * c->inputBytesPerFrame) c->loopLength = fileFrames * c->inputBytesPerFrame;
    c->loop = 1;
  } else if (c->loopLength > 0) {  // the cycle's loop is over (a loop of no length is none)
    c->loop = 0;
    c->loopLength = c->loopBase = 0;
    c->loopStart = c->loopEnd = 0;
  }
  int64_t length = c->loopEnd - c->loopStart;
  if (c->loop && length > 0 && position >= c->loopEnd) position = c->loopStart + (position - c->loopStart) % length;
  return position;
}

int64_t RelocateStream(EngineChannel* c, int64_t position) {
  if (!c) return 0;
  if (position < 0) position = 0;
  position = SetStreamCycleLoop(c, position);
  c->position = position;
  c->locatePosition = position;  // LocateStreamInRegions takes it to the file's rate
  RewindPluginAutomation(c, position);
  c->locatePending.store(1, std::memory_order_release);
  return position;
}

bool WaitForStreamsAfterLocate(uint32_t timeoutMillis) {
  bool marked = false;
  for (int32_t i = 0; i < gEngineChannelCount && i < kEngineChannelSlots; ++i) {
    const EngineChannel* c = gEngineChannelLists[i];
    if (c && !c->stopped && c->locatePending.load(std::memory_order_acquire)) marked = true;
  }
  if (!marked) return true;
  gRefillPending.store(1);
  UInt64 deadline = HostTimeNanos() + UInt64(timeoutMillis) * 1000000u;
  while (gRefillPending.load() != 0) {
    if (gTransportClock.flags.load() & kClockFlagHalted) return false;
    if (HostTimeNanos() >= deadline) return false;
    PauseThreadMicros(kLocatePollMicros);
  }
  return true;
}
