/*
 * Opens a WAVE file of 8-bit A-law or mu-law samples into a jukebox slot for decoding. The file's
 * data fork is opened and its RIFF chunks are walked for the format and the data chunk. The fork,
 * format code, channels, rate, data offset and frame count are recorded, and the slot is set to
 * decoding, only when that format fits. A file that does not fit is closed again, so the slot
 * keeps nothing of it.
 */
#include "media/jukebox/jukebox_decoding.h"

#include <algorithm>

#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"

namespace {

// Bounds the walk over a file of many small or zero-size chunks; reaching the bound without a data
// chunk counts as no sound.
constexpr int32_t kMostChunks = 64;  // a WAVE file's chunks walked before its sound is given up

// What the walk learns of a WAVE file; every value bounded by the file's size.
struct WaveSound {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  uint32_t dataOffset = 0;
  uint32_t dataBytes = 0;
};

// A seek error, a read error or a short read all count as failure, so callers never use a partly
// filled buffer.
bool ReadAt(int16_t fork, int32_t offset, void* into, int32_t bytes) {
  SInt32 count = bytes;
  return SetFPos(fork, fsFromStart, offset) == noErr && FSRead(fork, &count, into) == noErr && count == bytes;
}

// Walks the chunks of the RIFF file for its format and its sound data.
bool ReadWaveSound(int16_t fork, WaveSound* sound) {
  SInt32 end = 0;
  uint8_t header[16];
  if (GetEOF(fork, &end) != noErr || !ReadAt(fork, 0, header, 12)) return false;
  if (ReadU32BE(header) != FourCC("RIFF") || ReadU32BE(header + 8) != FourCC("WAVE")) return false;
  bool haveFormat = false;
  int64_t at = 12;
  // Each chunk starts with an 8-byte header (big-endian id, little-endian size); the walk stops
  // once no full header fits before the end of the file.
  for (int32_t chunk = 0; chunk < kMostChunks && at + 8 <= end; ++chunk) {
    if (!ReadAt(fork, int32_t(at), header, 8)) return false;
    OSType id = ReadU32BE(header);
    int64_t size = ReadU32LE(header + 4);
    int64_t body = at + 8;
    if (id == FourCC("fmt ")) {
      // The format body must hold at least 16 bytes: tag, channels, rate, byte rate (not kept),
      // block align at 12 and bits at 14.
      if (size < 16 || !ReadAt(fork, int32_t(body), header, 16)) return false;
      sound->tag = ReadU16LE(header);
      sound->channels = ReadU16LE(header + 2);
      sound->rate = ReadU32LE(header + 4);
      sound->blockAlign = ReadU16LE(header + 12);
      sound->bits = ReadU16LE(header + 14);
      haveFormat = true;
    } else if (id == FourCC("data")) {
      sound->dataOffset = uint32_t(body);
      // The data size is cut to what the file really holds: a size of 1000 at body 44 in a
      // 500-byte file keeps 456 bytes. A data chunk met before any fmt chunk makes the file
      // unusable.
      sound->dataBytes = uint32_t(std::clamp<int64_t>(int64_t(end) - body, 0, size));
      return haveFormat;
    }
    // Chunk bodies are padded to an even length, so a size of 5 moves the walk 14 bytes on (8
    // header + 5 + 1 pad).
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace

OSType DecodedWaveFormat(uint16_t formatTag) {
  if (formatTag == 6) return kALawFormat;
  if (formatTag == 7) return kMuLawFormat;
  return 0;
}

bool OpenJukeboxDecoding(JukeboxPlayer& p, const FSSpec& file) {
  int16_t fork = 0;
  if (FSpOpenDF(&file, fsRdPerm, &fork) != noErr) return false;
  WaveSound sound;
  // Only one byte per sample, mono or stereo, a block of exactly one byte per channel, a nonzero
  // rate and at least one whole frame qualify.
  bool usable = ReadWaveSound(fork, &sound) && DecodedWaveFormat(sound.tag) != 0 && sound.bits == 8 &&
                sound.channels >= 1 && sound.channels <= 2 && sound.blockAlign == sound.channels && sound.rate > 0 &&
                sound.dataBytes >= sound.channels;
  if (!usable) {
    FSClose(fork);
    return false;
  }
  p.refNum = fork;
  p.format = DecodedWaveFormat(sound.tag);
  p.channels = int16_t(sound.channels);
  p.bits = 8;
  p.sampleRate = float(sound.rate);
  p.dataOffset = sound.dataOffset;
  // Frames are whole blocks: 1001 data bytes in stereo give 500 frames and 1000 bytes, dropping
  // the odd trailing byte.
  p.frames = sound.dataBytes / sound.channels;
  p.bytes = uint32_t(p.frames * sound.channels);
  p.state = kJukeboxSlotDecoding;
  return true;
}
