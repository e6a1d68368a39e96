#include "media/jukebox/mp3_frames.h"

#include <cstring>
#include <vector>

#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"

namespace {

// Version field values.
constexpr uint32_t kMpeg25 = 0, kMpegReserved = 1, kMpeg1 = 3;
// Layer field values.
constexpr uint32_t kLayerIII = 1, kLayerI = 3;
constexpr uint32_t kMonoMode = 3;

constexpr int16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 Layers II, III
};
constexpr int32_t kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

struct FrameHeader {
  uint32_t version, layer, bitRateIndex, rateIndex, padding, mode;
};

FrameHeader SplitHeader(uint32_t word) {
  return {(word >> 19) & 3, (word >> 17) & 3, (word >> 12) & 15, (word >> 10) & 3, (word >> 9) & 1, (word >> 6) & 3};
}

bool IsHeaderWord(uint32_t word) {
  FrameHeader h = SplitHeader(word);
  return IsValidMp3Header(word >> 21, h.version, h.layer, h.bitRateIndex, h.rateIndex, word & 3);
}

// Bytes of audio per frame divided by the bit rate over the sample rate: the number of
// samples in a frame over 8 (Layer I 384, Layer II 1152, Layer III 1152 or 576 outside MPEG-1).
int32_t FrameFactor(const FrameHeader& h) {
  if (h.layer == kLayerI) return 48;
  if (h.layer == kLayerIII && h.version != kMpeg1) return 72;
  return 144;
}

int32_t FrameLength(const FrameHeader& h) {
  int32_t rate = Mp3SampleRate(h.version, h.rateIndex);
  int32_t kbits = Mp3TableBitRate(h.version, h.layer, h.bitRateIndex);
  if (rate == 0) return 0;
  if (h.layer == kLayerI) return (12 * kbits * 1000 / rate + int32_t(h.padding)) * 4;
  return FrameFactor(h) * kbits * 1000 / rate + int32_t(h.padding);
}

// A header at i whose next frame, when it lies within the bytes, starts with a header of the
// same version and layer.
bool IsConfirmedHeader(const uint8_t* bytes, int32_t count, int32_t i) {
  uint32_t word = ReadU32BE(bytes + i);
  if (!IsHeaderWord(word)) return false;
  FrameHeader h = SplitHeader(word);
  int32_t next = i + FrameLength(h);
  if (next <= i) return false;
  if (next + 4 > count) return true;
  uint32_t following = ReadU32BE(bytes + next);
  return IsHeaderWord(following) && (following & 0xFFFE0000u) == (word & 0xFFFE0000u);
}

int32_t FindFrameHeader(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i + 4 <= count; ++i)
    if (bytes[i] == 0xFF && IsConfirmedHeader(bytes, count, i)) return i;
  return -1;
}

int32_t XingOffset(const FrameHeader& h) {
  bool mono = h.mode == kMonoMode;
  if (h.version == kMpeg1) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

}  // namespace

bool IsValidMp3Header(uint32_t sync, uint32_t version, uint32_t layer, uint32_t bitRateIndex, uint32_t rateIndex,
                      uint32_t emphasis) {
  return sync == 2047 && version != kMpegReserved && layer != 0 && bitRateIndex != 0 && bitRateIndex != 15 &&
         rateIndex != 3 && emphasis != 2;
}

int32_t Mp3TableBitRate(uint32_t version, uint32_t layer, uint32_t bitRateIndex) {
  if (version > 3 || version == kMpegReserved || layer == 0 || layer > 3 || bitRateIndex > 15) return 0;
  int32_t row = version == kMpeg1 ? int32_t(3 - layer) : (layer == kLayerI ? 3 : 4);
  return kBitRates[row][bitRateIndex];
}

int32_t Mp3SampleRate(uint32_t version, uint32_t rateIndex) {
  if (version > 3 || rateIndex > 2) return 0;
  return kSampleRates[version][rateIndex];
}

int64_t Id3v2TagBytes(const uint8_t* bytes, int32_t count) {
  if (count < 10 || std::memcmp(bytes, "ID3", 3) != 0) return 0;
  for (int i = 6; i < 10; ++i)
    if (bytes[i] & 0x80) return 0;  // not a syncsafe size
  int64_t body = (int64_t(bytes[6]) << 21) | (int64_t(bytes[7]) << 14) | (int64_t(bytes[8]) << 7) | bytes[9];
  bool footer = bytes[3] == 4 && (bytes[5] & 0x10);
  return 10 + body + (footer ? 10 : 0);
}

float Mp3DurationFromBytes(const uint8_t* bytes, int32_t count, int64_t fileOffset, int64_t fileSize,
                           uint32_t* bitRate) {
  int32_t at = FindFrameHeader(bytes, count);
  if (at < 0) return 0.0f;
  FrameHeader h = SplitHeader(ReadU32BE(bytes + at));
  int32_t rate = Mp3SampleRate(h.version, h.rateIndex);
  int64_t audioBytes = fileSize - (fileOffset + at) - 1;
  int64_t frames = 0;
  int32_t xing = at + XingOffset(h);
  if (xing + 12 <= count && std::memcmp(bytes + xing, "Xing", 4) == 0) {
    uint32_t flags = ReadU32BE(bytes + xing + 4);
    int32_t field = xing + 8;
    if (flags & 1) {
      frames = ReadI32BE(bytes + field);
      field += 4;
      if (frames <= 0) return 0.0f;
    }
    if ((flags & 2) && field + 4 <= count) audioBytes = ReadU32BE(bytes + field);
  }
  int64_t kbits = 0;
  if (frames > 0) kbits = (audioBytes / frames) * rate / (int64_t(FrameFactor(h)) * 1000);
  else kbits = Mp3TableBitRate(h.version, h.layer, h.bitRateIndex);
  if (kbits <= 0 || audioBytes <= 0) return 0.0f;
  *bitRate = uint32_t(kbits);
  // A counted stream lasts its frames; the average bit rate, a whole number, would stretch
  // or shorten a long variable-rate file by many seconds.
  if (frames > 0 && rate > 0) return float(double(frames) * FrameFactor(h) * 8 / rate);
  return float(((audioBytes / kbits) * 8) / 1000.0);
}

namespace {

// Reads up to kMp3ScanBytes from offset; the count read, 0 on a failure.
SInt32 ReadScanBytes(FSIORefNum fork, int64_t offset, uint8_t* bytes) {
  SInt32 count = kMp3ScanBytes;
  if (SetFPos(fork, fsFromStart, SInt32(offset)) != noErr) return 0;
  OSErr err = FSRead(fork, &count, bytes);
  return (err == noErr || err == eofErr) ? count : 0;
}

}  // namespace

float ReadMp3Duration(const FSSpec* file, uint32_t* bitRate) {
  FSIORefNum fork = 0;
  if (FSpOpenDF(file, fsRdPerm, &fork) != noErr) return 0.0f;
  SInt64 fileSize = 0;
  std::vector<uint8_t> bytes(kMp3ScanBytes);
  float seconds = 0.0f;
  SInt32 count = FSGetForkSize(fork, &fileSize) == noErr ? ReadScanBytes(fork, 0, bytes.data()) : 0;
  int64_t skip = Id3v2TagBytes(bytes.data(), count);
  if (skip >= fileSize) count = 0;
  else if (skip > 0) count = ReadScanBytes(fork, skip, bytes.data());
  if (count > 0) seconds = Mp3DurationFromBytes(bytes.data(), count, skip, fileSize, bitRate);
  FSClose(fork);
  return seconds;
}
