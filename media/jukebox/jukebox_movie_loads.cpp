#include "media/jukebox/jukebox_movie_loads.h"

#include <algorithm>
#include <vector>

#include "audio/recording/audio_file_header.h"
#include "media/import/media_file_names.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_player.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_audio_extraction.h"

namespace {

constexpr OSErr kNoSoundTrack = -2048;
constexpr OSType kTempFileCode = FourCC("TEMP");

// What a slot's load keeps between its runs.
struct MovieLoad {
  Movie movie = 0;
  MovieAudioExtractionRef session = 0;
  uint32_t bytesPerFrame = 0;
  int16_t channels = 0;
  double rate = 0.0;
  uint64_t bytes = 0;  // of sound loaded
  FSSpec source;       // the entry's file, whose name the temporary file takes
  std::vector<uint8_t> run;
};

MovieLoad gLoads[2];

MovieLoad& LoadOf(int32_t slot) { return gLoads[slot == 0 ? 0 : 1]; }

void EndLoad(MovieLoad& load) {
  if (load.session) MovieAudioExtractionEnd(load.session);
  if (load.movie) DisposeMovie(load.movie);
  load = MovieLoad();
}

// 16-bit big-endian samples at the movie's own rate, one or two channels.
OSErr StartDecoding(MovieLoad& load) {
  if (OSStatus err = MovieAudioExtractionBegin(load.movie, 0, &load.session)) return OSErr(err);
  AudioStreamBasicDescription d;
  if (OSStatus err = MovieAudioExtractionGetStreamDescription(load.session, &d)) return OSErr(err);
  if (d.mChannelsPerFrame < 1 || !(d.mSampleRate > 0)) return kNoSoundTrack;
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked;
  d.mChannelsPerFrame = std::min<UInt32>(d.mChannelsPerFrame, 2);
  d.mBitsPerChannel = 16;
  d.mBytesPerFrame = d.mBytesPerPacket = 2 * d.mChannelsPerFrame;
  d.mFramesPerPacket = 1;
  if (OSStatus err = MovieAudioExtractionSetStreamDescription(load.session, &d)) return OSErr(err);
  load.channels = int16_t(d.mChannelsPerFrame);
  load.rate = d.mSampleRate;
  load.bytesPerFrame = d.mBytesPerFrame;
  return noErr;
}

OSErr WriteHeader(const JukeboxPlayer& p, const MovieLoad& load) {
  if (OSErr err = SetFPos(p.refNum, fsFromStart, 0); err != noErr) return err;
  return WriteAudioFileHeader(p.refNum, load.channels, 16, FourCC("NONE"), load.bytes, load.rate, kAiffFileType);
}

// The temporary file named after the entry (one of an earlier run is replaced), open for
// writing with a header that counts no sound yet.
OSErr CreateTempFile(JukeboxPlayer& p, const FSSpec& source, const MovieLoad& load) {
  if (OSErr err = MakeTempFileSpec(&p.tempSpec, source.name); err != noErr) return err;
  FSpDelete(&p.tempSpec);
  if (OSErr err = FSpCreate(&p.tempSpec, kTempFileCode, kTempFileCode, -1); err != noErr) {
    p.tempSpec = FSSpec();
    return err;
  }
  if (OSErr err = FSpOpenDF(&p.tempSpec, fsRdWrPerm, &p.refNum); err != noErr) {
    p.refNum = 0;
    return err;
  }
  return WriteHeader(p, load);
}

// What memory holds goes to the temporary file (state 2), and the memory is given back.
OSErr SpillToTempFile(JukeboxPlayer& p, const MovieLoad& load) {
  if (OSErr err = CreateTempFile(p, load.source, load); err != noErr) return err;
  SInt32 count = SInt32(p.data ? GetHandleSize(p.data) : 0);
  OSErr err = count > 0 ? FSWrite(p.refNum, &count, HandleData(p.data)) : OSErr(noErr);
  if (p.data) DisposeHandle(p.data);
  p.data = Handle();
  p.state = kJukeboxSlotFile;
  return err;
}

// A run's bytes: appended to memory while it holds little enough and memory is to spare, else
// (what memory holds first) to the temporary file.
OSErr KeepRun(JukeboxPlayer& p, const MovieLoad& load, SInt32 count) {
  if (p.refNum == 0) {
    bool spare = FreeMem() > kJukeboxSpareMemory && PtrAndHand(load.run.data(), p.data, count) == noErr;
    if (spare && GetHandleSize(p.data) <= Size(kJukeboxMemoryBytes)) return noErr;
    if (OSErr err = SpillToTempFile(p, load); err != noErr) return spare ? err : OSErr(memFullErr);
    if (spare) return noErr;
  }
  return FSWrite(p.refNum, &count, load.run.data());
}

// The whole sound in memory: the slot's format, frames and bytes.
void DescribeHeldSound(JukeboxPlayer& p, const MovieLoad& load) {
  p.format = FourCC("twos");
  p.channels = load.channels;
  p.bits = 16;
  p.sampleRate = float(load.rate);
  p.frames = load.bytes / load.bytesPerFrame;
  p.bytes = uint32_t(std::min<uint64_t>(load.bytes, 0xFFFFFFFFu));
  p.dataOffset = 0;
}

// The whole sound is in: the header counts it, and the file is opened again for reading.
OSErr FinishFile(JukeboxPlayer& p, const MovieLoad& load) {
  OSErr err = WriteHeader(p, load);
  OSErr closing = FSClose(p.refNum);
  p.refNum = 0;
  if (err == noErr) err = closing;
  if (err == noErr) err = FSpOpenDF(&p.tempSpec, fsRdPerm, &p.refNum);
  if (err != noErr) p.refNum = 0;
  return err;
}

}  // namespace

