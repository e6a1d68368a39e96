/*
 * Writes and reads audio file headers by dispatching to the AIFF and CAF writers and readers.
 * Creation picks the type from the preference bit. Rewriting first checks that the new header
 * would end exactly where the samples already begin. Reading tries CAF and, failing that, rewinds
 * for AIFF.
 */
#include "audio/recording/audio_file_header.h"

#include <cmath>

#include "audio/recording/aiff_header.h"
#include "audio/recording/caf_header.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/coremidi_driver.h"

uint32_t RateToFixed(double rate) {
  // Example: 44100 x 65536 = 2890137600, below 2^32, so it is returned as is; 48000 gives
  // 3145728000.
  double product = std::trunc(rate * 65536.0);
  // NaN compares false, so NaN and negative products both give 0.
  if (!(product >= 0.0)) return 0;
  if (product >= 4294967296.0) return 0xFFFFFFFFu;
  return uint32_t(product);
}

OSErr CreateAudioRecordFile(int16_t fork, int16_t channels, int16_t bits, OSType formatCode,
                            uint64_t byteCount, double rate) {
  OSType fileType = (gMidiPrefs & kMidiPrefAiffFiles) ? kAiffFileType : kCafFileType;
  return WriteAudioFileHeader(fork, channels, bits, formatCode, byteCount, rate, fileType);
}

OSErr WriteAudioFileHeader(int16_t fork, int16_t channels, int16_t bits, OSType formatCode,
                           uint64_t byteCount, double rate, OSType fileType) {
  if (fileType == kAiffFileType) return WriteAiffHeader(fork, channels, bits, formatCode, byteCount, 0, rate);
  if (fileType == kCafFileType) return WriteCafHeader(fork, channels, bits, formatCode, byteCount, rate);
  return unimpErr;
}

OSErr RewriteUnpackedAudioFile(int16_t fork, bool caf, const uint8_t* description, float rate,
                               uint32_t sampleBytes) {
  int16_t channels = ReadI16BE(description + kSoundDescChannels);
  int16_t bits = ReadI16BE(description + kSoundDescBits);
  OSType format = ReadU32BE(description + kSoundDescFormat);
  // A rate of 0 or below falls back to the description's 16.16 rate: a stored 2890137600 / 65536
  // gives 44100.
  double hz = rate > 0.0f ? double(rate) : ReadU32BE(description + kSoundDescRate) / 65536.0;
  if (channels < 1 || bits < 1 || bits > 64 || !(hz > 0.0)) return kAudioFormatUnsupportedErr;
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(fork, &size)) return err;
  int32_t headerLength = caf ? kCafHeaderLength : AiffHeaderLength(format);
  // The fork must hold exactly header plus samples, or a header written at 0 would not end where
  // the samples start.
  if (size != SInt64(headerLength) + sampleBytes) return kAudioFormatUnsupportedErr;
  if (OSErr err = FSSetForkPosition(fork, fsFromStart, 0)) return err;
  return WriteAudioFileHeader(fork, channels, bits, format, sampleBytes, hz, caf ? kCafFileType : kAiffFileType);
}

OSErr ReadAudioFileHeader(int16_t fork, uint8_t* description, uint64_t* frameCount,
                          uint32_t* dataOffset, float* rate) {
  // Cleared before either reader runs, so no flag from an earlier use of the description survives.
  WriteU32BE(description + kSoundDescFlags, 0);
  if (ReadCafHeader(fork, description, frameCount, dataOffset, rate, false) == noErr) return noErr;
  // The CAF attempt may have moved the fork position, so the AIFF read starts again from byte 0.
  if (OSErr err = FSSetForkPosition(fork, fsFromStart, 0)) return err;
  return ReadAiffHeader(fork, description, frameCount, dataOffset, rate);
}
