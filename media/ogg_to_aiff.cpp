#include "media/ogg_to_aiff.h"

#include <cstdlib>
#include <limits>

#include "audio/recording/aiff_header.h"
#include "audio/recording/audio_file_header.h"
#include "media/ogg_vorbis_file.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "base/progress_hooks.h"
#include "base/resource_files.h"

namespace {

// The decoded samples are gathered into a block of this size before they are written: each
// read gives one packet's samples (a few KB), and a write for each cost more than decoding.
constexpr int32_t kDecodeBufferBytes = 65536;
constexpr OSErr kStreamBrokenErr = -50;
constexpr OSErr kStreamFormatChangedErr = -206;

// The decode's progress over a byte total that may pass the dialog's 32-bit range.
struct DecodeProgress {
  int shift = 0;
  uint64_t done = 0;
  void Begin(uint64_t total) {
    while ((total >> shift) > uint64_t(std::numeric_limits<int32_t>::max())) ++shift;
    BeginProgress(kProgressConvertingFile, int32_t(total >> shift));
  }
  bool Advance(uint64_t bytes) {
    done += bytes;
    return ProgressAskedToStop(int32_t(done >> shift));
  }
};

OSErr WriteAllAt(int16_t fork, const char* bytes, long count) {
  ByteCount actual = 0;
  OSErr err = FSWriteFork(fork, fsAtMark, 0, ByteCount(count), bytes, &actual);
  return err == noErr && actual != ByteCount(count) ? OSErr(ioErr) : err;
}

// Fills the block with decoded samples from *filled on; the block ends short at the end of the
// stream (*ended set). A broken stream or a change of format ends it with an error.
OSErr DecodeBlock(OggVorbis_File* stream, const vorbis_info* first, char* buffer, long* filled, bool* ended) {
  while (*filled < kDecodeBufferBytes) {
    int bitstream = 0;
    long got = ov_read(stream, buffer + *filled, int(kDecodeBufferBytes - *filled), 1, 2, 1, &bitstream);
    if (got == 0) {
      *ended = true;
      return noErr;
    }
    if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
    if (got < 0) return kStreamBrokenErr;
    const vorbis_info* now = ov_info(stream, bitstream);
    if (!now || now->channels != first->channels || now->rate != first->rate) return kStreamFormatChangedErr;
    *filled += got;
  }
  return noErr;
}

// The samples of the stream into the fork; the bytes written in *written.
OSErr DecodeSamples(OggVorbis_File* stream, const vorbis_info* first, int16_t fork, char* buffer,
                    DecodeProgress* progress, uint64_t* written) {
  for (bool ended = false; !ended;) {
    long filled = 0;
    OSErr decodeErr = DecodeBlock(stream, first, buffer, &filled, &ended);
    if (filled > 0) {  // what was decoded before an error is written as before
      if (OSErr err = WriteAllAt(fork, buffer, filled)) return err;
      *written += uint64_t(filled);
    }
    if (decodeErr) return decodeErr;
    if (progress->Advance(uint64_t(filled))) return kProgressCancelledErr;
  }
  return noErr;
}

OSErr WriteHeaderAtStart(int16_t fork, const vorbis_info* info, uint64_t bytes) {
  if (OSErr err = FSSetForkPosition(fork, fsFromStart, 0)) return err;
  uint32_t frames = uint32_t(bytes / (2u * uint32_t(info->channels)));
  return WriteAiffHeader(fork, int16_t(info->channels), 16, kFormatNone, bytes, frames, double(info->rate));
}

OSErr DecodeOpenStream(OggVorbis_File* stream, int16_t fork, char* buffer) {
  const vorbis_info* info = ov_info(stream, -1);
  if (!info || info->channels <= 0 || info->channels > 0x7FFF || info->rate <= 0) return kNotOggVorbisErr;
  ogg_int64_t frames = ov_pcm_total(stream, -1);
  uint64_t total = frames > 0 ? uint64_t(frames) * 2u * uint64_t(info->channels) : 0;
  DecodeProgress progress;
  progress.Begin(total);
  uint64_t written = 0;
  OSErr err = WriteHeaderAtStart(fork, info, total);
  if (!err) err = DecodeSamples(stream, info, fork, buffer, &progress, &written);
  if (!err) err = WriteHeaderAtStart(fork, info, written);
  EndProgress();
  return err;
}

// Decodes an open source stream into the destination fork, then closes the stream and its fork.
OSErr DecodeSourceStream(OggVorbis_File* stream, int16_t* sourceFork, int16_t destinationFork) {
  char* buffer = static_cast<char*>(std::malloc(kDecodeBufferBytes));
  OSErr err = buffer ? DecodeOpenStream(stream, destinationFork, buffer) : OSErr(memFullErr);
  std::free(buffer);
  CloseOggSource(stream, sourceFork);
  return err;
}

}  // namespace

OSErr DecodeOggToAiff(const FSSpec* source, int16_t destinationFork) {
  if (!source || source->name[0] == 0) return fnfErr;
  int16_t fork = 0;
  OggVorbis_File stream;
  OSErr err = OpenOggSource(source, &fork, &stream);
  return err ? err : DecodeSourceStream(&stream, &fork, destinationFork);
}

OSErr ConvertOggToAiffFile(const FSSpec* source, const FSSpec* destination) {
  if (!destination || destination->name[0] == 0) return memFullErr;
  if (!source || source->name[0] == 0) return fnfErr;
  // The source is examined first: a file that is no Ogg Vorbis stream makes no file.
  int16_t sourceFork = 0;
  OggVorbis_File stream;
  if (OSErr err = OpenOggSource(source, &sourceFork, &stream)) return err;
  OSErr err = FSpCreate(destination, kAppCreator, kAiffFileType, -1);
  if (err) {
    CloseOggSource(&stream, &sourceFork);
    return err;
  }
  int16_t fork = 0;
  err = FSpOpenDF(destination, fsRdWrPerm, &fork);
  if (!err) {
    err = DecodeSourceStream(&stream, &sourceFork, fork);
    OSErr closeErr = FSClose(fork);
    if (!err) err = closeErr;
  } else {
    CloseOggSource(&stream, &sourceFork);
  }
  if (err) FSpDelete(destination);
  return err;
}
