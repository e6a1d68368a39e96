#include "media/jukebox/jukebox_decode_ahead.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_channels.h"
#include "audio/streams/stream_decoders.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "media/sound_converter_source.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/media_samples.h"
#include "platform/system/host_time.h"
#include "platform/threads/host_threads.h"
#include "platform/threads/word_waits.h"

JukeboxDecodeRing gJukeboxDecodeRing;

namespace {

constexpr uint32_t kChunkFrames = 16384;      // frames the worker decodes at a time
constexpr int32_t kSampleHandleBytes = 65536; // the media sample handle, grown for a larger one
constexpr uint64_t kWorkerNap = 50000000;     // ns a worker with nothing to do waits at most
constexpr uint32_t kWorkerEndMillis = 2000;   // the bounded wait for the worker at a close
constexpr int32_t kMostEmptyFills = 64;       // fills without output before the source counts as ended
// Frames decoded before a resume frame and dropped: a decoder that starts within a stream
// (an MP3 frame takes data from the frames before it) sounds right from there on.
constexpr int64_t kPrerollFrames = 8192;

struct DecodeAhead {
  EngineChannel* channel = nullptr;
  uint8_t* ring = nullptr;   // the slot's decoding buffer, locked while it is read
  uint64_t capacity = 0;     // whole frames
  uint32_t frameBytes = 0;   // of the output
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> wake{0};
  uint8_t lastEmpty = 0;       // the engine's previous half found nothing at the end
  SoundConverter converter = nullptr;
  ConverterMediaSource media;
  MediaSampleReader reader = nullptr;
  Handle scratch;              // one chunk of output
  uint32_t chunkBytes = 0;
  uint64_t skipBytes = 0;      // output before the start frame, dropped
  int64_t startTime = 0;       // the start frame in the media's time
  double ratio = 1.0;          // output frames per input frame
  bool firstSample = true;
  int32_t emptyFills = 0;
  HostThread worker;
  bool running = false;
};

DecodeAhead gDecode;

// The worker writes `written` and `ended`, the engine's decode procedure `read` and `underruns`.
JukeboxDecodeRing& gRing = gJukeboxDecodeRing;

// The converter sample source's fetch: the reader's next sample; the last one ends the media
// there, so that the converter drains its decoder after it.
OSErr FetchJukeboxSample(void*, Handle samples, int32_t maxSize, int64_t time, int32_t* size, int64_t* sampleTime,
                         int32_t* durationPerSample, int32_t* sampleCount) {
  OSErr err = GetMediaSample(gDecode.reader, samples, maxSize, time, size, sampleTime, durationPerSample, sampleCount);
  if (err == kMediaSampleTooLarge) err = GetMediaSample(gDecode.reader, samples, 0, time, size, sampleTime,
                                                        durationPerSample, sampleCount);
  if (err != noErr) return err;
  if (gDecode.firstSample) {  // a seek lands at or before the start frame: what lies before it is dropped
    gDecode.firstSample = false;
    int64_t before = std::max<int64_t>(gDecode.startTime - *sampleTime, 0);
    gDecode.skipBytes = uint64_t(std::llround(double(before) * gDecode.ratio)) * gDecode.frameBytes;
  }
  if (IsLastMediaSample(gDecode.reader)) gDecode.media.endTime = *sampleTime + int64_t(*durationPerSample) * *sampleCount;
  return noErr;
}

uint64_t FreeBytes() {
  uint64_t held = gRing.written.load(std::memory_order_acquire) - gRing.read.load(std::memory_order_acquire);
  return gDecode.capacity * gDecode.frameBytes - held;
}

void PutIntoRing(const uint8_t* from, uint64_t bytes) {
  uint64_t size = gDecode.capacity * gDecode.frameBytes;
  uint64_t at = gRing.written.load(std::memory_order_relaxed);
  for (uint64_t done = 0; done < bytes;) {
    uint64_t offset = (at + done) % size;
    uint64_t n = std::min(bytes - done, size - offset);
    std::memcpy(gDecode.ring + offset, from + done, size_t(n));
    done += n;
  }
  gRing.written.store(at + bytes, std::memory_order_release);
}

// One chunk decoded into the ring (the caller made sure it fits).
void DecodeChunk() {
  uint32_t bytes = 0, frames = 0, flags = 0;
  auto* out = reinterpret_cast<uint8_t*>(HandleData(gDecode.scratch));
  SoundConverterFillBuffer(gDecode.converter, FillConverterBufferFromMedia, &gDecode.media, out, gDecode.chunkBytes,
                           &bytes, &frames, &flags);
  bytes -= bytes % gDecode.frameBytes;
  uint64_t skip = std::min<uint64_t>(gDecode.skipBytes, bytes);
  gDecode.skipBytes -= skip;
  if (bytes > skip) PutIntoRing(out + skip, bytes - skip);
  gDecode.emptyFills = bytes == 0 ? gDecode.emptyFills + 1 : 0;
  if (bytes == 0 && (!gDecode.media.moreData || gDecode.emptyFills >= kMostEmptyFills))
    gRing.ended.store(1, std::memory_order_release);
}

bool CanDecode() { return !gRing.ended.load(std::memory_order_acquire) && FreeBytes() >= gDecode.chunkBytes; }

void* RunDecodeWorker(void*) {
  while (!gDecode.stop.load(std::memory_order_acquire)) {
    uint32_t seen = gDecode.wake.load(std::memory_order_acquire);
    if (CanDecode()) {
      DecodeChunk();
      continue;
    }
    WaitOnWordUntil(gDecode.wake, seen, HostTimeNanos() + kWorkerNap);
  }
  return nullptr;
}

// The engine's decode procedure: the half from the ring, silence for what it lacks.
int16_t CopyDecodedHalf(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag) {
  if (channel != gDecode.channel || !gDecode.ring || !destination || half < 0 || half > 1) return -50;
  uint64_t want = uint64_t(std::max(channel->decodedBlockBytes, 0));
  uint64_t size = gDecode.capacity * gDecode.frameBytes;
  uint64_t from = gRing.read.load(std::memory_order_relaxed);
  bool ended = gRing.ended.load(std::memory_order_acquire);
  uint64_t held = gRing.written.load(std::memory_order_acquire) - from;
  uint64_t n = std::min(held, want);
  auto* to = static_cast<uint8_t*>(destination);
  for (uint64_t done = 0; done < n;) {
    uint64_t offset = (from + done) % size;
    uint64_t piece = std::min(n - done, size - offset);
    std::memcpy(to + done, gDecode.ring + offset, size_t(piece));
    done += piece;
  }
  if (n < want) std::memset(to + n, 0, size_t(want - n));
  gRing.read.store(from + n, std::memory_order_release);
  gDecode.wake.fetch_add(1, std::memory_order_acq_rel);
  WakeWordWaiters(gDecode.wake, false);
  if (n < want && !ended) gRing.underruns.fetch_add(1, std::memory_order_relaxed);
  if (ended && n < want && endFlag) *endFlag = 1;
  if (ended && n == 0 && gDecode.lastEmpty) channel->stopped = 1;  // both halves played out
  gDecode.lastEmpty = ended && n == 0;
  return 0;
}

void CloseDecoding() {
  if (gDecode.running) {
    gDecode.stop.store(true, std::memory_order_release);
    gDecode.wake.fetch_add(1, std::memory_order_acq_rel);
    WakeWordWaiters(gDecode.wake, true);
    if (CollectHostThreadWithin(&gDecode.worker, kWorkerEndMillis)) gDecode.running = false;
  }
  if (gDecode.running) return;  // a worker that did not end keeps what it uses
  if (gDecode.converter) SoundConverterClose(gDecode.converter);
  if (gDecode.reader) CloseMediaSampleReader(gDecode.reader);
  if (gDecode.media.samples) DisposeHandle(gDecode.media.samples);
  if (gDecode.scratch) DisposeHandle(gDecode.scratch);
  gDecode.converter = nullptr;
  gDecode.reader = nullptr;
  gDecode.media = ConverterMediaSource();
  gDecode.scratch = Handle();
  gDecode.channel = nullptr;
  gDecode.ring = nullptr;
  gDecode.stop.store(false);
}

SoundComponentData SoundSide(OSType format, int16_t channels, int16_t bits, double rate) {
  SoundComponentData side;
  side.format = format;
  side.numChannels = channels;
  side.sampleSize = bits;
  side.sampleRate = uint32_t(std::clamp(rate, 1.0, 65535.0) * 65536.0);
  return side;
}

// The slot's sound as the converter's input.
SoundComponentData SlotInput(const JukeboxPlayer& p) {
  return SoundSide(p.format, p.channels, 16, double(p.sampleRate));
}

// The media's samples from the start frame on, through the converter to the channel's form.
int16_t BeginDecoding(const JukeboxPlayer& p, EngineChannel* channel, double startSeconds) {
  double outRate = channel->device ? channel->device->sampleRate : channel->sampleRate;
  bool floats = channel->outputWidth > 16;
  int16_t channels = channel->frameChannels > 1 ? 2 : 1;
  SoundComponentData in = SlotInput(p), out = SoundSide(floats ? FourCC("fl32") : FourCC("sowt"), channels,
                                                        floats ? 32 : 16, outRate);
  if (OSErr err = SoundConverterOpen(&in, &out, &gDecode.converter)) return err;
  if (OSErr err = SoundConverterBeginConversion(gDecode.converter)) return err;
  if (OSErr err = OpenMediaSampleReader(p.movie, &gDecode.reader)) return err;
  gDecode.frameBytes = uint32_t((floats ? 4 : 2) * channels);
  gDecode.ratio = outRate / double(p.sampleRate);
  gDecode.chunkBytes = kChunkFrames * gDecode.frameBytes;
  gDecode.startTime = int64_t(std::llround(startSeconds * double(p.sampleRate)));
  gDecode.media = ConverterMediaSource();
  gDecode.media.samples = NewHandle(kSampleHandleBytes);
  gDecode.scratch = NewHandle(Size(gDecode.chunkBytes));
  if (!gDecode.media.samples || !gDecode.scratch) return memFullErr;
  gDecode.media.fetch = FetchJukeboxSample;
  gDecode.media.currentTime = std::max<int64_t>(gDecode.startTime - kPrerollFrames, 0);
  gDecode.media.endTime = std::numeric_limits<int64_t>::max();
  gDecode.media.maxSampleSize = kSampleHandleBytes;
  gDecode.media.compressed = 1;
  gDecode.media.data.desc = in;
  gDecode.firstSample = true;
  gDecode.skipBytes = 0;
  gDecode.emptyFills = 0;
  return noErr;
}

// The ring: the slot's decoding buffer, grown (here, on the main thread) to hold two of the
// channel's halves and two chunks.
int16_t TakeRing(JukeboxPlayer& p, EngineChannel* channel) {
  uint64_t least = 2 * uint64_t(std::max(channel->decodedBlockBytes, 0)) + 2 * uint64_t(gDecode.chunkBytes);
  if (uint64_t(GetHandleSize(p.decodeBuffer)) < least) {
    HUnlock(p.decodeBuffer);
    SetHandleSize(p.decodeBuffer, Size(least));
    if (MemError() != noErr) return MemError();
  }
  HLock(p.decodeBuffer);
  gDecode.ring = reinterpret_cast<uint8_t*>(HandleData(p.decodeBuffer));
  gDecode.capacity = uint64_t(GetHandleSize(p.decodeBuffer)) / gDecode.frameBytes;
  gRing.written.store(0);
  gRing.read.store(0);
  gRing.ended.store(0);
  gDecode.lastEmpty = 0;
  return noErr;
}

// Before the engine fills its first halves: the ring holds two of them, or the whole sound.
void FillRingAhead(EngineChannel* channel) {
  uint64_t wanted = 2 * uint64_t(std::max(channel->decodedBlockBytes, 0));
  while (CanDecode() && gRing.written.load() < wanted) DecodeChunk();
}

}  // namespace