OSErr BeginJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p, const FSSpec& source) {
  MovieLoad& load = LoadOf(slot);
  EndLoad(load);
  float seconds = 0.0f;
  load.movie = OpenJukeboxMovie(&source, &seconds);
  load.source = source;
  OSErr err = load.movie ? StartDecoding(load) : kNoSoundTrack;
  if (err == noErr && !p.data) p.data = NewHandle(0);
  if (err == noErr && !p.data) err = memFullErr;
  if (err == noErr) {
    p.state = kJukeboxSlotLoading;
    return noErr;
  }
  EndJukeboxMovieLoad(slot, p);
  return err;
}

int32_t LoadJukeboxMovieRun(int32_t slot, JukeboxPlayer& p) {
  MovieLoad& load = LoadOf(slot);
  if (!load.session || (p.refNum == 0 && !p.data) || load.bytesPerFrame == 0) return paramErr;
  uint32_t frames = kJukeboxLoadRunBytes / load.bytesPerFrame;
  load.run.resize(size_t(frames) * load.bytesPerFrame);
  AudioBufferList list;
  list.mNumberBuffers = 1;
  list.mBuffers[0].mNumberChannels = UInt32(load.channels);
  list.mBuffers[0].mDataByteSize = UInt32(load.run.size());
  list.mBuffers[0].mData = load.run.data();
  uint32_t flags = 0;
  OSErr err = OSErr(MovieAudioExtractionFillBuffer(load.session, &frames, &list, &flags));
  SInt32 count = SInt32(uint64_t(frames) * load.bytesPerFrame);
  if (err == noErr) load.bytes += uint64_t(std::max<SInt32>(count, 0));
  if (err == noErr && count > 0) err = KeepRun(p, load, count);
  bool done = err == noErr && ((flags & kQTMovieAudioExtractionComplete) || frames == 0);
  if (err == noErr && !done) return 0;
  if (err == noErr && p.refNum) err = FinishFile(p, load);
  if (err == noErr && !p.refNum) DescribeHeldSound(p, load);
  EndLoad(load);
  return err == noErr ? 1 : err;
}

bool IsJukeboxMovieLoading(int32_t slot) { return LoadOf(slot).session != 0; }

void EndJukeboxMovieLoad(int32_t slot, JukeboxPlayer& p) {
  EndLoad(LoadOf(slot));
  if (p.refNum) FSClose(p.refNum);
  p.refNum = 0;
}
