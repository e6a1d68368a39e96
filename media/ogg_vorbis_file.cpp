/*
 * Lets the vorbisfile reader read Ogg Vorbis files through the program's forks, with a pointer to
 * the fork's reference number as its data source. OpenOggSource and CloseOggSource pair a
 * read-only fork with a stream. ReadOggStreamInfo opens a stream on a fork the caller already
 * opened, then hands its reads to the player's buffered read. SeekOggStream puts the direct fork
 * read back only while the library seeks. The close callback sets the fork number to 0, which
 * tells the later closes that the fork is already shut.
 */
#include "media/ogg_vorbis_file.h"

#include <cstdio>

#include "media/ogg_stream_decode.h"
#include "platform/files/forks.h"

namespace {

// The fork's positioning modes by the reader's whence (from the start, from the current
// position, from the end). The offset applies from the current position as well.
constexpr UInt16 kWhenceModes[3] = {fsFromStart, fsFromMark, fsFromLEOF};
// The reader asks for a few KB at a time; the fork reads this much ahead of it.
constexpr ByteCount kOggReadAhead = 65536;

int SeekOggFork(void* source, ogg_int64_t offset, int whence) {
  // kWhenceModes has three entries, so any other whence fails before indexing it.
  if (!source || whence < 0 || whence > 2) return -1;
  int16_t fork = *static_cast<int16_t*>(source);
  return FSSetForkPosition(fork, kWhenceModes[whence], offset) == noErr ? 0 : -1;
}

int CloseOggFork(void* source) {
  if (!source) return -1;
  int16_t* fork = static_cast<int16_t*>(source);
  // A fork number of 0 is treated as already closed and fails instead of being closed a second
  // time.
  if (*fork == 0 || FSCloseFork(*fork) != noErr) return -1;
  *fork = 0;
  return 0;
}

long TellOggFork(void* source) {
  if (!source) return -1;
  SInt64 position = 0;
  if (FSGetForkPosition(*static_cast<int16_t*>(source), &position) != noErr) return -1;
  return long(position);
}

}  // namespace

size_t ReadOggFork(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0 || !source) return 0;
  ByteCount actual = 0;
  FSReadFork(*static_cast<int16_t*>(source), fsAtMark, 0, ByteCount(size * count), buffer, &actual);
  // Only whole items count: with size 4 and 10 bytes read, 2 items are returned and the 2 spare
  // bytes are dropped.
  return size > 1 ? size_t(actual) / size : size_t(actual);
}

const ov_callbacks kOggForkCallbacks = {ReadOggFork, SeekOggFork, CloseOggFork, TellOggFork};

int OpenOggFile(int16_t* forkSource, OggVorbis_File* stream) {
  return ov_open_callbacks(forkSource, stream, nullptr, 0, kOggForkCallbacks);
}

void CloseOggFile(OggVorbis_File* stream) { ov_clear(stream); }

OSErr OpenOggSource(const FSSpec* file, int16_t* fork, OggVorbis_File* stream) {
  *fork = 0;
  if (OSErr err = FSpOpenDF(file, fsRdPerm, fork)) return err;
  SetForkReadAhead(*fork, kOggReadAhead);
  // ov_open_callbacks gives 0 on success and a negative code when the bytes are not a Vorbis
  // stream.
  if (OpenOggFile(fork, stream) >= 0) return noErr;
  // A failed open leaves the fork open, so it is closed here before kNotOggVorbisErr.
  if (*fork) FSClose(*fork);
  *fork = 0;
  return kNotOggVorbisErr;
}

void CloseOggSource(OggVorbis_File* stream, int16_t* fork) {
  // The close callback has already set *fork to 0, so the check below skips a second close.
  CloseOggFile(stream);  // closes the fork as well
  if (*fork) FSClose(*fork);
  *fork = 0;
}

OSErr ReadOggStreamInfo(OggVorbis_File* stream, int16_t* forkSource, OggStreamInfo* format, uint32_t* length,
                        uint32_t* dataOffset, float* rate) {
  if (int opened = OpenOggFile(forkSource, stream); opened < 0) return OSErr(opened);
  vorbis_info* info = ov_info(stream, -1);
  ogg_int64_t frames = ov_pcm_total(stream, -1);
  SInt64 position = 0;
  // This position is taken before the read callback is switched. It marks where the bytes still
  // unread by opening begin, which is the data offset a player streams from.
  if (FSGetForkPosition(*forkSource, &position) != noErr) return kOggPositionErr;
  format->compression = kOggVorbisFormat;
  format->sampleSize = 16;
  format->channels = info ? int16_t(info->channels & 0xFFFF) : 0;
  format->sampleRate = info ? float(info->rate) : 0.0f;
  *rate = format->sampleRate;
  *length = frames > 0 ? uint32_t(uint64_t(frames) & 0xFFFFFFFFu) : 0;
  *dataOffset = uint32_t(position);
  // This switch comes last because opening and ov_pcm_total above must read straight from the
  // fork.
  stream->callbacks.read_func = ReadOggBuffered;
  return noErr;
}

int SeekOggStream(OggVorbis_File* stream, int64_t position) {
  auto read = stream->callbacks.read_func;
  // A seek reads bytes at new file positions, which the player's buffers cannot supply. The saved
  // callback is restored whatever ov_pcm_seek returns.
  stream->callbacks.read_func = ReadOggFork;
  int result = ov_pcm_seek(stream, position);
  stream->callbacks.read_func = read;
  return result;
}

void ReadOggStreamFromFork(OggVorbis_File* stream) { stream->callbacks.read_func = ReadOggFork; }
