/*
 * Builds and converts the big-endian sound sample description records held in handles.
 * FillSoundDescription picks the smallest version a sound fits and writes version 0 or 1 fields
 * itself, handing every other linear sound to FillVersion2. QTSoundDescriptionConvert rebuilds a
 * version 0 record through the same FillVersion2, so both paths lay out version 2 records alike.
 * Neither keeps state between calls.
 */
#include "platform/quicktime/sound_descriptions.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_export.h"

namespace {

// The flags field of a version 2 record gets one of these two words, chosen only by whether the
// samples are fl32.
constexpr uint32_t kLinearFloatFlags = 1u | 2u | 8u;  // float, big-endian, packed
constexpr uint32_t kLinearIntegerFlags = 2u | 4u | 8u;  // big-endian, signed integer, packed

// Whole bytes per sample, rounding up and treating zero or negative widths as one bit: 24 bits
// gives 3, 12 gives 2, 0 gives 1.
int32_t BytesPerSample(int16_t bits) { return (std::max<int16_t>(bits, 1) + 7) / 8; }

// Writes a full version 2 linear description over the 72 bytes at p, with the same fixed values at
// the unnamed offsets for every sound. One packet is one frame, so 24 bits in 6 channels gives 18
// packet bytes.
void FillVersion2(uint8_t* p, bool floats, uint32_t channels, uint32_t bits, double rate) {
  WriteU32BE(p, uint32_t(kSoundDescriptionV2Size));
  WriteU32BE(p + kSoundDescriptionFormat, FourCC("lpcm"));
  WriteU16BE(p + kSoundDescriptionVersion, 2);
  WriteU16BE(p + 24, 3);
  WriteU16BE(p + 26, 16);
  WriteU16BE(p + 28, uint16_t(int16_t(-2)));
  WriteU16BE(p + 30, 0);
  WriteU32BE(p + 32, 65536);
  WriteU32BE(p + 36, uint32_t(kSoundDescriptionV2Size));
  WriteF64BE(p + kSoundDescriptionV2Rate, rate);
  WriteU32BE(p + kSoundDescriptionV2Channels, channels);
  WriteU32BE(p + 52, 0x7F000000u);
  WriteU32BE(p + kSoundDescriptionV2Bits, bits);
  WriteU32BE(p + kSoundDescriptionV2Flags, floats ? kLinearFloatFlags : kLinearIntegerFlags);
  WriteU32BE(p + kSoundDescriptionV2PacketBytes, uint32_t(BytesPerSample(int16_t(bits))) * channels);
  WriteU32BE(p + kSoundDescriptionV2PacketFrames, 1);
}

}  // namespace

OSErr FillSoundDescription(Handle description, OSType format, int16_t compressionID, int16_t channels, int16_t bits,
                           int32_t rate) {
  bool compressed = compressionID != 0;
  bool floats = format == FourCC("fl32");
  // Compressed sound always takes version 1; integer sound of one or two channels, at most 16 bits
  // and 1 to 65535 Hz takes version 0; anything else, fl32 included, takes version 2. So 44100 Hz
  // 16-bit stereo gives 36 bytes and 96000 Hz gives 72.
  bool older = compressed || (!floats && channels >= 1 && channels <= 2 && bits <= 16 && rate > 0 && rate <= 0xFFFF);
  int32_t size = !older ? kSoundDescriptionV2Size : compressed ? kSoundDescriptionV1Size : kSoundDescriptionSize;
  SetHandleSize(description, size);
  if (MemError() != noErr) return MemError();
  auto* p = reinterpret_cast<uint8_t*>(HandleData(description));
  std::fill(p, p + size, uint8_t(0));
  if (!older) {
    FillVersion2(p, floats, uint32_t(std::max<int16_t>(channels, 1)), uint32_t(std::max<int16_t>(bits, 1)), double(rate));
    return noErr;
  }
  WriteU32BE(p, uint32_t(size));
  WriteU32BE(p + kSoundDescriptionFormat, format);
  WriteU16BE(p + kSoundDescriptionVersion, compressed ? 1 : 0);
  WriteU16BE(p + kSoundDescriptionChannels, uint16_t(channels));
  WriteU16BE(p + kSoundDescriptionSampleSize, uint16_t(bits));
  WriteU16BE(p + kSoundDescriptionCompression, uint16_t(compressionID));
  // The integer part is clamped before shifting to 16.16, so a compressed sound at 96000 Hz
  // records 65535.
  WriteU32BE(p + kSoundDescriptionRate, uint32_t(std::clamp(rate, 0, 0xFFFF)) << 16);
  if (compressed) {  // a packet's frames and bytes are unknown (0) when they vary
    int32_t frameBytes = BytesPerSample(bits) * std::max<int16_t>(channels, 1);
    WriteU32BE(p + kSoundDescriptionSamplesPerPacket, compressionID == kFixedCompression ? 1u : 0u);
    WriteU32BE(p + kSoundDescriptionBytesPerPacket, compressionID == kFixedCompression ? 1u : 0u);
    WriteU32BE(p + kSoundDescriptionBytesPerFrame, uint32_t(frameBytes));
    WriteU32BE(p + kSoundDescriptionBytesPerSample, uint32_t(BytesPerSample(bits)));
  }
  return noErr;
}

OSErr QTSoundDescriptionConvert(OSType fromKind, Handle from, OSType toKind, Handle* converted) {
  if (!from || !converted || fromKind != kSoundDescriptionKindMovieAnyVersion ||
      toKind != kSoundDescriptionKindMovieVersion2)
    return paramErr;
  Size size = GetHandleSize(from);
  if (size < kSoundDescriptionSize) return paramErr;
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(from));
  int16_t version = int16_t(ReadU16BE(p + kSoundDescriptionVersion));
  if (version == 2 && size < kSoundDescriptionV2Size) return paramErr;
  // Compressed descriptions are refused before any handle is made, so *converted stays untouched.
  if (version == 1 || (version == 0 && int16_t(ReadU16BE(p + kSoundDescriptionCompression)) != 0))
    return kSoundDescriptionNotConvertible;
  if (version != 0 && version != 2) return paramErr;
  Handle out = NewHandleClear(kSoundDescriptionV2Size);
  if (!out) return memFullErr;
  auto* q = reinterpret_cast<uint8_t*>(HandleData(out));
  if (version == 2) {
    // Only the first 72 bytes are copied; anything after them is dropped. A version 0 rate turns
    // from 16.16 into a double, so 0xAC440000 / 65536 gives 44100.
    std::memcpy(q, p, size_t(kSoundDescriptionV2Size));
  } else {
    int16_t bits = int16_t(ReadU16BE(p + kSoundDescriptionSampleSize));
    FillVersion2(q, ReadU32BE(p + kSoundDescriptionFormat) == FourCC("fl32"),
                 uint32_t(std::max<int16_t>(int16_t(ReadU16BE(p + kSoundDescriptionChannels)), 1)),
                 uint32_t(std::max<int16_t>(bits, 1)), double(ReadU32BE(p + kSoundDescriptionRate)) / 65536.0);
  }
  *converted = out;
  return noErr;
}
