#include "audio/streams/stream_media_hooks.h"

#include <cstring>

#include "audio/engine/engine_channels.h"

StreamMediaHooks gStreamMediaHooks = {};

namespace {

// Compressed 8-bit codes: their bytes are no samples.
bool IsCompressedFormat(OSType format) {
  return format == FourCC("ACE2") || format == FourCC("ACE8") || format == FourCC("MAC3") || format == FourCC("MAC6");
}

}  // namespace

// The rules in their order: the compressed codes and widths above 32 bits, offset binary, any
// other 8-bit code but 'lpcm' (before the little-endian codes), then the code alone.
int16_t ClassifySampleFormat(OSType format, int16_t width) {
  if (IsCompressedFormat(format) || width > 32) return kFormatClassForeign;
  if (format == 0 || format == FourCC("raw ")) return kFormatClassUnsigned;
  if (width == 8 && format != FourCC("lpcm")) return kFormatClassSignedBig;
  switch (format) {
    case FourCC("NONE"):
    case FourCC("in24"):
    case FourCC("twos"): return kFormatClassSignedBig;
    case FourCC("fl32"): return kFormatClassFloat;
    case FourCC("sowt"):
    case FourCC("23ni"): return kFormatClassLittle;
    default: return kFormatClassForeign;
  }
}

int16_t ClassifyFileFormat(OSType format, int16_t width, const AudioFileDescription* description) {
  if (description && description->waveFormat) return kFormatClassForeign;
  return ClassifySampleFormat(format, description ? int16_t(16) : width);
}

int16_t OpenMovieAudioExtraction(EngineChannel* channel, const AudioFileDescription* description, int32_t budgetBytes) {
  if (description && description->openSource) return description->openSource(channel, description, budgetBytes);
  if (!gStreamMediaHooks.openMovieAudioExtraction) return -4;
  return gStreamMediaHooks.openMovieAudioExtraction(channel, description, budgetBytes);
}

TrackAudioRecord* GetActiveTrackAudio() {
  return gStreamMediaHooks.getActiveTrackAudio ? gStreamMediaHooks.getActiveTrackAudio() : nullptr;
}

void CloseMovieAudioExtraction(EngineChannel* channel) {
  const AudioFileDescription* d = channel ? channel->fileDescription : nullptr;
  if (d && d->closeSource) {
    d->closeSource(channel);
    return;
  }
  if (gStreamMediaHooks.closeMovieAudioExtraction) gStreamMediaHooks.closeMovieAudioExtraction(channel);
}

int16_t DecodeOggStream(EngineChannel* channel, int32_t half, void* destination, uint8_t* endFlag) {
  if (gStreamMediaHooks.decodeOggStream) return gStreamMediaHooks.decodeOggStream(channel, half, destination, endFlag);
  // Without media's decoder the half is silence, never what the buffer held before.
  if (channel && destination && channel->decodedBlockBytes > 0)
    std::memset(destination, 0, size_t(channel->decodedBlockBytes));
  return -4;
}
