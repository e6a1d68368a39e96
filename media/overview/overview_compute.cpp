#include "media/overview/overview_compute.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "audio/engine/region_lookup.h"
#include "audio/streams/stream_media_hooks.h"
#include "audio/streams/stream_reads.h"
#include "media/overview/overview_blocks.h"
#include "media/overview/region_frame_reads.h"
#include "media/overview/sample_decoding.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "base/file_access.h"
#include "song/conductor/sample_position.h"
#include "song/documents/media_references.h"

namespace {

constexpr int32_t kReadBufferBytes = 65536;
constexpr UInt32 kYieldIntervalTicks = 6;
constexpr int32_t kTickBatch = 4096;  // tick positions looked up at a time

// One channel's tick in the making and its block.
struct ChannelScan {
  OverviewAppendState out;
  int32_t lo = 0, hi = 0;
  float flo = 0, fhi = 0;
  std::vector<int32_t> ints;  // the samples of the current read
  std::vector<float> floats;
};

struct Scan {
  OverviewSource* source;
  int16_t cls = 0;
  int32_t bytes = 2;     // bytes per sample
  int32_t shift = 16;    // the sample's width in bits
  int32_t frameBytes = 0;
  std::vector<ChannelScan> channels;
  int32_t tick = 1;          // the tick being filled
  int64_t tickEnd = 0;       // the position where it ends
  int64_t samplesInTick = 0;
  uint8_t* buffer = nullptr;
  UInt32 lastYield = 0;
  bool inPlace16 = false;  // 16-bit signed mono or stereo frames, scanned without decoding
  // The positions of the ticks from batchFirst on (batchCount of them; none after a yield,
  // which may have changed the song).
  std::vector<int64_t> batch = std::vector<int64_t>(kTickBatch);
  int32_t batchFirst = 0, batchCount = 0;
};

int64_t TickPosition(const Scan& s, int32_t tick) {
  return TickToSamplePositionInSong(tick, s.source->rate, reinterpret_cast<uint8_t*>(*s.source->song));
}

// Looks up the positions of a batch of ticks from tick on.
void LookUpTickBatch(Scan* s, int32_t tick) {
  int32_t count = int32_t(std::min<int64_t>(kTickBatch, int64_t(INT32_MAX) - tick + 1));
  TickRangeToSamplePositionsInSong(tick, count, s->source->rate, reinterpret_cast<uint8_t*>(*s->source->song),
                                   s->batch.data());
  s->batchFirst = tick;
  s->batchCount = count;
}

// The position of a tick the scan reaches in order, looked up a batch at a time.
inline int64_t NextTickPosition(Scan* s, int32_t tick) {
  if (tick < s->batchFirst || tick - s->batchFirst >= s->batchCount) LookUpTickBatch(s, tick);
  return s->batch[size_t(tick - s->batchFirst)];
}

void ResetPending(Scan* s) {
  for (ChannelScan& c : s->channels) {
    c.lo = INT32_MAX, c.hi = INT32_MIN;
    c.flo = 1.0f, c.fhi = -1.0f;
  }
  s->samplesInTick = 0;
}

int32_t Quantise(const Scan& s, int32_t v) {
  int64_t x = int64_t(v) * 256;
  if (s.cls == kFormatClassUnsigned) return int32_t((x + (int64_t(1) << (s.shift - 1))) >> s.shift) + 128;
  if (s.shift >= 32) return int32_t(x / (int64_t(1) << 32)) + 128;
  return int32_t(x >> s.shift) + 128;
}

int32_t QuantiseFloat(float v) { return int32_t(std::clamp(v, -1.0f, 1.0f) * 128.0f) + 128; }

bool ChannelIsSilent(const Scan& s, const ChannelScan& c) {
  return s.cls == kFormatClassFloat ? (c.flo == 0.0f && c.fhi == 0.0f) : (c.lo == 0 && c.hi == 0);
}

// Appends a channel's values at a tick, after the ticks since its last entry.
void AppendChannel(const Scan& s, ChannelScan* c, int32_t atTick) {
  int32_t ticks = atTick - c->out.lastTick;
  if (s.cls == kFormatClassFloat)
    AppendOverviewEntry(&c->out, ticks, QuantiseFloat(c->flo), QuantiseFloat(c->fhi));
  else
    AppendOverviewEntry(&c->out, ticks, Quantise(s, c->lo), Quantise(s, c->hi));
}

// A tick is complete: each channel that has waveform in it appends it (signed classes want
// more than one sample; a tick with fewer carries its values into the next).
void CompleteTick(Scan* s) {
  bool carry = s->samplesInTick == 0 ||
               (s->samplesInTick == 1 && (s->cls == kFormatClassSignedBig || s->cls == kFormatClassLittle));
  if (!carry) {
    for (ChannelScan& c : s->channels)
      if (!ChannelIsSilent(*s, c)) AppendChannel(*s, &c, s->tick);
    ResetPending(s);
  }
  ++s->tick;
  s->tickEnd = NextTickPosition(s, s->tick + 1);
}

// 16-bit mono and stereo audio, the common case, is scanned straight from the read, a whole
// read in one call: each piece of the read that lies in one tick goes through 16 lanes of
// running lowest and highest values, lane j holding channel j % channels, kept in whole
// vectors (never in memory) so that the loop runs on the processor's vector registers.
constexpr int kLanes = 16;
// The vector helpers are internal and always inlined, so how vectors are passed between
// functions without AVX never matters.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef int16_t Lanes16 __attribute__((vector_size(2 * kLanes)));
typedef int16_t Lanes8 __attribute__((vector_size(kLanes)));
typedef uint8_t Bytes32 __attribute__((vector_size(2 * kLanes)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));

inline __attribute__((always_inline)) Lanes16 Lower(Lanes16 a, Lanes16 b) { return a < b ? a : b; }
inline __attribute__((always_inline)) Lanes16 Higher(Lanes16 a, Lanes16 b) { return a > b ? a : b; }
inline __attribute__((always_inline)) Lanes8 Lower(Lanes8 a, Lanes8 b) { return a < b ? a : b; }
inline __attribute__((always_inline)) Lanes8 Higher(Lanes8 a, Lanes8 b) { return a > b ? a : b; }

// The lanes of one channel folded into lane 0 (mono) or lanes 0 and 1 (stereo): halves
// folded onto each other, first the two halves of the vector, then within the lower half.
template <int Channels>
inline __attribute__((always_inline)) void FoldLanes(Lanes16 l, Lanes16 h, Lanes8* lo, Lanes8* hi) {
  Lanes8 a = Lower(__builtin_shufflevector(l, l, 0, 1, 2, 3, 4, 5, 6, 7),
                   __builtin_shufflevector(l, l, 8, 9, 10, 11, 12, 13, 14, 15));
  Lanes8 b = Higher(__builtin_shufflevector(h, h, 0, 1, 2, 3, 4, 5, 6, 7),
                    __builtin_shufflevector(h, h, 8, 9, 10, 11, 12, 13, 14, 15));
  a = Lower(a, __builtin_shufflevector(a, a, 4, 5, 6, 7, 4, 5, 6, 7));
  b = Higher(b, __builtin_shufflevector(b, b, 4, 5, 6, 7, 4, 5, 6, 7));
  a = Lower(a, __builtin_shufflevector(a, a, 2, 3, 2, 3, 2, 3, 2, 3));
  b = Higher(b, __builtin_shufflevector(b, b, 2, 3, 2, 3, 2, 3, 2, 3));
  if (Channels == 1) {
    a = Lower(a, __builtin_shufflevector(a, a, 1, 1, 1, 1, 1, 1, 1, 1));
    b = Higher(b, __builtin_shufflevector(b, b, 1, 1, 1, 1, 1, 1, 1, 1));
  }
  *lo = a, *hi = b;
}

template <bool Little>
inline __attribute__((always_inline)) Lanes16 LoadLanes(const uint8_t* p) {
  Bytes32 b;
  std::memcpy(&b, p, sizeof b);
  if (!Little)
    b = __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 17, 16, 19, 18, 21, 20, 23,
                                22, 25, 24, 27, 26, 29, 28, 31, 30);
  return reinterpret_cast<Lanes16>(b);
}

