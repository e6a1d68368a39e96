// Feeds arbitrary bytes to the Sound Converter as a stream of a compressed or foreign format
// (the first byte picks the format, the next one the WAVE block's length): every fill must
// write no more than it was asked for and answer within the buffer. The decoder library's
// large blocks are kept from input to input (fuzz_decoder_blocks.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/quicktime/sound_converter.h"

namespace {

// Output is asked for in blocks of 64 KB: with smaller ones, a stream that decodes to much
// more than it takes in (a low-rate MP3 resampled up) leaves megabytes waiting in the
// converter, and moving them along for every block cost more than the decoding.
constexpr uint32_t kBlock = 65536;

struct Feed {
  const uint8_t* data;
  size_t size;
  size_t at;
  ExtendedSoundComponentData offer;
};

bool Supply(SoundComponentData** out, void* refCon) {
  auto* f = static_cast<Feed*>(refCon);
  size_t n = f->size - f->at < 997 ? f->size - f->at : 997;
  f->offer.desc.flags = kExtendedSoundData;
  f->offer.desc.buffer = const_cast<uint8_t*>(f->data + f->at);
  f->offer.bufferSize = int32_t(n);
  f->offer.bufferFlags = n < 997 ? kExtendedSoundBufferEndOfStream : 0;
  f->at += n;
  *out = &f->offer.desc;
  return true;
}

// The format the first byte picks (index into the list, plus 8 for two channels). AAC is
// picked only when the byte's high half is 0 as well (the seeds' 0x05 and 0x0d), 'alaw' for
// the other fifteen: the AAC decoder makes and clears blocks of 550 KB for every stream and
// for nearly every bad packet, and under the sanitizers each is a fresh mapping whose pages
// fault in one by one (15 to 40 ms a stream here); the converter's own code takes AAC the
// way it takes MP3 and FLAC, which are fed at the full rate.
OSType PickFormat(uint8_t first) {
  const OSType formats[] = {FourCC("flac"), FourCC(".mp3"), FourCC("ima4"), FourCC("ulaw"), FourCC("sowt"),
                            FourCC("aac "), FourCC("in24"), FourCC("fl32")};
  OSType format = formats[first % 8];
  return format == FourCC("aac ") && (first >> 4) != 0 ? FourCC("alaw") : format;
}

// Whether a WAVE block is offered: only for the codecs WAVE files carry in practice (PCM,
// float, the ADPCMs, the G.711 laws, MPEG audio, extensible). The program's streams hand the
// converter no WAVE block at all today, and the decoders of the rarer tags (WMA above all) make
// and clear blocks of several hundred kilobytes for every stream, 130 to 400 ms of a run each
// under the sanitizers, which left the target's speed to the corpus it happened to grow.
bool OffersWaveBlock(const uint8_t* wave, size_t bytes) {
  uint16_t tag = uint16_t(wave[0] | (wave[1] << 8));
  if (tag == 0xFFFE && bytes >= 26) tag = uint16_t(wave[24] | (wave[25] << 8));  // extensible: its own tag
  for (uint16_t known : {0x0001, 0x0002, 0x0003, 0x0006, 0x0007, 0x0011, 0x0050, 0x0055, 0xFFFE})
    if (tag == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  SoundComponentData in{}, out{};
  in.format = PickFormat(data[0]);
  in.numChannels = int16_t(1 + (data[0] >> 3 & 1));
  in.sampleSize = 16;
  in.sampleRate = 44100u << 16;
  out = in;
  out.format = FourCC("NONE");
  out.numChannels = 2;
  SoundConverter c = nullptr;
  if (SoundConverterOpen(&in, &out, &c) != 0) return 0;
  size_t waveBytes = data[1] % 40;
  if (waveBytes >= 16 && waveBytes + 2 <= size && OffersWaveBlock(data + 2, waveBytes)) SoundConverterSetInfo(c, kSoundConverterInfoWave, data + 2, uint32_t(waveBytes));
  if (SoundConverterBeginConversion(c) == 0) {
    Feed feed{data, size, 2, {}};
    // One block for the process: filling a fresh one for every input cost more than the
    // conversion. Only the guard bytes past its end are set again.
    static std::vector<uint8_t> block(kBlock + 16);
    std::memset(block.data() + kBlock, 0x5A, 16);
    for (int i = 0; i < 64; ++i) {
      uint32_t bytes = 0, frames = 0, flags = 0;
      SoundConverterFillBuffer(c, Supply, &feed, block.data(), kBlock, &bytes, &frames, &flags);
      if (bytes > kBlock || block[kBlock] != 0x5A) std::abort();
      if (flags && feed.at >= size) break;
    }
  }
  SoundConverterClose(c);
  return 0;
}