uint32_t JukeboxDecodeBufferBytes(float rate, int16_t channels) {
  return (uint32_t(std::max(rate, 0.0f)) * 4u + 4000u) * uint32_t(std::max<int16_t>(channels, 1));
}

bool OpenJukeboxVariableDecoding(JukeboxPlayer& p) {
  if (!p.movie || p.format == 0 || p.format == FourCC("????") || p.channels < 1 || p.channels > 2 || !(p.sampleRate >= 1.0f && p.sampleRate < 65536.0f)) return false;
  SoundComponentData in = SlotInput(p), out = SoundSide(FourCC("sowt"), p.channels, 16, double(p.sampleRate));
  SoundConverter probe = nullptr;
  if (SoundConverterOpen(&in, &out, &probe) != noErr) return false;  // a format it cannot decode
  SoundConverterClose(probe);
  p.decodeBuffer = NewHandle(Size(JukeboxDecodeBufferBytes(p.sampleRate, p.channels)));
  if (!p.decodeBuffer) return false;
  p.bits = 16;
  p.bytes = JukeboxDecodeBufferBytes(p.sampleRate, p.channels);
  p.dataOffset = 0;
  p.state = kJukeboxSlotDecoding;
  return true;
}

int16_t OpenJukeboxDecodedSource(EngineChannel* channel, const AudioFileDescription* description, int32_t) {
  JukeboxPlayer& p = gJukebox.player[0];
  if (!channel || !description || p.state != kJukeboxSlotDecoding || !p.decodeBuffer || !p.movie) return -50;
  CloseDecoding();
  if (gDecode.running) return fBsyErr;
  int16_t err = BeginDecoding(p, channel, description->startSeconds);
  if (err == noErr) err = TakeRing(p, channel);
  if (err == noErr) {
    gDecode.channel = channel;
    FillRingAhead(channel);
    err = int16_t(StartHostThread(&gDecode.worker, RunDecodeWorker, nullptr) == 0 ? 0 : memFullErr);
    gDecode.running = err == noErr;
  }
  if (err != noErr) {
    CloseDecoding();
    return err;
  }
  channel->decodeProc = CopyDecodedHalf;
  channel->decodeKind = kDecodeKindOwn;
  return 0;
}

bool EndJukeboxDecoding() {
  CloseDecoding();
  return !gDecode.running;
}

void CloseJukeboxDecodedSource(EngineChannel* channel) {
  if (channel && channel == gDecode.channel) CloseDecoding();
}