template <bool Little>
inline __attribute__((always_inline)) int16_t Sample16(const uint8_t* p) {
  return Little ? int16_t(p[0] | (p[1] << 8)) : int16_t((p[0] << 8) | p[1]);
}

// The n samples at p (whole frames of 1 or 2 interleaved channels) join each channel's
// lowest and highest value so far (lane j of lo and hi holds channel j).
template <bool Little, int Channels>
inline __attribute__((always_inline)) void Join16(const uint8_t* p, int32_t n, Lanes8* lo, Lanes8* hi) {
  if (n < kLanes) {
    for (int32_t i = 0; i < n; ++i) {
      int16_t v = Sample16<Little>(p + 2 * i);
      int32_t j = i & (Channels - 1);
      (*lo)[j] = v < (*lo)[j] ? v : (*lo)[j];
      (*hi)[j] = v > (*hi)[j] ? v : (*hi)[j];
    }
    return;
  }
  Lanes16 l = LoadLanes<Little>(p), h = l;
  int32_t i = kLanes;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    Lanes16 a = LoadLanes<Little>(p + 2 * i), b = LoadLanes<Little>(p + 2 * (i + kLanes));
    l = Lower(l, Lower(a, b));
    h = Higher(h, Higher(a, b));
  }
  // The rest as whole vectors, the last one ending at the end: samples seen twice change no
  // extreme, and n - kLanes starts a frame (kLanes is a multiple of the channel count).
  if (i + kLanes <= n) {
    Lanes16 a = LoadLanes<Little>(p + 2 * i);
    l = Lower(l, a), h = Higher(h, a);
    i += kLanes;
  }
  if (i < n) {
    Lanes16 a = LoadLanes<Little>(p + 2 * (n - kLanes));
    l = Lower(l, a), h = Higher(h, a);
  }
  Lanes8 fl, fh;
  FoldLanes<Channels>(l, h, &fl, &fh);
  *lo = Lower(*lo, fl), *hi = Higher(*hi, fh);
}

// Ticks of 16-bit audio that every channel appends as a data entry, held back to be appended
// together: each channel's entries of the ticks from first on.
constexpr int32_t kHeldTicks = 512;
template <int Channels>
struct HeldEntries {
  int32_t first = 0, count = 0;
  uint8_t entries[Channels][2 * kHeldTicks];
};

template <int Channels>
inline void AppendHeld(ChannelScan* ch, HeldEntries<Channels>* held) {
  if (held->count == 0) return;
  for (int32_t j = 0; j < Channels; ++j) {
    OverviewAppendState* out = &ch[j].out;
    const uint8_t* e = held->entries[j];
    // The first entry follows the channel's last, after any ticks it had no waveform in.
    AppendOverviewEntry(out, held->first - out->lastTick, e[0], e[0] + e[1]);
    AppendOverviewDataEntries(out, e + 2, held->count - 1);
  }
  held->count = 0;
}

// Walks a read of 16-bit frames tick by tick, the tick's values kept in vector registers
// (16 bits hold every value, INT16_MAX and INT16_MIN standing for none yet). A tick is
// complete as in CompleteTick: one with more than one sample appends each channel that is
// not silent, quantised as Quantise does for 16 bits. Ticks in which no channel is silent,
// the common case, are held and appended together.
template <bool Little, int Channels>
inline __attribute__((always_inline)) void Walk16Body(Scan* s, const uint8_t* p, int64_t position, int32_t frames) {
  ChannelScan* ch = s->channels.data();
  const Lanes8 none = Lanes8{} + int16_t(INT16_MAX);
  Lanes8 lo = none, hi = ~none;
  for (int32_t j = 0; j < Channels; ++j) {
    lo[j] = int16_t(std::clamp<int32_t>(ch[j].lo, INT16_MIN, INT16_MAX));
    hi[j] = int16_t(std::clamp<int32_t>(ch[j].hi, INT16_MIN, INT16_MAX));
  }
  HeldEntries<Channels> held;
  int64_t samples = s->samplesInTick, end = s->tickEnd - position;
  int32_t tick = s->tick;
  int32_t i = 0;
  while (i < frames) {
    int32_t k = int32_t(std::min<int64_t>(frames - i, end - i));
    if (k > 0) {
      Join16<Little, Channels>(p + int64_t(i) * 2 * Channels, k * Channels, &lo, &hi);
      samples += k;
      i += k;
    }
    if (i < end) continue;
    if (samples > 1) {
      Lanes8 quiet = (lo | hi) == 0, qlo = (lo >> 8) + 128, qhi = (hi >> 8) + 128;
      bool anyQuiet = false;
      for (int32_t j = 0; j < Channels; ++j) anyQuiet = anyQuiet || quiet[j];
      if (!anyQuiet) {
        if (held.count == kHeldTicks) AppendHeld(ch, &held);
        if (held.count == 0) held.first = tick;
        Bytes8 e = __builtin_convertvector(__builtin_shufflevector(qlo, qhi - qlo, 0, 8, 1, 9, 2, 10, 3, 11), Bytes8);
        uint8_t bytes[sizeof e];
        std::memcpy(bytes, &e, sizeof e);
        for (int32_t j = 0; j < Channels; ++j) std::memcpy(&held.entries[j][2 * held.count], bytes + 2 * j, 2);
        ++held.count;
      } else {
        AppendHeld(ch, &held);
        for (int32_t j = 0; j < Channels; ++j)
          if (!quiet[j]) AppendOverviewEntry(&ch[j].out, tick - ch[j].out.lastTick, qlo[j], qhi[j]);
      }
      lo = none, hi = ~none;
      samples = 0;
    }
    ++tick;
    end = NextTickPosition(s, tick + 1) - position;
  }
  AppendHeld(ch, &held);
  for (int32_t j = 0; j < Channels; ++j) ch[j].lo = lo[j], ch[j].hi = hi[j];
  s->samplesInTick = samples;
  s->tick = tick;
  s->tickEnd = end + position;
}

__attribute__((target_clones("avx2", "default"))) void Walk16Big(Scan* s, const uint8_t* p, int64_t position,
                                                                int32_t frames) {
  if (s->channels.size() == 1) Walk16Body<false, 1>(s, p, position, frames);
  else Walk16Body<false, 2>(s, p, position, frames);
}

__attribute__((target_clones("avx2", "default"))) void Walk16Little(Scan* s, const uint8_t* p, int64_t position,
                                                                   int32_t frames) {
  if (s->channels.size() == 1) Walk16Body<true, 1>(s, p, position, frames);
  else Walk16Body<true, 2>(s, p, position, frames);
}

// Splits a read into one array per channel of sample values (all frames of the read).
template <class Reader>
void DecodeFrames(Scan* s, const uint8_t* p, int32_t frames) {
  size_t channels = s->channels.size();
  for (size_t c = 0; c < channels; ++c) {
    const uint8_t* q = p + c * s->bytes;
    typename Reader::Value* out;
    if constexpr (std::is_same_v<typename Reader::Value, float>) out = s->channels[c].floats.data();
    else out = s->channels[c].ints.data();
    for (int32_t f = 0; f < frames; ++f) out[f] = Reader::Get(q + int64_t(f) * s->frameBytes);
  }
}

template <int Bytes, bool Little, bool Unsigned>
void DecodeIntFrames(Scan* s, const uint8_t* p, int32_t frames) {
  DecodeFrames<IntSample<Bytes, Little, Unsigned>>(s, p, frames);
}

void DecodeRead(Scan* s, const uint8_t* p, int32_t frames) {
  bool little = s->cls == kFormatClassLittle, unsig = s->cls == kFormatClassUnsigned;
  if (s->cls == kFormatClassFloat) return DecodeFrames<FloatSample>(s, p, frames);
  switch (s->bytes * 4 + (little ? 1 : 0) + (unsig ? 2 : 0)) {
    case 4: return DecodeIntFrames<1, false, false>(s, p, frames);
    case 5: return DecodeIntFrames<1, true, false>(s, p, frames);
    case 6: return DecodeIntFrames<1, false, true>(s, p, frames);
    case 8: return DecodeIntFrames<2, false, false>(s, p, frames);
    case 9: return DecodeIntFrames<2, true, false>(s, p, frames);
    case 10: return DecodeIntFrames<2, false, true>(s, p, frames);
    case 12: return DecodeIntFrames<3, false, false>(s, p, frames);
    case 13: return DecodeIntFrames<3, true, false>(s, p, frames);
    case 14: return DecodeIntFrames<3, false, true>(s, p, frames);
    case 16: return DecodeIntFrames<4, false, false>(s, p, frames);
    case 17: return DecodeIntFrames<4, true, false>(s, p, frames);
    default: return DecodeIntFrames<4, false, true>(s, p, frames);
  }
}

template <typename T>
void MinMax(const T* v, int32_t n, T* lo, T* hi) {
  T a = *lo, b = *hi;
  for (int32_t i = 0; i < n; ++i) {
    a = v[i] < a ? v[i] : a;
    b = v[i] > b ? v[i] : b;
  }
  *lo = a, *hi = b;
}

// Frames from..from + n of the decoded read (or of silence) join each channel's tick.
void ScanChunk(Scan* s, bool silent, int32_t from, int32_t n) {
  for (ChannelScan& c : s->channels) {
    if (silent) {
      c.lo = std::min(c.lo, 0), c.hi = std::max(c.hi, 0);
      c.flo = std::min(c.flo, 0.0f), c.fhi = std::max(c.fhi, 0.0f);
    } else if (s->cls == kFormatClassFloat) {
      MinMax(c.floats.data() + from, n, &c.flo, &c.fhi);
    } else {
      MinMax(c.ints.data() + from, n, &c.lo, &c.hi);
    }
  }
}

// Walks a read (decoded, or silence) tick by tick.
void WalkFrames(Scan* s, int64_t position, bool silent, int32_t frames) {
  if (!silent && s->inPlace16) {
    if (s->cls == kFormatClassLittle) Walk16Little(s, s->buffer, position, frames);
    else Walk16Big(s, s->buffer, position, frames);
    return;
  }
  if (!silent) DecodeRead(s, s->buffer, frames);
  int32_t i = 0;
  while (i < frames) {
    int32_t k = int32_t(std::min<int64_t>(frames - i, s->tickEnd - (position + i)));
    if (k > 0) {
      ScanChunk(s, silent, i, k);
      s->samplesInTick += k;
      i += k;
    }
    if (position + i >= s->tickEnd) CompleteTick(s);
  }
}

OSErr ReadFrames(Scan* s, const uint8_t* region, int64_t first, int32_t count, int32_t* got, bool* silent) {
  return ReadOverviewRegionFrames(region, first, count, s->frameBytes, s->buffer, got, silent);
}

// After a block really read: a background computation yields now and then.
bool KeepGoing(Scan* s) {
  if (!s->source->yield || TickCount() - s->lastYield <= kYieldIntervalTicks) return true;
  bool go = s->source->yield(s->source);
  s->lastYield = TickCount();
  s->batchCount = 0;
  return go;
}

OSErr ScanRange(Scan* s, int64_t position, int64_t endPosition) {
  int32_t framesPerRead = kReadBufferBytes / s->frameBytes;
  while (position < endPosition) {
    int64_t start = 0, end = 0;
    int32_t index = FindRegionAtPosition(position, &start, &end, s->source->regions);
    if (index < 0) break;
    const uint8_t* region = reinterpret_cast<const uint8_t*>(*s->source->regions) + index * kRegionSize;
    if (region[kRegionBytesPerFrameAt] != s->frameBytes) return kOverviewNoFrameSize;
    int32_t count = int32_t(std::min<int64_t>({framesPerRead, end - position, endPosition - position}));
    int32_t got = 0;
    bool silent = false;
    OSErr err = ReadFrames(s, region, position - start, count, &got, &silent);
    if (err != noErr) return err;
    if (got == 0) break;
    WalkFrames(s, position, silent, got);
    position += got;
    if (!silent && !KeepGoing(s)) return kOverviewJobGaveUp;
  }
  return noErr;
}

OSErr PrepareScan(Scan* s) {
  s->cls = ClassifySampleFormat(s->source->encoding, s->source->bits);
  if (s->cls == kFormatClassForeign) return kOverviewUnreadableFormat;
  s->bytes = (s->source->bits + 7) / 8;
  s->shift = s->bytes * 8;
  if (!s->source->regions || CountAudioRegions(s->source->regions) == 0 || !(s->source->rate > 0)) return paramErr;
  s->frameBytes = reinterpret_cast<const uint8_t*>(*s->source->regions)[kRegionBytesPerFrameAt];
  int32_t channels = std::max<int16_t>(s->source->channels, 1);
  if (s->frameBytes == 0 || s->frameBytes < channels * s->bytes) return kOverviewNoFrameSize;
  s->channels.resize(size_t(channels));
  s->inPlace16 = s->bytes == 2 && channels <= 2 && s->frameBytes == 2 * channels &&
                 (s->cls == kFormatClassSignedBig || s->cls == kFormatClassLittle);
  int32_t framesPerRead = kReadBufferBytes / s->frameBytes;
  for (ChannelScan& c : s->channels) {
    if (s->cls == kFormatClassFloat) c.floats.resize(size_t(framesPerRead));
    else c.ints.resize(size_t(framesPerRead));
    c.out.block = NewOverviewBlock(int16_t(channels));
    if (!c.out.block) return memFullErr;
    c.out.capacity = kOverviewNewBlockBytes;
  }
  return noErr;
}

// Ends every block, links them in channel order; the first is the chain.
Handle FinishChain(Scan* s, int32_t endTick) {
  // A tick cut by the end of the audio shows what it holds; the entry after the last tick is
  // the one not in use.
  for (ChannelScan& c : s->channels) {
    if (s->samplesInTick > 0 && s->tick < endTick && !ChannelIsSilent(*s, c)) AppendChannel(*s, &c, s->tick);
    AppendOverviewSilence(&c.out, std::max(endTick - c.out.lastTick, 1));
    FinishOverviewBlock(&c.out);
  }
  for (size_t i = 0; i + 1 < s->channels.size(); ++i)
    if (s->channels[i].out.block) SetOverviewBlockNext(s->channels[i].out.block, s->channels[i + 1].out.block);
  return s->channels[0].out.block;
}

bool AnyBlockLost(const Scan& s) {
  for (const ChannelScan& c : s.channels)
    if (!c.out.block) return true;
  return false;
}

void DisposeScanBlocks(Scan* s) {
  for (ChannelScan& c : s->channels) {
    if (c.out.block) DisposeHandle(c.out.block);
    c.out.block = Handle();
  }
}

}  // namespace

int64_t OverviewAudioFrames(Handle regions) {
  if (!regions) return 0;
  int64_t start = 0, end = 0;
  FindRegionAtPosition(kOpenRegionEnd, &start, &end, regions);
  return end;
}

int32_t OverviewAudioEndTick(const OverviewSource& source) {
  int64_t frames = OverviewAudioFrames(source.regions);
  if (frames <= 0 || !source.song) return 1;
  uint8_t* song = reinterpret_cast<uint8_t*>(*source.song);
  // The first tick whose start lies at or after the end of the audio.
  int32_t lo = 1, hi = 2;
  while (TickToSamplePositionInSong(hi, source.rate, song) < frames && hi < INT32_MAX / 2) hi *= 2;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (TickToSamplePositionInSong(mid, source.rate, song) < frames) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int32_t ResolveOverviewEndTick(const OverviewSource& source, int32_t endTick) {
  int32_t length = OverviewAudioEndTick(source);
  if (endTick == 0 || endTick > length) endTick = length;
  return std::max(endTick, 1);
}

OSErr ComputeOverviewChain(OverviewSource* source, int32_t startTick, int32_t endTick, Handle* chain) {
  *chain = Handle();
  if (!source || !source->song) return paramErr;
  Scan s;
  s.source = source;
  OSErr err = PrepareScan(&s);
  std::vector<uint8_t> buffer(kReadBufferBytes);
  s.buffer = buffer.data();
  startTick = std::max(startTick, 1);
  endTick = std::max(ResolveOverviewEndTick(*source, endTick), startTick);
  if (err == noErr) {
    for (ChannelScan& c : s.channels) c.out.lastTick = startTick - 1;
    ResetPending(&s);
    s.tick = startTick;
    s.tickEnd = TickPosition(s, startTick + 1);
    s.lastYield = TickCount();
    int64_t endPosition = std::min(TickPosition(s, endTick), OverviewAudioFrames(source->regions));
    err = ScanRange(&s, TickPosition(s, startTick), endPosition);
  }
  if (err == noErr) *chain = FinishChain(&s, endTick);
  if (err == noErr && AnyBlockLost(s)) err = memFullErr;
  if (err != noErr) {
    DisposeScanBlocks(&s);
    *chain = Handle();
  }
  return err;
}
